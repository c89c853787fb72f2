/*
 * Holds one record of a business object as a master data set with its detail sets and takes it
 * from New or Open through edits to Save, Delete and Close. Appended rows and changed fields come
 * back through hooks, which set provisional keys, note written columns, move the state and start
 * lookups; m_loading mutes the change hook while the object fills rows itself. Save checks and
 * completes the record, takes back the stored version's side effects, writes the rows and applies
 * the new effects in one transaction, which it restarts when another writer got in between.
 */
#include "StandInBizObject.h"

#include "KnockOffList.h"
#include "FbStatement.h"
#include "LineAmounts.h"
#include "LineRules.h"
#include "Numbering.h"
#include "PartyDefaults.h"
#include "ReadOnlyQuery.h"
#include "RecordIo.h"
#include "RefusedValues.h"
#include "SaveLookups.h"
#include "SaveRules.h"
#include "SideEffects.h"
#include "StockQuantities.h"
#include "ValueConv.h"

#include "AppError.h"
#include "DataPacket.h"

namespace {

// Calculated fields the server shows beside a table's columns; amounts and rates are numbers.
ColumnDef calcColumn(const QString &name)
{
    // A calculated number missing from this list would be shown as text.
    static const QStringList numeric = {QStringLiteral("REFCOST"), QStringLiteral("REFPRICE"),
                                        QStringLiteral("COMPANYCURRENCYRATE")};
    if (numeric.contains(name.toUpper()))
        return Catalog::parseColumn(name, QStringLiteral("NUMERIC(18,4)"));
    return Catalog::parseColumn(name, QStringLiteral("VARCHAR(200)"));
}

} // namespace

StandInBizObject::StandInBizObject(std::shared_ptr<Session> session, const BizObjectDef &def)
    : m_session(std::move(session))
    , m_def(def)
    , m_params(def.params)
{
    // Checked once here, so the other methods use m_mainTable without a null test.
    m_mainTable = catalog().table(def.mainTable);
    if (!m_mainTable)
        throw AppError(QStringLiteral("Business object %1 names an unknown table %2").arg(def.name, def.mainTable));
    buildDataSets();
}

// Works in passes: first all sets are made, then they are indexed by name and parent, then linked.
// A set may name a parent that is defined after it, so linking has to wait until all of them
// exist.
void StandInBizObject::buildDataSets()
{
    for (const DataSetDef &dsDef : m_def.dataSets) {
        std::vector<ColumnDef> columns;
        const TableDef *table = nullptr;
        // A virtual set has no table behind it; its columns come from the knock-off list and its
        // table definition stays null.
        if (dsDef.isVirtual) {
            columns = KnockOffList::columns(catalog(), dsDef);
        } else {
            table = catalog().table(dsDef.table);
            if (!table)
                throw AppError(QStringLiteral("Data set %1 names an unknown table %2").arg(dsDef.name, dsDef.table));
            columns = table->columns;
        }
        for (const QString &calc : dsDef.calcFields) {
            const bool present = std::any_of(columns.begin(), columns.end(), [&](const ColumnDef &c) {
                return c.name.compare(calc, Qt::CaseInsensitive) == 0;
            });
            // A calculated name that is really the field of a nested set is left out here, because
            // the linking pass adds it through addNestedField.
            if (!present && calc.compare(dsDef.nestedField, Qt::CaseInsensitive) != 0
                && !std::any_of(m_def.dataSets.begin(), m_def.dataSets.end(),
                                [&](const DataSetDef &d) { return d.nestedField.compare(calc, Qt::CaseInsensitive) == 0; }))
                columns.push_back(calcColumn(calc));
        }
        auto dataSet = std::make_unique<StandInDataSet>(dsDef, std::move(columns));
        dataSet->setTableDef(table);
        // Both hooks hold this, so the object has to stay at its address as long as its data sets
        // live.
        dataSet->setChangeHook([this](StandInDataSet &ds, int column) { onFieldChanged(ds, column); });
        dataSet->onAppend = [this](StandInDataSet &ds) { onAppend(ds); };
        m_dataSets.push_back(std::move(dataSet));
    }
    // Sets are looked up by name and by parent at every write and every Save: both are worked
    // out once. A name is kept for the first set that answers to it whatever its letter case.
    for (auto &dataSet : m_dataSets) {
        if (dataSet.get() == findDataSet(dataSet->Name()))
            m_byName.insert(dataSet->Name(), dataSet.get());
        std::vector<StandInDataSet *> &list = m_children[dataSet.get()];
        for (auto &child : m_dataSets) {
            if (child->def().parent.compare(dataSet->Name(), Qt::CaseInsensitive) == 0)
                list.push_back(child.get());
        }
    }
    m_written.assign(size_t(master().table().fieldCount()), false);
    m_knockOff = dataSet(QStringLiteral("cdsKnockOff"));
    m_makesBomLines = LineRules::makesBomLines(*this);
    for (auto &dataSet : m_dataSets) {
        const DataSetDef &dsDef = dataSet->def();
        if (dsDef.isMaster())
            continue;
        StandInDataSet *parent = this->dataSet(dsDef.parent);
        if (!parent)
            throw AppError(QStringLiteral("Data set %1 names an unknown parent %2").arg(dsDef.name, dsDef.parent));
        parent->addNestedField(dsDef.nestedField);
        // A set below another detail set follows that set's current row by the link columns. A set
        // directly below the master needs no link, since there is one master record.
        if (!parent->def().isMaster()) {
            dataSet->table().setMasterLink(&parent->table(), dsDef.linkMaster, dsDef.linkDetail);
            dataSet->setServerColumn(dataSet->columnIndex(dsDef.linkDetail));
        }
    }
}

