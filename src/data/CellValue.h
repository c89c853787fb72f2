#pragma once

#include "FieldDef.h"

#include <QString>
#include <QVariant>

// Conversions between a field's kind and QVariant / display text, shared by the table, its
// filters and its Locate. Text read from users and files uses "." as the decimal separator.
namespace CellValue {

// The value as the field's kind holds it (QString, qlonglong, double, bool, QDate, QTime,
// QDateTime, QByteArray); an invalid QVariant stays Null. Throws AppError on a value that does not
// convert, naming the field.
QVariant normalise(ValueKind kind, const QVariant &value, const QString &fieldName);

// Text typed into a field; "" is Null except for text fields.
QVariant fromText(ValueKind kind, const QString &text, const QString &fieldName);

// The display text: numbers with ".", dates ISO (yyyy-MM-dd, HH:mm:ss), Booleans "True"/"False".
QString toText(ValueKind kind, const QVariant &value);

int compareText(const QString &a, const QString &b, bool caseInsensitive);
// Compares two values of one kind; Null first.
int compare(ValueKind kind, const QVariant &a, const QVariant &b, bool caseInsensitive);

bool parseBoolean(QStringView text, bool *ok);

} // namespace CellValue
