/*
 * Turns a handle, made of a table pointer and a column index, into typed reads and writes. The
 * cell data stays in the table, and def() checks the handle before the table is reached. The typed
 * readers choose a conversion by the column's value kind and otherwise parse the cell's text.
 */
#include "MemTable.h"

#include "CellValue.h"

namespace {

QDate zeroDate()
{
    return QDate(1899, 12, 30); // the day a bare time belongs to, as in the original data layer
}

} // namespace

const FieldDef &Field::def() const
{
    if (!isValid())
        throw AppError(QStringLiteral("Field not found"));
    return m_table->fieldDef(m_index);
}

QString Field::fieldName() const
{
    return def().name;
}

FieldType Field::dataType() const
{
    return def().type;
}

bool Field::isNull() const
{
    // Called for its check alone: it throws AppError on an invalid handle before m_table is used.
    def();
    return m_table->isNull(m_index);
}

QVariant Field::value() const
{
    def();
    return m_table->value(m_index);
}

QString Field::asString() const
{
    def();
    return m_table->asString(m_index);
}

// An invalid value gives 0, the same as a stored 0. A float is cut towards zero: 2.9 gives 2 and
// -2.9 gives -2.
qint64 Field::asInteger() const
{
    const QVariant v = value();
    if (!v.isValid())
        return 0;
    switch (valueKindOf(def().type)) {
    case ValueKind::Integer:
        return v.toLongLong();
    case ValueKind::Float:
        return qint64(v.toDouble());
    case ValueKind::Boolean:
        return v.toBool() ? 1 : 0;
    default:
        return CellValue::fromText(ValueKind::Integer, asString(), fieldName()).toLongLong();
    }
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid())
        return 0;
    switch (valueKindOf(def().type)) {
    case ValueKind::Integer:
    case ValueKind::Float:
        return v.toDouble();
    case ValueKind::Boolean:
        return v.toBool() ? 1 : 0;
    default:
        return CellValue::fromText(ValueKind::Float, asString(), fieldName()).toDouble();
    }
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (!v.isValid())
        return false;
    switch (valueKindOf(def().type)) {
    case ValueKind::Boolean:
        return v.toBool();
    case ValueKind::Integer:
    case ValueKind::Float:
        return v.toDouble() != 0;
    default: {
        bool ok = false;
        // The parsed result counts only when ok is set, so text that is no boolean reads as false.
        return CellValue::parseBoolean(asString(), &ok) && ok;
    }
    }
}

// A date becomes midnight of that day and a bare time is placed on zeroDate(), so 08:30 reads as
// 1899-12-30 08:30. An invalid value gives an invalid QDateTime.
QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (!v.isValid())
        return {};
    switch (valueKindOf(def().type)) {
    case ValueKind::DateTime:
        return v.toDateTime();
    case ValueKind::Date:
        return QDateTime(v.toDate(), QTime(0, 0));
    case ValueKind::Time:
        return QDateTime(zeroDate(), v.toTime());
    default:
        return CellValue::fromText(ValueKind::DateTime, asString(), fieldName()).toDateTime();
    }
}

void Field::setValue(const QVariant &value)
{
    def();
    m_table->setValue(m_index, value);
}

void Field::setAsString(const QString &text)
{
    def();
    m_table->setAsString(m_index, text);
}

void Field::clear()
{
    // An invalid QVariant stands for "no value", the same state the typed readers test for.
    setValue(QVariant());
}

MemTable &Field::nestedTable() const
{
    def();
    return m_table->detail(m_index);
}
