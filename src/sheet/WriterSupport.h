#pragma once

#include "FieldDef.h"
#include "MemTable.h"

#include <QDate>
#include <QVariant>

#include <vector>

// What both workbook writers share: which fields make columns, and serial day numbers.
namespace WriterSupport {

constexpr int kMaxCellText = 32767;

// Fields that make a column: everything but nested tables and binary data.
inline std::vector<int> writtenFields(const MemTable &table)
{
    std::vector<int> fields;
    for (int f = 0; f < table.fieldCount(); ++f) {
        const ValueKind kind = valueKindOf(table.fieldDef(f).type);
        if (kind != ValueKind::Nested && kind != ValueKind::Bytes)
            fields.push_back(f);
    }
    return fields;
}

// The day number of the 1900 date system (which counts a 29 February 1900), or -1 before 1900.
inline double serialOf(const QDate &date)
{
    if (!date.isValid() || date.year() < 1900)
        return -1;
    const qint64 days = QDate(1899, 12, 30).daysTo(date);
    return double(days < 61 ? days - 1 : days);
}

inline double serialOf(const QVariant &value, ValueKind kind)
{
    if (kind == ValueKind::Time) {
        const QTime time = value.toTime();
        return time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : -1;
    }
    const QDateTime when = value.toDateTime();
    const double day = serialOf(when.date());
    if (day < 0 || kind == ValueKind::Date)
        return day;
    return day + when.time().msecsSinceStartOfDay() / 86400000.0;
}

} // namespace WriterSupport
