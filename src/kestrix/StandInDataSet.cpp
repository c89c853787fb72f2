/*
 * Keeps the rows of one data set in an in-memory table and lets callers reach its cells through
 * field objects. The constructor builds the column list, the table's fields and the field objects
 * in the same order, so one index fits all three. A write through a field ends in setCellValue,
 * which needs edit or insert state and then runs the change hook. Moving, appending and locating
 * post a pending row first, so leaving a row keeps what was written to it.
 */
#include "StandInDataSet.h"

#include "ValueConv.h"

#include "AppError.h"

StandInDataSet::StandInDataSet(const DataSetDef &def, std::vector<ColumnDef> columns)
    : m_def(def)
    , m_columns(std::move(columns))
    , m_table(def.name)
    , m_docLines(def.name.compare(QLatin1String("cdsDocDetail"), Qt::CaseInsensitive) == 0)
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const ColumnDef &c = m_columns[i];
        FieldDef field;
        field.name = c.name;
        field.type = c.type;
        // Only FMTBcd and non-blob text columns pass on the catalog's size; other types get 0.
        field.size = c.type == FieldType::FMTBcd ? c.size : (isTextType(c.type) && !isBlobType(c.type) ? c.size : 0);
        m_table.addField(field);
        m_fields.push_back(std::make_unique<StandInField>(this, StandInField::Kind::Column, int(i), c.name));
        indexField(c.name, int(i));
    }
    // Taken before the column is added, so it equals the number of catalog columns: with 12 of
    // them (0 to 11) it is 12. The column gets no field object and no entry in m_columns, so
    // FindField, Items and Count do not show it.
    m_refusedColumn = m_table.fieldCount();
    m_table.addField(QStringLiteral("_REFUSED"), FieldType::WideMemo);
    m_table.createDataSet();
}

void StandInDataSet::addNestedField(const QString &name)
{
    // A nested field has no cell, hence -1. It is appended behind the columns, so their field
    // positions still equal their column indexes.
    m_fields.push_back(std::make_unique<StandInField>(this, StandInField::Kind::Nested, -1, name));
    indexField(name, int(m_fields.size()) - 1);
}

// The first of two fields whose names differ only in case is the one FindField finds.
void StandInDataSet::indexField(const QString &name, int index)
{
    // With "Code" at 0 and "CODE" at 1, both spellings lead to 0, and the second field is reached
    // only through Items(1).
    const QString folded = name.toCaseFolded();
    if (!m_fieldsByFolded.contains(folded))
        m_fieldsByFolded.insert(folded, index);
    m_fieldsByName.insert(name, m_fieldsByFolded.value(folded));
}

QVariant StandInDataSet::cellValue(int index) const
{
    // A first row being inserted is readable although the table may still count as empty.
    if (m_table.isEmpty() && m_table.state() != MemTable::State::Insert)
        return {};
    return m_table.value(index);
}

void StandInDataSet::setCellValue(int index, const QVariant &value)
{
    if (m_table.state() != MemTable::State::Edit && m_table.state() != MemTable::State::Insert)
        throw AppError(QStringLiteral("%1: Dataset not in edit or insert mode").arg(m_def.name));
    // Tested after the state, so even an ignored write throws outside edit or insert. It returns
    // before the hook, which hears nothing of it.
    if (index == m_serverColumn)
        return;
    m_table.setValue(index, value);
    // The value is already stored, so the hook can read it from the cell. Writes the hook makes
    // through setCellValue come back here and run it again.
    if (m_changeHook)
        m_changeHook(*this, index);
}

void StandInDataSet::postIfEditing()
{
    if (m_table.state() == MemTable::State::Edit || m_table.state() == MemTable::State::Insert)
        m_table.post();
}

// An unknown name does not throw here: the caller gets a placeholder field that throws once it is
// used.
KxField &StandInDataSet::FindField(const QString &name)
{
    // Callers write the same few spellings record after record: each is folded once.
    const auto asked = m_fieldsByName.constFind(name);
    if (asked != m_fieldsByName.constEnd())
        return *m_fields[size_t(*asked)];
    const auto folded = m_fieldsByFolded.constFind(name.toCaseFolded());
    if (folded != m_fieldsByFolded.constEnd()) {
        m_fieldsByName.insert(name, *folded);
        return *m_fields[size_t(*folded)];
    }
    // Kept for the life of the data set, so a returned reference stays valid. "foo" and "FOO"
    // share one placeholder, which reports the spelling asked first.
    auto &missing = m_missing[name.toUpper()];
    if (!missing)
        missing = std::make_unique<StandInField>(this, StandInField::Kind::Missing, -1, name);
    return *missing;
}

