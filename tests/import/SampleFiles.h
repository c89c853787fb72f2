#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Small source files written on the spot: a header row and rows of texts.
namespace SampleFiles {

using Rows = QList<QStringList>;

// .xlsx or .xls by the extension, through the program's own writers; one sheet.
void workbook(const QString &path, const QStringList &header, const Rows &rows);
// Delimited text, UTF-8.
void text(const QString &path, const QStringList &header, const Rows &rows, QChar delimiter = QLatin1Char(','));

} // namespace SampleFiles
