/*
 * Gives typed access to one field of the data set's current row without holding a value itself.
 * Writes are converted to the column's type first; when that fails, the cell is emptied and the
 * text is kept through RefusedValues, where later reads look before the cell. The kind sets what
 * is allowed: a missing field throws on use, a nested one tells only its name and type.
 */
#include "StandInField.h"

#include "RefusedValues.h"
#include "StandInDataSet.h"
#include "ValueConv.h"

#include "AppError.h"
#include "TextUtils.h"

StandInField::StandInField(StandInDataSet *dataSet, Kind kind, int index, const QString &name)
    : m_dataSet(dataSet)
    , m_kind(kind)
    , m_index(index)
    , m_name(name)
{
}

// Must run before column() or any cell access, because fields of these two kinds carry the index
// -1.
void StandInField::requireColumn() const
{
    if (m_kind == Kind::Missing)
        throw AppError(QStringLiteral("Field '%1' not found").arg(m_name));
    if (m_kind == Kind::Nested)
        throw AppError(QStringLiteral("Field '%1' is a nested data set").arg(m_name));
}

const ColumnDef &StandInField::column() const
{
    return m_dataSet->column(m_index);
}

QString StandInField::FieldName() const
{
    if (m_kind == Kind::Missing)
        throw AppError(QStringLiteral("Field '%1' not found").arg(m_name));
    return m_name;
}

FieldType StandInField::DataType() const
{
    if (m_kind == Kind::Missing)
        throw AppError(QStringLiteral("Field '%1' not found").arg(m_name));
    return m_kind == Kind::Nested ? FieldType::DataSet : column().type;
}

QVariant StandInField::Value() const
{
    requireColumn();
    // Comes first because the cell of a refused write is empty and would hide what the caller
    // wrote.
    if (const auto refused = RefusedValues::find(*m_dataSet, m_index))
        return *refused;
    return m_dataSet->cellValue(m_index);
}

QString StandInField::AsString() const
{
    requireColumn();
    if (const auto refused = RefusedValues::find(*m_dataSet, m_index))
        return *refused;
    return ValueConv::toText(column(), m_dataSet->cellValue(m_index));
}

double StandInField::AsFloat() const
{
    requireColumn();
    const QVariant value = Value();
    if (!value.isValid() || value.isNull())
        return 0;
    // Text from a text column or a refused write must be a whole number text: " 12.5 " gives 12.5,
    // while "12,5" or blank text throws.
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            throw AppError(QStringLiteral("'%1' is not a valid floating point value").arg(CutValue(value.toString())));
        return number;
    }
    return value.toDouble();
}

QDateTime StandInField::AsDateTime() const
{
    requireColumn();
    const QVariant value = Value();
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    if (value.typeId() == QMetaType::QString) {
        // Works on a copy, so the text is parsed as a date and time whatever the column's type,
        // and the data set's own definition stays as it is.
        ColumnDef asDate = column();
        asDate.type = FieldType::DateTime;
        return ValueConv::fromText(asDate, value.toString()).toDateTime();
    }
    return value.toDateTime();
}

template<typename Convert>
void StandInField::write(const QString &text, const Convert &convert)
{
    QVariant value;
    std::optional<QString> refused;
    try {
        value = convert();
    } catch (const AppError &) {
        refused = text;
    }
    // Comes before keep, so a write outside edit state throws with no text recorded. After a
    // failed conversion the value is still invalid, which empties the cell.
    m_dataSet->setCellValue(m_index, value);
    // Called after good writes too, with no text, since a text left from an earlier write would
    // win over the new cell in Value.
    RefusedValues::keep(*m_dataSet, m_index, refused);
}

void StandInField::SetValue(const QVariant &value)
{
    requireColumn();
    write(value.toString(), [&] { return ValueConv::fromVariant(column(), value); });
}

void StandInField::SetAsString(const QString &text)
{
    requireColumn();
    write(text, [&] { return ValueConv::fromText(column(), text); });
}

void StandInField::SetAsFloat(double value)
{
    SetValue(value);
}

void StandInField::SetAsDateTime(const QDateTime &value)
{
    // An invalid date and time is written as an empty variant, like a cleared value.
    SetValue(value.isValid() ? QVariant(value) : QVariant());
}
