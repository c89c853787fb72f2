/*
 * Wraps the Qt prompts for files and text. Both file dialogs work alike: dialogFilter translates
 * the filter, sizeDialog sets the size, and the first selected file is returned, or an empty text
 * on cancel. The two file checks go by the name's ending alone and do not open the file.
 */
#include "FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QScreen>

namespace FileDialogs {

QString dialogFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Takes complete pairs only, so a last name without patterns is dropped.
    // "Text|*.txt;*.csv|Excel (*.xls)|*.xls" becomes "Text (*.txt *.csv);;Excel (*.xls)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts.at(i);
        // Qt reads the patterns from the last brackets, which follow the name's own.
        const int open = name.lastIndexOf(QLatin1Char('('));
        // A bracket at position 0 stays, as cutting there would leave no name.
        if (open > 0)
            name = name.left(open).trimmed();
        entries << name + QStringLiteral(" (") + QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

namespace {

// Wide enough for the file list's name, size, kind and date columns side by side.
void sizeDialog(QFileDialog &dialog)
{
    QSize size(900, 520);
    // Caps the dialog at nine tenths of the free screen area: with 800 by 600 available it becomes
    // 720 by 520.
    if (const QScreen *screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog.resize(size);
}

} // namespace

QString openFileName(QWidget *owner, const QString &title, const QString &filter, const QString &folder, const QString &defaultSuffix)
{
    QFileDialog dialog(owner, title, folder, dialogFilter(filter));
    sizeDialog(dialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString saveFileName(QWidget *owner, const QString &title, const QString &filter, const QString &defaultSuffix, const QString &folder)
{
    QFileDialog dialog(owner, title, folder, dialogFilter(filter));
    sizeDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

std::optional<QString> askText(QWidget *owner, const QString &title, const QString &label, const QString &initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(owner, title, label, QLineEdit::Normal, initial, &ok);
    // The optional keeps an empty text that was confirmed apart from a cancelled dialog.
    return ok ? std::optional<QString>(text) : std::nullopt;
}

bool isTextFile(const QString &fileName)
{
    // suffix() is what follows the last dot, so "a.csv.bak" does not count as text.
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    return suffix == QLatin1String("TXT") || suffix == QLatin1String("CSV");
}

bool isAccessFile(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    return suffix == QLatin1String("ACCDB") || suffix == QLatin1String("MDB");
}

} // namespace FileDialogs