StandInDataSet *StandInBizObject::dataSet(const QString &name)
{
    // The rules ask after the same few spellings at every Save, some of sets the object lacks
    // ("cdsKnockOff"): each answer, a set or none, is kept, as the sets never change.
    const auto known = m_byName.constFind(name);
    if (known != m_byName.constEnd())
        return *known;
    StandInDataSet *found = findDataSet(name);
    m_byName.insert(name, found);
    return found;
}

StandInDataSet *StandInBizObject::findDataSet(const QString &name) const
{
    for (const auto &dataSet : m_dataSets) {
        if (dataSet->Name().compare(name, Qt::CaseInsensitive) == 0)
            return dataSet.get();
    }
    return nullptr;
}

std::vector<StandInDataSet *> StandInBizObject::details()
{
    // The first data set is the master, as wasWritten also takes for granted.
    std::vector<StandInDataSet *> list;
    for (size_t i = 1; i < m_dataSets.size(); ++i)
        list.push_back(m_dataSets[i].get());
    return list;
}

const std::vector<StandInDataSet *> &StandInBizObject::children(const StandInDataSet &parent) const
{
    // A set that is not in the map gets this shared empty list, so the returned reference stays
    // valid.
    static const std::vector<StandInDataSet *> none;
    const auto it = m_children.find(&parent);
    return it == m_children.end() ? none : it->second;
}

KxDataSet &StandInBizObject::Find(const QString &name)
{
    StandInDataSet *found = dataSet(name);
    if (!found)
        throw AppError(QStringLiteral("Data set '%1' not found in %2").arg(name, m_def.name));
    return *found;
}

bool StandInBizObject::wasWritten(const QString &column) const
{
    // A column that the master lacks counts as not written. The flags cover the time since the
    // last load, New or Save.
    const int index = m_dataSets.front()->columnIndex(column);
    return index >= 0 && m_written[size_t(index)];
}

QString StandInBizObject::docType() const
{
    return m_def.docType();
}

void StandInBizObject::requireOpen(const char *operation) const
{
    if (m_state == Closed)
        throw AppError(QStringLiteral("%1: no record is open (%2)").arg(m_def.name, QLatin1String(operation)));
}

void StandInBizObject::resetDataSets()
{
    // State, key and the new flag are left alone; each caller sets them to suit.
    for (auto &dataSet : m_dataSets)
        dataSet->EmptyDataSet();
    std::fill(m_written.begin(), m_written.end(), false);
    m_autoLines = false;
}

void StandInBizObject::New()
{
    resetDataSets();
    m_isNew = true;
    m_recordKey.clear();
    StandInDataSet &main = master();
    // The filter value is the object's own and not the caller's, so it must not be marked as
    // written or set off lookups.
    m_loading = true;
    main.table().append();
    if (!m_def.filter.column.isEmpty())
        main.table().setValue(m_def.filter.column, m_def.filter.value);
    m_loading = false;
    m_state = Insert;
    LineRules::onNew(*this);
}

