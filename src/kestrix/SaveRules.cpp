#include "SaveRules.h"

#include "StandInBizObject.h"

#include "AppError.h"
#include "MemTable.h"

#include <QSet>

namespace {

bool is(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool blank(const QVariant &value)
{
    return !value.isValid() || value.isNull() || value.toString().trimmed().isEmpty();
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

class Checker
{
public:
    explicit Checker(StandInBizObject &object) : m_object(object) {}

    void exists(const QString &field, const QString &table, const QString &column, const QVariant &value)
    {
        const QString key = table + QLatin1Char('.') + column + QLatin1Char('=') + value.toString();
        if (m_known.contains(key))
            return;
        const QVariant found = m_object.db().scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, column), {value});
        if (!found.isValid() || found.isNull())
            throw AppError(QStringLiteral("%1: '%2' does not exist (%3)").arg(field, value.toString(), table));
        m_known.insert(key);
    }

    void itemUnit(const QVariant &item, const QVariant &uom)
    {
        const QString key = QStringLiteral("UOM:") + item.toString() + QLatin1Char('/') + uom.toString();
        if (m_known.contains(key))
            return;
        const QVariant found = m_object.db().scalar(QStringLiteral("SELECT 1 FROM ST_ITEM_UOM WHERE CODE = ? AND UOM = ?"), {item, uom});
        if (!found.isValid() || found.isNull())
            throw AppError(QStringLiteral("UOM: item '%1' has no unit '%2'").arg(item.toString(), uom.toString()));
        m_known.insert(key);
    }

    void references(StandInDataSet &dataSet)
    {
        if (dataSet.def().isVirtual)
            return;
        const TableDef *table = m_object.catalog().table(dataSet.def().table);
        MemTable &rows = dataSet.table();
        const int item = table->columnIndex(QStringLiteral("ITEMCODE"));
        const int uom = table->columnIndex(QStringLiteral("UOM"));
        const bool ownItemTable = is(table->name, "ST_ITEM") || is(dataSet.def().linkDetail, "ITEMCODE");
        for (int row = 0; row < rows.recordCount(); ++row) {
            for (size_t c = 0; c < table->columns.size(); ++c) {
                const ColumnDef &column = table->columns[c];
                if (column.name.compare(dataSet.def().linkDetail, Qt::CaseInsensitive) == 0)
                    continue;
                const ReferenceDef *ref = m_object.catalog().reference(table->name, column.name);
                if (!ref || ref->table.compare(table->name, Qt::CaseInsensitive) == 0)
                    continue;
                const QVariant value = rows.cell(row, int(c));
                if (!blank(value))
                    exists(column.name, ref->table, ref->column, value);
            }
            if (item >= 0 && uom >= 0 && !ownItemTable) {
                const QVariant itemValue = rows.cell(row, item);
                const QVariant uomValue = rows.cell(row, uom);
                if (!blank(itemValue) && !blank(uomValue))
                    itemUnit(itemValue, uomValue);
            }
        }
    }

private:
    StandInBizObject &m_object;
    QSet<QString> m_known;
};

} // namespace

namespace SaveRules {

void check(StandInBizObject &object)
{
    MemTable &master = object.master().table();
    const BizObjectDef &def = object.def();
    const TableDef &table = object.mainTable();
    const bool depositLine = is(table.name, "AR_DPDTL") || is(table.name, "AP_SIDTL");
    const QString codeColumn = def.codeColumn;
    const QVariant code = master.value(codeColumn);

    if (!depositLine && !is(table.name, "GL_STOCK")) {
        if (blank(code))
            throw AppError(QStringLiteral("%1: %2 cannot be empty").arg(def.name, codeColumn));
        QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(def.mainTable, codeColumn);
        QVariantList values = {code};
        if (!def.filter.column.isEmpty()) {
            sql += QStringLiteral(" AND %1 = ?").arg(def.filter.column);
            values << def.filter.value;
        }
        if (!object.isNew() && def.keyColumn.compare(codeColumn, Qt::CaseInsensitive) != 0) {
            sql += QStringLiteral(" AND %1 <> ?").arg(def.keyColumn);
            values << object.recordKey();
        }
        const bool changedCode = !object.isNew() && def.keyColumn.compare(codeColumn, Qt::CaseInsensitive) == 0
                                 && object.recordKey().toString() != code.toString();
        if (object.isNew() || changedCode || def.keyColumn.compare(codeColumn, Qt::CaseInsensitive) != 0) {
            const QVariant found = object.db().scalar(sql, values);
            if (found.isValid() && !found.isNull())
                throw AppError(QStringLiteral("%1: %2 '%3' already exists").arg(def.name, codeColumn, code.toString()));
        }
    }
    if (def.isDocument() && table.column(QStringLiteral("DOCDATE")) && !depositLine && blank(master.value(QStringLiteral("DOCDATE"))))
        throw AppError(QStringLiteral("%1: DOCDATE cannot be empty").arg(def.name));

    Checker checker(object);
    const QString party = partyTable(object);
    if (!party.isEmpty() && table.column(QStringLiteral("CODE"))) {
        const QVariant partyCode = master.value(QStringLiteral("CODE"));
        if (blank(partyCode) && object.def().dataSet(QStringLiteral("cdsKnockOff")))
            throw AppError(QStringLiteral("%1: CODE cannot be empty").arg(def.name));
        if (!blank(partyCode))
            checker.exists(QStringLiteral("CODE"), party, QStringLiteral("CODE"), partyCode);
    }
    if (table.column(QStringLiteral("PARENT")) && is(table.name, "GL_ACC")) {
        const QVariant parent = master.value(QStringLiteral("PARENT"));
        if (!blank(parent) && parent.toLongLong() != -1)
            checker.exists(QStringLiteral("PARENT"), QStringLiteral("GL_ACC"), QStringLiteral("DOCKEY"), parent);
    }
    if (depositLine) {
        const QVariant deposit = master.value(QStringLiteral("DOCKEY"));
        const QString depositTable = is(table.name, "AR_DPDTL") ? QStringLiteral("AR_DP") : QStringLiteral("AP_SI");
        if (blank(deposit))
            throw AppError(QStringLiteral("%1: DOCKEY of the deposit cannot be empty").arg(def.name));
        checker.exists(QStringLiteral("DOCKEY"), depositTable, QStringLiteral("DOCKEY"), deposit);
    }
    checker.references(object.master());
    for (StandInDataSet *dataSet : object.details()) {
        if (object.dataSet(dataSet->def().parent)->def().isMaster()) {
            checker.references(*dataSet);
        } else {
            MemTable &parentRows = object.dataSet(dataSet->def().parent)->table();
            for (int row = 0; row < parentRows.recordCount(); ++row) {
                parentRows.setRecNo(row + 1);
                checker.references(*dataSet);
            }
        }
    }
}

} // namespace SaveRules