bool StandInDataSet::Active() const
{
    return m_table.active();
}

int StandInDataSet::State() const
{
    switch (m_table.state()) {
    case MemTable::State::Inactive:
        return Inactive;
    case MemTable::State::Browse:
        return Browse;
    case MemTable::State::Edit:
        return EditState;
    case MemTable::State::Insert:
        return Insert;
    }
    return Inactive;
}

bool StandInDataSet::IsStateBrowse() const
{
    return m_table.state() == MemTable::State::Browse;
}

int StandInDataSet::RecordCount() const
{
    return m_table.recordCount();
}

bool StandInDataSet::Eof() const
{
    return m_table.eof();
}

void StandInDataSet::First()
{
    postIfEditing();
    m_table.first();
}

void StandInDataSet::Next()
{
    postIfEditing();
    m_table.next();
}

void StandInDataSet::Last()
{
    postIfEditing();
    m_table.last();
}

void StandInDataSet::Append()
{
    postIfEditing();
    m_table.append();
    // Runs while the new row is still pending, so the owner can fill it through setCellValue.
    if (onAppend)
        onAppend(*this);
}

void StandInDataSet::Edit()
{
    // Has to come before the empty test, which could otherwise refuse a first row that is still
    // being inserted.
    if (m_table.state() == MemTable::State::Edit || m_table.state() == MemTable::State::Insert)
        return;
    if (m_table.isEmpty())
        throw AppError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(m_def.name));
    m_table.edit();
}

void StandInDataSet::Post()
{
    postIfEditing();
}

void StandInDataSet::Delete()
{
    // A row never posted is only cancelled. Posting first would store it, and going on to remove
    // would take away another row.
    if (m_table.state() == MemTable::State::Insert) {
        m_table.cancel();
        return;
    }
    postIfEditing();
    if (m_table.isEmpty())
        throw AppError(QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(m_def.name));
    m_table.remove();
}

void StandInDataSet::EmptyDataSet()
{
    // A pending row is cancelled, not posted, since its contents are about to be thrown away
    // anyway.
    if (m_table.state() == MemTable::State::Edit || m_table.state() == MemTable::State::Insert)
        m_table.cancel();
    else if (m_table.physicalCount() == 0)
        return; // already empty: every New and Close empties every set of the object
    m_table.emptyDataSet();
}

bool StandInDataSet::Locate(const QString &fields, const QVariant &values, bool caseInsensitive, bool partialKey)
{
    postIfEditing();
    MemTable::LocateOptions options;
    if (caseInsensitive)
        options |= MemTable::CaseInsensitive;
    if (partialKey)
        options |= MemTable::PartialKey;
    // Callers pass texts ("2025" for a year); each value is compared as its column's type.
    const QStringList names = fields.split(QLatin1Char(';'));
    const QVariantList given = values.typeId() == QMetaType::QVariantList ? values.toList() : QVariantList{values};
    // Part of a value need not convert to the column's type, so partial searches go to the table
    // as given, as do calls whose fields and values differ in number.
    if (partialKey || names.size() != given.size())
        return m_table.locate(fields, values, options);
    QVariantList typed;
    for (int i = 0; i < names.size(); ++i) {
        const int index = m_table.fieldIndex(names.at(i).trimmed());
        if (index < 0)
            throw AppError(QStringLiteral("%1: Field '%2' not found").arg(m_def.name, names.at(i)));
        try {
            typed << ValueConv::fromVariant(m_columns[size_t(index)], given.at(i));
        } catch (const AppError &) {
            return false; // a value the column cannot hold matches no row
        }
    }
    // A single value is passed bare, not as a list of one; "Year;Code" with two values passes a
    // list of two in field order.
    return m_table.locate(fields, typed.size() == 1 ? typed.first() : QVariant(typed), options);
}

void StandInDataSet::DisableControls()
{
    ++m_disableCount;
    m_table.disableControls();
}

void StandInDataSet::EnableControls()
{
    // A surplus call leaves the count at 0, so the next DisableControls still makes
    // controlsEnabled false.
    if (m_disableCount > 0)
        --m_disableCount;
    m_table.enableControls();
}

int StandInDataSet::Count() const
{
    // Counts columns and nested fields, but no placeholders of unknown names.
    return int(m_fields.size());
}

KxField &StandInDataSet::Items(int index)
{
    if (index < 0 || index >= int(m_fields.size()))
        throw AppError(QStringLiteral("%1: List index out of bounds (%2)").arg(m_def.name).arg(index));
    return *m_fields[size_t(index)];
}