void StandInBizObject::Open()
{
    CompanyDatabase::Scope scope(db());
    // The parameter set last decides which column the record is looked up by.
    const QString param = m_params.lastName();
    const QVariant value = m_params.lastValue();
    if (param.isEmpty() || !value.isValid() || value.toString().trimmed().isEmpty())
        throw AppError(QStringLiteral("%1: Record not found (no %2 given)").arg(m_def.name, param.isEmpty() ? m_def.keyColumn : param));
    QString column = param;
    // DocKey is accepted for whatever the key column is called, so an object keyed by DTLKEY opens
    // by it too.
    if (param.compare(QLatin1String("DocKey"), Qt::CaseInsensitive) == 0)
        column = m_def.keyColumn;
    const ColumnDef *columnDef = m_mainTable->column(column);
    if (!columnDef)
        throw AppError(QStringLiteral("%1: parameter %2 names no column").arg(m_def.name, param));
    // The catalog's spelling of the column is passed on, not the caller's, and the value is
    // converted to the column's type first.
    loadRecord(columnDef->name, ValueConv::fromVariant(*columnDef, value));
}

void StandInBizObject::loadRecord(const QString &column, const QVariant &value)
{
    resetDataSets();
    m_loading = true;
    try {
        m_recordKey = RecordIo::load(*this, column, value);
    } catch (...) {
        // A failed load leaves an empty, closed object and not a half-filled record that could be
        // saved.
        m_loading = false;
        resetDataSets();
        m_state = Closed;
        throw;
    }
    // Runs while m_loading is still set, so that the rows it adds do not count as edits.
    KnockOffList::fill(*this);
    m_loading = false;
    m_isNew = false;
    m_state = Browse;
}

void StandInBizObject::Edit()
{
    requireOpen("Edit");
    master().Edit();
    // A new record stays in Insert.
    if (m_state == Browse)
        m_state = EditState;
}

void StandInBizObject::Save()
{
    requireOpen("Save");
    // A row still being edited is posted first, so that the checks and the write below see its
    // values.
    for (auto &dataSet : m_dataSets)
        dataSet->postIfEditing();
    RefusedValues::check(*this);
    CompanyDatabase::Scope scope(db());
    LineRules::beforeSave(*this);
    const int codeIndex = master().columnIndex(m_def.codeColumn);
    // Remembered as typed, because assign may replace it with a drawn number that has to be taken
    // back when a round fails.
    const QVariant typedCode = codeIndex >= 0 ? master().table().value(codeIndex) : QVariant();
    bool numbered = false;
    try {
        // A drawn number that another writer stores first is drawn again, and a Save that meets a
        // row another writer changed after it began (an item's balance, a document's payments)
        // runs again afresh. Each retry means another writer stored something meanwhile, so the
        // retries end when the others pause.
        for (;;) {
            numbered = Numbering::assign(*this);
            try {
                // Made anew in each round, so that a retry works from what the fresh transaction
                // sees.
                SaveLookups lookups;
                const PartyDefaults party(*this, lookups);
                const UnitRates units(*this, lookups);
                // The check comes between reading the defaults and filling them in: it judges the
                // record before party and units add their values.
                SaveRules::check(*this, lookups);
                party.fill(lookups);
                units.fill(lookups);
                if (!m_isNew)
                    SideEffects::undo(*this, m_recordKey, false);
                // undo has to come before this, as it reads the stored rows that are replaced
                // here, and apply after it, as it reads the new ones.
                const QVariant key = RecordIo::write(*this);
                SideEffects::apply(*this, key);
                scope.commit();
                // Set only after the commit: a failed round of a stored record still needs the old
                // key for its next undo.
                m_recordKey = key;
                break;
            } catch (const FbError &error) {
                // What this transaction's reads could not see, a fresh one does: a number taken
                // meanwhile is refused as any taken number is, and a drawn one is drawn again. A
                // unique key refused for any other reason is the record's own fault, the engine's
                // to tell.
                if (!(error.keyConflict() || error.rowConflict()) || !scope.restart())
                    throw;
                try {
                    SaveRules::checkNumber(*this);
                } catch (const AppError &) {
                    // A number the caller typed is not changed for another; the refusal goes to
                    // the caller.
                    if (!numbered)
                        throw;
                    // Putting the typed code back lets assign draw again at the top of the loop.
                    master().table().setValue(codeIndex, typedCode);
                    master().postIfEditing();
                    continue;
                }
                // The number is free, so a key conflict has some other cause, and the engine's own
                // error is passed on. Only a row conflict goes round again.
                if (!error.rowConflict())
                    throw;
                if (numbered) {
                    master().table().setValue(codeIndex, typedCode);
                    master().postIfEditing();
                }
            }
        }
    } catch (...) {
        // The number a refused record drew was never stored: the record keeps "<<New>>", and the
        // next record draws the same number.
        if (numbered) {
            master().table().setValue(codeIndex, typedCode);
            master().postIfEditing();
        }
        throw;
    }
    m_isNew = false;
    m_state = Browse;
    std::fill(m_written.begin(), m_written.end(), false);
}

