#include "DbPosting.h"

#include "MessageLayer.h"

bool DbPosting::askDeleteExisting(QWidget *parent)
{
    // The two sentences are parted by the characters backslash and r, as users have always read it;
    // "No to All" (do not cancel) is the answer that deletes.
    MessageRequest request;
    request.kind = MessageRequest::Kind::Confirmation;
    request.text = QStringLiteral("You are about to Delete the Existing Data. \\rDo you want to cancel the operation now?");
    request.buttons = QMessageBox::NoToAll | QMessageBox::YesToAll;
    request.defaultButton = QMessageBox::YesToAll;
    return MessageLayer::show(parent, request) == QMessageBox::NoToAll;
}
