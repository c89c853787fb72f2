#include "DocumentList.h"

#include "MemTable.h"

#include <QScopeGuard>
#include <QSet>

namespace DocumentList {

void define(MemTable &cdsDocNo)
{
    cdsDocNo.clear();
    cdsDocNo.addField(QStringLiteral("Checked"), FieldType::String, 1);
    cdsDocNo.addField(QStringLiteral("Seq"), FieldType::Integer);
    cdsDocNo.addField(QStringLiteral("Action"), FieldType::String, 2);
    cdsDocNo.addField(QStringLiteral("Status"), FieldType::String, 100);
    cdsDocNo.addField(QStringLiteral("DocNo"), FieldType::String, 100);
    cdsDocNo.addField(QStringLiteral("Code"), FieldType::WideString, 10);
    cdsDocNo.addField(QStringLiteral("DocKey"), FieldType::Integer);
    cdsDocNo.addField(QStringLiteral("PMCode"), FieldType::WideString, 10);
    cdsDocNo.createDataSet();
    cdsDocNo.setIndexFieldNames(QStringLiteral("Seq"));
}

int build(MemTable &cdsData, const Grouping &grouping, MemTable &cdsDocNo)
{
    // Without link, order or filter the view is the rows in load order, so view rows are physical.
    unlink(cdsData);
    const bool filtered = cdsData.filtered();
    cdsDocNo.disableControls();
    cdsData.disableControls();
    auto restore = qScopeGuard([&] {
        if (filtered)
            cdsData.setFiltered(true);
        cdsData.enableControls();
        cdsDocNo.enableControls();
    });
    cdsData.setFiltered(false);
    cdsDocNo.emptyDataSet();
    const bool hasCode = grouping.codeColumn != Grouping::NoCode;
    const int coCode = hasCode ? cdsData.fieldIndex(QStringLiteral("_CoCode")) : -1;
    // The unit separator cannot stand in a cell, so number and code never run into each other.
    const QChar separator(0x1f);
    QSet<QString> documents;
    int seq = 0;
    for (int row = 0; row < cdsData.recordCount(); ++row) {
        const QString docNo = cdsData.cellText(row, grouping.docNoColumn);
        QString code;
        if (grouping.codeColumn >= 0)
            code = cdsData.cellText(row, grouping.codeColumn).trimmed();
        else if (grouping.codeColumn == Grouping::TheNumber)
            code = docNo.trimmed();
        if (coCode >= 0)
            cdsData.setCell(row, coCode, code);
        if (docNo.trimmed().isEmpty())
            continue;
        const QString key = docNo.toCaseFolded() + separator + code.toCaseFolded();
        if (documents.contains(key))
            continue;
        documents.insert(key);
        cdsDocNo.appendRecord({QStringLiteral("T"), ++seq, QStringLiteral("IM"), QVariant(), docNo,
                               hasCode ? QVariant(code) : QVariant(), QVariant(), QVariant()});
    }
    return seq;
}

void link(MemTable &cdsData, const QString &indexFields, MemTable &cdsDocNo, const QString &masterFields)
{
    // The link alone picks a document's rows, in load order; ordering all rows first would only
    // cost a sort.
    cdsData.setMasterLink(&cdsDocNo, masterFields, indexFields, true);
}

void unlink(MemTable &cdsData)
{
    cdsData.clearMasterLink();
    if (!cdsData.indexFieldNames().isEmpty())
        cdsData.setIndexFieldNames(QString());
}

} // namespace DocumentList