void StandInBizObject::Close()
{
    resetDataSets();
    // The parameters go too, so the next Open needs its key given again.
    m_params.clear();
    m_isNew = false;
    m_recordKey.clear();
    m_state = Closed;
}

void StandInBizObject::Delete()
{
    requireOpen("Delete");
    if (m_isNew)
        throw AppError(QStringLiteral("%1: the record has not been saved").arg(m_def.name));
    CompanyDatabase::Scope scope(db());
    // The side effects are taken back while the stored rows still exist, since undo reads its
    // amounts from them. Close comes after the commit, so a refused deletion leaves the record
    // open.
    SideEffects::undo(*this, m_recordKey, true);
    RecordIo::remove(*this, m_recordKey);
    scope.commit();
    Close();
}

QVariant StandInBizObject::FindKeyByRef(const QString &fieldName, const QVariant &value)
{
    const ColumnDef *column = m_mainTable->column(fieldName);
    if (!column)
        throw AppError(QStringLiteral("%1: field '%2' not found").arg(m_def.name, fieldName));
    QString sql = QStringLiteral("SELECT FIRST 1 %1 FROM %2 WHERE %3 = ?").arg(m_def.keyColumn, m_def.mainTable, column->name);
    QVariantList values = {ValueConv::fromVariant(*column, value)};
    // Several objects may share one table; the filter keeps the search to this object's own
    // records.
    if (!m_def.filter.column.isEmpty()) {
        sql += QStringLiteral(" AND %1 = ?").arg(m_def.filter.column);
        values << m_def.filter.value;
    }
    // Numbers need not be unique (two suppliers' documents may share one): the lowest key wins.
    sql += QStringLiteral(" ORDER BY %1").arg(m_def.keyColumn);
    // A value that does not convert to the column's type finds nothing, and the database is not
    // asked.
    if (!values.first().isValid())
        return {};
    CompanyDatabase::Scope scope(db(), CompanyDatabase::Scope::Read);
    return db().scalar(sql, values);
}

QByteArray StandInBizObject::XMLData()
{
    requireOpen("XMLData");
    // Asking for the packet posts rows in edit, so that it holds their latest values.
    for (auto &dataSet : m_dataSets)
        dataSet->postIfEditing();
    LineRules::refreshCalculated(*this);
    return DataPacket::write(*RecordIo::asNestedTable(*this));
}

QByteArray StandInBizObject::Select(const QString &fields, const QString &filter, const QString &orderBy,
                                    const QString &, const QString &, const QString &)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(fields.trimmed().isEmpty() ? QStringLiteral("*") : fields, m_def.mainTable);
    QStringList conditions;
    // The brackets keep an OR in the caller's text together: with A = 1 OR B = 2, the object's own
    // filter still applies to both halves.
    if (!filter.trimmed().isEmpty())
        conditions << QLatin1Char('(') + filter + QLatin1Char(')');
    if (!m_def.filter.column.isEmpty())
        conditions << QStringLiteral("%1 = %2").arg(m_def.filter.column, ValueConv::quoted(m_def.filter.value));
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!orderBy.trimmed().isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return ReadOnlyQuery::packet(db(), sql);
}

