#pragma once

#include <QDate>
#include <QString>

// The one reading of a loaded date that posting writes and verification checks: day, month and
// four-digit year separated by "/", whatever the locale; a time of day may follow it.
namespace DbDates {

// AppError "'value' is not a valid date" when the text cannot be read so.
QDate read(const QString &value);
bool readable(const QString &value);

} // namespace DbDates
