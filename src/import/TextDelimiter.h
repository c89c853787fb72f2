#pragma once

#include <QString>

#include <functional>
#include <optional>

// The delimiter of text files, kept in the option file as "CSVChar" for every window that reads
// them.
namespace TextDelimiter {

using Ask = std::function<std::optional<QString>(const QString &title, const QString &label, const QString &initial)>;

// For a text file: asks the delimiter, offering the kept one, and keeps the answer (a cancelled
// question keeps the old one; a blank answer keeps it too and raises AppError saying what to
// type). A workbook asks nothing. The Tab key moves the focus out of the
// question, so "\t" (or the word Tab, in any case) answers a tab, and a kept tab is offered as "\t".
void askFor(const QString &optionPath, const QString &fileName, const Ask &ask);

// Keeps a delimiter as if it had been answered (the one a file turned out to use).
void keep(const QString &optionPath, QChar delimiter);

// The delimiter the file is read with: the kept one for a text file, none for a workbook.
QString of(const QString &optionPath, const QString &fileName);

} // namespace TextDelimiter