void StandInBizObject::onAppend(StandInDataSet &dataSet)
{
    const DataSetDef &dsDef = dataSet.def();
    m_loading = true;
    if (!dsDef.filter.column.isEmpty())
        dataSet.table().setValue(dsDef.filter.column, dsDef.filter.value);
    // Rows of a set with nested sets get a provisional key, so that their own detail rows can
    // follow them until Save draws the real one.
    for (StandInDataSet *child : children(dataSet))
        dataSet.table().setValue(child->def().linkMaster, --m_tempKey);
    // A row below a detail row takes the key of the parent's current row, so the cursor of the
    // parent must be on the right row when a child is appended.
    if (!dsDef.isMaster() && !dsDef.linkDetail.isEmpty()) {
        StandInDataSet *parent = this->dataSet(dsDef.parent);
        if (parent && !parent->def().isMaster() && !parent->table().isEmpty())
            dataSet.table().setValue(dsDef.linkDetail, parent->table().value(dsDef.linkMaster));
    }
    LineRules::onAppendLine(dataSet);
    m_loading = false;
    // A new document line means that the lines are no longer just those filled in from the bill of
    // materials.
    if (dataSet.isDocLines())
        m_autoLines = false;
}

// OISACTIVE is the object's tick box over the stored ISACTIVE: a true value ("1", "T", "True",
// "Y") makes the record active, any other value inactive.
void StandInBizObject::carryActive(StandInDataSet &dataSet)
{
    static const QStringList yes = {QStringLiteral("1"), QStringLiteral("T"), QStringLiteral("TRUE"), QStringLiteral("Y"), QStringLiteral("YES")};
    const QString text = dataSet.table().value(QStringLiteral("OISACTIVE")).toString().trimmed().toUpper();
    if (text.isEmpty())
        return;
    // A blank OISACTIVE has returned above and leaves ISACTIVE as it was. The column is marked as
    // written here, as the caller set it only indirectly.
    const int active = dataSet.columnIndex(QStringLiteral("ISACTIVE"));
    dataSet.table().setValue(active, yes.contains(text) ? QStringLiteral("T") : QStringLiteral("F"));
    m_written[size_t(active)] = true;
}

void StandInBizObject::onFieldChanged(StandInDataSet &dataSet, int index)
{
    // Values the object sets itself, while loading or appending, end here: they are no edits and
    // start no lookups.
    if (m_loading)
        return;
    const QString &column = dataSet.column(index).name;
    // Only the writes that make the server look something up open a transaction: each one
    // costs a commit.
    if (dataSet.def().isMaster()) {
        m_written[size_t(index)] = true;
        if (column.compare(QLatin1String("OISACTIVE"), Qt::CaseInsensitive) == 0 && m_mainTable->column(QStringLiteral("ISACTIVE")))
            carryActive(dataSet);
        // Writing a field of an opened record starts the edit even without a call to Edit; a new
        // record stays in Insert.
        if (m_state == Browse)
            m_state = EditState;
        // What can be knocked off depends on the party, so a new record's list is filled again
        // when its CODE changes.
        if (m_isNew && m_knockOff && column.compare(QLatin1String("CODE"), Qt::CaseInsensitive) == 0) {
            CompanyDatabase::Scope scope(db());
            KnockOffList::fill(*this);
        }
        if (m_isNew && m_makesBomLines
            && (column.compare(QLatin1String("ITEMCODE"), Qt::CaseInsensitive) == 0 || column.compare(QLatin1String("QTY"), Qt::CaseInsensitive) == 0)) {
            CompanyDatabase::Scope scope(db());
            // The flag is set after the call because appending document lines clears it in
            // onAppend. It tells the next change of item or quantity that the lines came from
            // here.
            if (LineRules::fillBomLines(*this, m_autoLines))
                m_autoLines = true;
        }
    }
    // Applies to every data set with such a column, not only to the master, and is skipped while
    // the set's controls are disabled.
    if (dataSet.controlsEnabled() && column.compare(QLatin1String("TAXINCLUSIVE"), Qt::CaseInsensitive) == 0) {
        CompanyDatabase::Scope scope(db());
        LineAmounts::workOutTax(*this, dataSet);
    }
}
