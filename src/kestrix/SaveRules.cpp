#include "SaveRules.h"

#include "NumberKeys.h"
#include "SaveLookups.h"
#include "StandInBizObject.h"

#include "AppError.h"
#include "MemTable.h"
#include "TextUtils.h"

#include <QHashFunctions>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

bool is(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool blank(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return true;
    // Most values are texts or dates: neither is made into a new text to be looked at.
    switch (value.typeId()) {
    case QMetaType::QString:
        return QStringView(*static_cast<const QString *>(value.constData())).trimmed().isEmpty();
    case QMetaType::QDate: {
        // As its ISO text reads: none for a year outside 0 to 9999.
        const QDate date = value.toDate();
        return !date.isValid() || date.year() < 0 || date.year() > 9999;
    }
    default:
        return value.toString().trimmed().isEmpty();
    }
}

QString money(double value)
{
    return QString::number(value, 'f', 2);
}

// The sum of a number column over the rows of a data set.
double total(StandInDataSet &dataSet, const QString &column, const std::function<bool(MemTable &, int)> &counts = {})
{
    MemTable &rows = dataSet.table();
    const int index = rows.fieldIndex(column);
    if (index < 0)
        return 0;
    double sum = 0;
    for (int row = 0; row < rows.recordCount(); ++row) {
        if (!counts || counts(rows, row))
            sum += rows.cell(row, index).toDouble();
    }
    return sum;
}

// The customer or supplier table the header CODE of a trade document refers to.
QString partyTable(const StandInBizObject &object)
{
    const QString name = object.def().mainTable.toUpper();
    if (name == QLatin1String("AR_CUSTOMER") || name == QLatin1String("AP_SUPPLIER") || !object.mainTable().column(QStringLiteral("DOCNO")))
        return {};
    if (name.startsWith(QLatin1String("SL_")) || name.startsWith(QLatin1String("AR_")))
        return QStringLiteral("AR_CUSTOMER");
    if (name.startsWith(QLatin1String("PH_")) || name.startsWith(QLatin1String("AP_")))
        return QStringLiteral("AP_SUPPLIER");
    return {};
}

// Which columns of a data set's rows name a row of another table, and where its item and unit
// are (-1: the set keeps no unit of an item, or is the item's own), worked out once per data set
// of the catalog: a data set's own description is a copy that lives and dies with its object.
Session::ReferenceColumns referenceColumnsOf(const Catalog &catalog, const DataSetDef &def)
{
    Session::ReferenceColumns plan;
    plan.table = catalog.table(def.table);
    plan.references = &catalog.columnReferences(*plan.table);
    for (int c : catalog.referencingColumns(*plan.table)) {
        if (plan.table->columns[size_t(c)].name.compare(def.linkDetail, Qt::CaseInsensitive) != 0)
            plan.checked.push_back(c);
    }
    const bool ownItemTable = is(plan.table->name, "ST_ITEM") || is(def.linkDetail, "ITEMCODE");
    const int item = plan.table->columnIndex(QStringLiteral("ITEMCODE"));
    const int uom = plan.table->columnIndex(QStringLiteral("UOM"));
    if (item >= 0 && uom >= 0 && !ownItemTable) {
        plan.item = item;
        plan.uom = uom;
    }
    return plan;
}

// Valid until the next plan is worked out.
const Session::ReferenceColumns &referenceColumns(StandInBizObject &object, const StandInDataSet &dataSet, Session::ReferenceColumns &own)
{
    const DataSetDef *def = object.def().dataSet(dataSet.Name());
    if (!def) {
        own = referenceColumnsOf(object.catalog(), dataSet.def());
        return own;
    }
    QHash<const DataSetDef *, Session::ReferenceColumns> &plans = object.session().referenceColumns;
    auto it = plans.constFind(def);
    if (it == plans.constEnd())
        it = plans.insert(def, referenceColumnsOf(object.catalog(), *def));
    return it.value();
}

// Gathers every lookup a Save needs and asks the database once: one statement with a sub-query
// per lookup costs far less than a statement each. A refusal's text is written only when it is
// raised.
class Checker
{
public:
    Checker(StandInBizObject &object, const SaveLookups &lookups) : m_object(object), m_lookups(lookups) {}

    void mustExist(const QString &field, const QString &table, const QString &column, const QVariant &value)
    {
        const QString text = value.toString();
        if (asked(Check::Exists, table, column, text))
            return;
        const QString row = m_lookups.joined(table, QStringLiteral("%1.") + column + QStringLiteral(" = ?"), {value});
        if (!row.isEmpty()) {
            m_checks.push_back({row + QLatin1Char('.') + column, {}, true, Check::Exists, table, column, text, field, nullptr, true});
            return;
        }
        m_checks.push_back({QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE ") + column + QStringLiteral(" = ?"), {value}, true,
                            Check::Exists, table, column, text, field});
    }

    // A number or code of the object's own (name) that must not be taken yet; inTable: the other
    // table that holds it, when it is not the object's.
    void mustBeFree(const QString &select, const QVariantList &values, const QString &name, const QString &column, const QString &value,
                    const QString &inTable = {})
    {
        m_checks.push_back({select, values, false, inTable.isEmpty() ? Check::Taken : Check::TakenElsewhere, name, column, value, inTable});
    }

    void itemUnit(const QVariant &item, const QVariant &uom)
    {
        const QString itemText = item.toString();
        const QString uomText = uom.toString();
        if (asked(Check::Unit, itemText, uomText, {}))
            return;
        const QString row = m_lookups.joined(QStringLiteral("ST_ITEM_UOM"), QStringLiteral("%1.CODE = ? AND %1.UOM = ?"), {item, uom});
        if (!row.isEmpty()) {
            m_checks.push_back({row + QStringLiteral(".CODE"), {}, true, Check::Unit, itemText, uomText, {}, {}, nullptr, true});
            return;
        }
        m_checks.push_back({QStringLiteral("SELECT 1 FROM ST_ITEM_UOM WHERE CODE = ? AND UOM = ?"), {item, uom}, true, Check::Unit, itemText, uomText, {}, {}});
    }

    void references(StandInDataSet &dataSet)
    {
        if (dataSet.def().isVirtual)
            return;
        Session::ReferenceColumns own;
        const Session::ReferenceColumns &plan = referenceColumns(m_object, dataSet, own);
        const TableDef &table = *plan.table;
        MemTable &rows = dataSet.table();
        const std::vector<ReferenceDef> &refs = *plan.references;
        const int count = rows.recordCount();
        for (int row = 0; row < count; ++row) {
            // Most of the columns that could name a row are empty: those of a posted row are
            // passed over unread (a row being edited is read as it is being edited).
            const int phys = rows.state() == MemTable::State::Browse ? rows.physicalRow(row) : -1;
            for (int c : plan.checked) {
                if (phys >= 0 && rows.physicalIsNull(phys, c))
                    continue;
                const QVariant value = rows.cell(row, c);
                if (!blank(value))
                    mustExist(table.columns[size_t(c)].name, refs[size_t(c)].table, refs[size_t(c)].column, value);
            }
            if (plan.item >= 0) {
                const QVariant itemValue = rows.cell(row, plan.item);
                const QVariant uomValue = rows.cell(row, plan.uom);
                if (!blank(itemValue) && !blank(uomValue))
                    itemUnit(itemValue, uomValue);
            }
        }
    }

    // The lookups are asked with the checks, after them.
    void values(SaveLookups &lookups)
    {
        for (SaveLookups::Question &question : lookups.questions())
            m_checks.push_back({question.select, question.values, true, Check::Value, {}, {}, {}, {}, &question.answer, question.joined});
    }

    // Raises the first refusal in the order the checks were added.
    void run()
    {
        constexpr size_t batch = 40;
        for (size_t start = 0; start < m_checks.size(); start += batch) {
            const size_t end = std::min(m_checks.size(), start + batch);
            std::vector<bool> found;
            if (end - start == 1 && m_checks[start].kind != Check::Value && !m_checks[start].joined) {
                // A lone check (a code's own duplicate, most often) is asked as it stands.
                FbStatement &query = m_object.db().run(m_checks[start].select + QStringLiteral(" ROWS 1"), m_checks[start].values);
                found.push_back(query.next());
                query.finish();
            } else {
                QString sql = QStringLiteral("SELECT ");
                QVariantList values;
                qsizetype length = 32;
                qsizetype valueCount = 0;
                for (size_t i = start; i < end; ++i) {
                    length += m_checks[i].select.size() + 32;
                    valueCount += m_checks[i].values.size();
                }
                sql.reserve(length);
                values.reserve(valueCount);
                bool joins = false;
                for (size_t i = start; i < end; ++i) {
                    if (i > start)
                        sql += QLatin1String(", ");
                    // A value, or whether a joined row was found, is read as it stands.
                    const bool value = m_checks[i].kind == Check::Value || m_checks[i].joined;
                    sql += value ? QLatin1String("(") : QLatin1String("CASE WHEN EXISTS(");
                    sql += m_checks[i].select;
                    sql += value ? QLatin1String(")") : QLatin1String(") THEN 1 END");
                    values << m_checks[i].values;
                    joins = joins || m_checks[i].joined;
                }
                sql += QStringLiteral(" FROM RDB$DATABASE");
                // The rows the lookups join go with the statements that read them.
                if (joins) {
                    for (const SaveLookups::Join &join : m_lookups.joins()) {
                        sql += QStringLiteral(" LEFT JOIN ") + join.clause;
                        values << join.values;
                    }
                }
                FbStatement &query = m_object.db().run(sql, values);
                if (query.next()) {
                    for (size_t i = start; i < end; ++i) {
                        const QVariant answer = query.value(int(i - start));
                        if (m_checks[i].answer)
                            *m_checks[i].answer = answer;
                        found.push_back(!answer.isNull());
                    }
                }
                query.finish();
            }
            for (size_t i = start; i < end; ++i) {
                const bool exists = i - start < found.size() && found[i - start];
                if (m_checks[i].kind != Check::Value && exists != m_checks[i].mustExist)
                    throw AppError(message(m_checks[i]));
            }
        }
    }

private:
    struct Check
    {
        QString select;
        QVariantList values;
        bool mustExist;
        // What the check asks, to ask it once and to word its refusal: a row of table whose
        // column holds value (the field's), an item's unit (item, unit), or a number or code of
        // the object's (name, column, value) taken in its own table or in another (table); or a
        // value a rule asked for, kept in answer.
        enum Kind { Exists, Unit, Taken, TakenElsewhere, Value } kind;
        QString a, b, c, d;
        QVariant *answer = nullptr;
        bool joined = false; // select is a column of a row the lookups join (Null when there is none)
    };

    // What a check asks, to ask it once however many rows name the same value.
    struct Asked
    {
        Check::Kind kind;
        QString a, b, c;
        bool operator==(const Asked &other) const { return kind == other.kind && a == other.a && b == other.b && c == other.c; }
        friend size_t qHash(const Asked &key, size_t seed = 0) { return qHashMulti(seed, int(key.kind), key.a, key.b, key.c); }
    };

    // True when the same question was already put in this Save; otherwise it is noted as put.
    bool asked(Check::Kind kind, const QString &a, const QString &b, const QString &c)
    {
        const qsizetype before = m_asked.size();
        m_asked.insert(Asked {kind, a, b, c});
        return m_asked.size() == before;
    }

    static QString message(const Check &check)
    {
        switch (check.kind) {
        case Check::Exists:
            return QStringLiteral("%1: '%2' does not exist (%3)").arg(check.d, CutValue(check.c), check.a);
        case Check::Unit:
            return QStringLiteral("UOM: item '%1' has no unit '%2'").arg(CutValue(check.a), CutValue(check.b));
        case Check::Taken:
            return QStringLiteral("%1: %2 '%3' already exists").arg(check.a, check.b, CutValue(check.c));
        case Check::TakenElsewhere:
            return QStringLiteral("%1: %2 '%3' already exists in %4").arg(check.a, check.b, CutValue(check.c), check.d);
        case Check::Value:
            break;
        }
        return {};
    }

    StandInBizObject &m_object;
    std::vector<Check> m_checks;
    const SaveLookups &m_lookups;
    QSet<Asked> m_asked;
};

// The texts of the lookups of the record's own number or code, worked out at its object's first
// Save as a new or a stored record: they depend on nothing else.
Session::CodeChecks &codeChecks(StandInBizObject &object)
{
    return object.session().codeChecks[object.isNew() ? 1 : 0][&object.def()];
}

// A document and its summary row share one number: a number that a summary row of another
// document (or one made in the summary row's own object) holds already is taken.
void summaryRowNumber(StandInBizObject &object, Checker &checker, bool perSupplier)
{
    const BizObjectDef &def = object.def();
    if (def.mirror.isEmpty() || !def.isDocument())
        return;
    MemTable &master = object.master().table();
    const QVariant docNo = master.value(def.codeColumn);
    const bool cashBook = is(def.mirror, "GL_CB");
    QVariantList values = {docNo};
    if (cashBook)
        values << object.docType();
    if (perSupplier)
        values << master.value(QStringLiteral("CODE"));
    if (!object.isNew())
        values << object.recordKey();
    QString &sql = codeChecks(object).summaryNumber;
    if (sql.isEmpty()) {
        sql = QStringLiteral("SELECT 1 FROM %1 WHERE DOCNO = ?").arg(def.mirror);
        if (cashBook)
            sql += QStringLiteral(" AND DOCTYPE = ?");
        if (perSupplier)
            sql += QStringLiteral(" AND CODE = ?");
        if (!object.isNew())
            sql += QStringLiteral(" AND DOCKEY <> ?");
    }
    checker.mustBeFree(sql, values, def.name, QStringLiteral("DOCNO"), docNo.toString(), def.mirror);
}

// The record's own number or code: not empty, and held by no other record (summary rows included).
void numberMustBeFree(StandInBizObject &object, Checker &checker)
{
    MemTable &master = object.master().table();
    const BizObjectDef &def = object.def();
    const TableDef &table = object.mainTable();
    const QString codeColumn = def.codeColumn;
    const QVariant code = master.value(codeColumn);
    if (blank(code))
        throw AppError(QStringLiteral("%1: %2 cannot be empty").arg(def.name, codeColumn));
    QVariantList values = {code};
    if (!def.filter.column.isEmpty())
        values << def.filter.value;
    const bool perSupplier = NumberKeys::perSupplier(table.name);
    if (perSupplier)
        values << master.value(QStringLiteral("CODE"));
    const bool keyIsCode = def.keyColumn.compare(codeColumn, Qt::CaseInsensitive) == 0;
    if (!object.isNew() && !keyIsCode)
        values << object.recordKey();
    const bool changedCode = !object.isNew() && keyIsCode && object.recordKey().toString() != code.toString();
    if (!object.isNew() && !changedCode && keyIsCode)
        return;
    QString &sql = codeChecks(object).code;
    if (sql.isEmpty()) {
        sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(def.mainTable, codeColumn);
        if (!def.filter.column.isEmpty())
            sql += QStringLiteral(" AND %1 = ?").arg(def.filter.column);
        if (perSupplier)
            sql += QStringLiteral(" AND CODE = ?");
        if (!object.isNew() && !keyIsCode)
            sql += QStringLiteral(" AND %1 <> ?").arg(def.keyColumn);
    }
    checker.mustBeFree(sql, values, def.name, codeColumn, code.toString());
    summaryRowNumber(object, checker, perSupplier);
}

// A payment, refund or credit note settles no more than its own amount.
void knockOffWithinAmount(StandInBizObject &object)
{
    StandInDataSet *knockOff = object.dataSet(QStringLiteral("cdsKnockOff"));
    if (!knockOff)
        return;
    const int flag = knockOff->columnIndex(QStringLiteral("KNOCKOFF"));
    const int amount = knockOff->columnIndex(QStringLiteral("KOAMT"));
    const double settled = total(*knockOff, QStringLiteral("KOAMT"), [&](MemTable &rows, int row) {
        return rows.cell(row, flag).toString() == QLatin1String("T") && rows.cell(row, amount).toDouble() > 0;
    });
    const double own = object.master().table().value(QStringLiteral("DOCAMT")).toDouble();
    if (own < -0.005)
        throw AppError(QStringLiteral("%1: the document amount %2 is negative").arg(object.Name(), money(own)));
    if (settled > own + 0.005)
        throw AppError(QStringLiteral("%1: the knock-off amounts total %2, more than the document amount %3")
                           .arg(object.Name(), money(settled), money(own)));
}

// A journal's debits and credits are equal, in its currency and in the local one.
void journalBalances(StandInBizObject &object)
{
    StandInDataSet *lines = object.dataSet(QStringLiteral("cdsDocDetail"));
    if (!is(object.def().mainTable, "GL_JE") || !lines)
        return;
    for (const auto &[debit, credit] : {std::pair{"DR", "CR"}, std::pair{"LOCALDR", "LOCALCR"}}) {
        const double debits = total(*lines, QLatin1String(debit));
        const double credits = total(*lines, QLatin1String(credit));
        if (std::fabs(debits - credits) > 0.005)
            throw AppError(QStringLiteral("%1: the debits (%2 %3) and the credits (%4 %5) differ")
                               .arg(object.Name(), QLatin1String(debit), money(debits), QLatin1String(credit), money(credits)));
    }
}

// Account types are Kestrix's pick lists; a type written in other letters is the listed one.
void accountTypes(StandInBizObject &object)
{
    if (!is(object.def().mainTable, "GL_ACC"))
        return;
    static const QStringList accTypes = {"AP", "CA", "CL", "CO", "CP", "EO", "EP", "FA", "IV",
                                         "LT", "OA", "OI", "OL", "RE", "RV", "SA", "SL", "TX"};
    static const QStringList specialTypes = {"AD", "BA", "BS", "CC", "CH", "CR", "CS", "DC", "DP", "DR", "MC", "OS"};
    MemTable &master = object.master().table();
    const QString accType = master.value(QStringLiteral("ACCTYPE")).toString().trimmed().toUpper();
    if (!accTypes.contains(accType))
        throw AppError(QStringLiteral("%1: ACCTYPE '%2' is not an account type")
                           .arg(object.Name(), CutValue(master.value(QStringLiteral("ACCTYPE")).toString())));
    const QString special = master.value(QStringLiteral("SPECIALACCTYPE")).toString();
    const QString specialCode = special.trimmed().toUpper();
    if (!specialCode.isEmpty() && !specialTypes.contains(specialCode))
        throw AppError(QStringLiteral("%1: SPECIALACCTYPE '%2' is not a special account type").arg(object.Name(), CutValue(special)));
    master.setValue(QStringLiteral("ACCTYPE"), accType);
    if (!specialCode.isEmpty())
        master.setValue(QStringLiteral("SPECIALACCTYPE"), specialCode);
    object.master().postIfEditing();
}

// A stock item lists each of its units once.
void unitsNamedOnce(StandInBizObject &object)
{
    StandInDataSet *units = object.dataSet(QStringLiteral("cdsUOM"));
    if (!units || !is(object.def().mainTable, "ST_ITEM"))
        return;
    MemTable &rows = units->table();
    const int uom = rows.fieldIndex(QStringLiteral("UOM"));
    if (uom < 0)
        return;
    QSet<QString> seen;
    for (int row = 0; row < rows.recordCount(); ++row) {
        // The store compares units without their trailing blanks.
        QString unit = rows.cell(row, uom).toString();
        while (unit.endsWith(QLatin1Char(' ')))
            unit.chop(1);
        if (unit.isEmpty())
            continue;
        if (seen.contains(unit))
            throw AppError(QStringLiteral("UOM %1 appears twice for item %2")
                               .arg(CutValue(unit), CutValue(object.master().table().value(QStringLiteral("CODE")).toString())));
        seen.insert(unit);
    }
}

} // namespace

