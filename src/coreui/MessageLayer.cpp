/*
 * Routes messages through show, which picks one of three ways from the shared LayerState. In
 * unattended mode the text goes to the log sink and an answer is chosen without a dialog;
 * otherwise an installed presenter takes the request, or else a QMessageBox appears. The helpers
 * for information, warnings, errors and questions only build the request, and runAction and
 * showException feed exceptions into the same path. Mode, sink and presenter affect only messages
 * shown after they are set.
 */
#include "MessageLayer.h"

#include "AppError.h"

#include <QApplication>
#include <QWidget>

namespace {

// Starts attended with neither sink nor presenter, which means plain message boxes.
struct LayerState
{
    bool unattended = false;
    MessageLayer::LogSink logSink;
    MessageLayer::Presenter presenter;
};

LayerState &state()
{
    // Built on the first call, so it is ready even for calls made while other static objects are
    // being initialised.
    static LayerState s;
    return s;
}

QString titleOf(MessageRequest::Kind kind)
{
    switch (kind) {
    case MessageRequest::Kind::Information:
        return QStringLiteral("Information");
    case MessageRequest::Kind::Warning:
        return QStringLiteral("Warning");
    case MessageRequest::Kind::Error:
        return QStringLiteral("Error");
    case MessageRequest::Kind::Confirmation:
        return QStringLiteral("Confirm");
    }
    return QString();
}

QMessageBox::Icon iconOf(MessageRequest::Kind kind)
{
    switch (kind) {
    case MessageRequest::Kind::Information:
        return QMessageBox::Information;
    case MessageRequest::Kind::Warning:
        return QMessageBox::Warning;
    case MessageRequest::Kind::Error:
        return QMessageBox::Critical;
    case MessageRequest::Kind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton showBox(QWidget *parent, const MessageRequest &request)
{
    // Without a parent the active window, if there is one, becomes the owner of the box.
    QMessageBox box(iconOf(request.kind), titleOf(request.kind), request.text, request.buttons,
                    parent ? parent : QApplication::activeWindow());
    box.setDefaultButton(request.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QString MessageLayer::unattendedLine(const MessageRequest &request)
{
    const QString marker = QStringLiteral("Error : ");
    // Adds the marker once: "Disk full" becomes "Error : Disk full", while an error that already
    // starts with it stays as it is.
    if (request.kind == MessageRequest::Kind::Error && !request.text.startsWith(marker))
        return marker + request.text;
    return request.text;
}

QMessageBox::StandardButton MessageLayer::unattendedAnswer(const MessageRequest &request)
{
    // Ok wins over Yes, and Yes over the default button. A Yes/No question is therefore answered
    // Yes even when its default is No, which callers must allow for in unattended runs.
    if (request.buttons.testFlag(QMessageBox::Ok))
        return QMessageBox::Ok;
    if (request.buttons.testFlag(QMessageBox::Yes))
        return QMessageBox::Yes;
    return request.defaultButton;
}

QMessageBox::StandardButton MessageLayer::show(QWidget *parent, const MessageRequest &request)
{
    LayerState &s = state();
    if (s.unattended) {
        // Without a sink the text is dropped, but the caller still gets its answer.
        if (s.logSink)
            s.logSink(unattendedLine(request));
        return unattendedAnswer(request);
    }
    return s.presenter ? s.presenter(parent, request) : showBox(parent, request);
}

void MessageLayer::information(QWidget *parent, const QString &text)
{
    show(parent, {MessageRequest::Kind::Information, text, QMessageBox::Ok, QMessageBox::Ok});
}

void MessageLayer::warning(QWidget *parent, const QString &text)
{
    show(parent, {MessageRequest::Kind::Warning, text, QMessageBox::Ok, QMessageBox::Ok});
}

void MessageLayer::error(QWidget *parent, const QString &text)
{
    show(parent, {MessageRequest::Kind::Error, text, QMessageBox::Ok, QMessageBox::Ok});
}

QMessageBox::StandardButton MessageLayer::question(QWidget *parent, const QString &text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton)
{
    return show(parent, {MessageRequest::Kind::Confirmation, text, buttons, defaultButton});
}

void MessageLayer::showException(QWidget *parent, const std::exception &error)
{
    // An AppError gives its text as message(); for other exceptions the bytes of what() are
    // decoded in the local 8-bit encoding.
    if (const auto *appError = dynamic_cast<const AppError *>(&error))
        MessageLayer::error(parent, appError->message());
    else
        MessageLayer::error(parent, QString::fromLocal8Bit(error.what()));
}

// Returns true only if the action ran to its end. After a failure the message has already been
// shown, so callers need only stop. Whatever the action changed before it threw is not undone, and
// a thrown type not derived from std::exception passes through to the caller.
bool MessageLayer::runAction(QWidget *parent, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &e) {
        showException(parent, e);
        return false;
    }
}

void MessageLayer::setUnattended(bool on)
{
    state().unattended = on;
}

bool MessageLayer::unattended()
{
    return state().unattended;
}

void MessageLayer::setLogSink(LogSink sink)
{
    // An empty sink turns logging off, since show tests it before the call.
    state().logSink = std::move(sink);
}

void MessageLayer::setPresenter(Presenter presenter)
{
    // An empty presenter brings back the standard message box. In unattended mode the presenter is
    // not called.
    state().presenter = std::move(presenter);
}
