#pragma once

#include <QString>

#include <optional>

class QWidget;

// The program's file and text prompts. A filter is given as "Name|*.a;*.b|Name|*.c" pairs, the
// form the option files and the windows keep them in.
namespace FileDialogs {

// The pairs as the filter text of a Qt file dialog; a name that carries its patterns already
// ("Excel File (*.xls,*.xlsx)") shows them once.
QString dialogFilter(const QString &filter);

// An existing file chosen in folder, or empty when the dialog was cancelled.
QString openFileName(QWidget *owner, const QString &title, const QString &filter, const QString &folder,
                     const QString &defaultSuffix = QString());
// A file to write chosen in folder; a name typed without an ending gets defaultSuffix.
QString saveFileName(QWidget *owner, const QString &title, const QString &filter, const QString &defaultSuffix,
                     const QString &folder);
// A line of text, or nothing when the dialog was cancelled.
std::optional<QString> askText(QWidget *owner, const QString &title, const QString &label, const QString &initial);

// Whether the file is read as delimited text (".TXT" or ".CSV", in any case).
bool isTextFile(const QString &fileName);
// Whether the file is an Access database (".MDB" or ".ACCDB", in any case).
bool isAccessFile(const QString &fileName);

} // namespace FileDialogs