namespace SaveRules {

void check(StandInBizObject &object, SaveLookups &lookups)
{
    MemTable &master = object.master().table();
    const BizObjectDef &def = object.def();
    const TableDef &table = object.mainTable();
    const bool depositLine = is(table.name, "AR_DPDTL") || is(table.name, "AP_SIDTL");
    Checker checker(object, lookups);

    if (NumberKeys::ownNumber(def))
        numberMustBeFree(object, checker);
    if (def.isDocument() && table.column(QStringLiteral("DOCDATE")) && !depositLine && blank(master.value(QStringLiteral("DOCDATE"))))
        throw AppError(QStringLiteral("%1: DOCDATE cannot be empty").arg(def.name));

    const QString party = partyTable(object);
    if (!party.isEmpty() && table.column(QStringLiteral("CODE"))) {
        const QVariant partyCode = master.value(QStringLiteral("CODE"));
        // Money received from or paid to someone names who: payments, refunds, credit notes and deposits.
        const bool deposit = is(table.name, "AR_DP") || is(table.name, "AP_SI");
        if (blank(partyCode) && (deposit || object.def().dataSet(QStringLiteral("cdsKnockOff"))))
            throw AppError(QStringLiteral("%1: CODE cannot be empty").arg(def.name));
        if (!blank(partyCode))
            checker.mustExist(QStringLiteral("CODE"), party, QStringLiteral("CODE"), partyCode);
    }
    if (table.column(QStringLiteral("PARENT")) && is(table.name, "GL_ACC")) {
        const QVariant parent = master.value(QStringLiteral("PARENT"));
        if (!blank(parent) && parent.toLongLong() != -1)
            checker.mustExist(QStringLiteral("PARENT"), QStringLiteral("GL_ACC"), QStringLiteral("DOCKEY"), parent);
    }
    if (depositLine) {
        const QVariant deposit = master.value(QStringLiteral("DOCKEY"));
        const QString depositTable = is(table.name, "AR_DPDTL") ? QStringLiteral("AR_DP") : QStringLiteral("AP_SI");
        if (blank(deposit))
            throw AppError(QStringLiteral("%1: DOCKEY of the deposit cannot be empty").arg(def.name));
        checker.mustExist(QStringLiteral("DOCKEY"), depositTable, QStringLiteral("DOCKEY"), deposit);
    }
    knockOffWithinAmount(object);
    unitsNamedOnce(object);
    journalBalances(object);
    accountTypes(object);
    checker.references(object.master());
    for (StandInDataSet *dataSet : object.details()) {
        if (object.dataSet(dataSet->def().parent)->def().isMaster()) {
            checker.references(*dataSet);
        } else {
            MemTable &parentRows = object.dataSet(dataSet->def().parent)->table();
            // A nested set without a single row names nothing below any row.
            const bool empty = dataSet->table().physicalCount() == 0;
            for (int row = 0; row < parentRows.recordCount(); ++row) {
                parentRows.setRecNo(row + 1);
                if (!empty)
                    checker.references(*dataSet);
            }
        }
    }
    checker.values(lookups);
    checker.run();
}

void checkNumber(StandInBizObject &object)
{
    if (!NumberKeys::ownNumber(object.def()))
        return;
    const SaveLookups none;
    Checker checker(object, none);
    numberMustBeFree(object, checker);
    checker.run();
}

} // namespace SaveRules
