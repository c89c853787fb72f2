/*
 * Answers desktop requests through Qt's standard paths and URL handling.
 */
#include "DesktopServices.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace DesktopServices {

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool shellOpen(const QString &target)
{
    if (target.isEmpty())
        return false;
    // The disk is asked first, so an existing relative name opens as a file, not as a web address.
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                                               : QUrl::fromUserInput(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace DesktopServices
