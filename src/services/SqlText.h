#pragma once

#include <QString>
#include <QStringList>

// The one way values and names enter a statement text. Kestrix's Execute takes no parameters, so
// every value pasted into a statement goes through QuotedStr, and every table, business-object or
// field name is checked before it is pasted.
namespace SqlText {

// The text in single quotes, each single quote inside doubled.
QString QuotedStr(const QString &value);
// Each text as QuotedStr gives it, joined by ", ", built in one buffer: an IN list of a set.
QString QuotedList(const QStringList &values);

// Whether the name is a plain identifier: a letter or "_", then letters, digits, "_" or "$".
bool IsPlainIdentifier(const QString &name);

// The name itself; throws AppError when it is not a plain identifier.
QString RequireIdentifier(const QString &name);

// The name as an SQLite identifier in double quotes, each double quote inside doubled, for
// column names that come from file headers.
QString QuoteSqliteIdentifier(const QString &name);

} // namespace SqlText
