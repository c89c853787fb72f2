/*
 * Turns loaded rows into documents by the text of their code and fills the list that shows them.
 * group() works with physical row numbers, so its result does not depend on how the table is
 * sorted or filtered; appendDocument() needs the fields that defineList() has made.
 */
#include "MasterDetailDocuments.h"

#include "MemTable.h"

#include <QMap>

namespace MasterDetailDocuments {

QList<Document> group(const MemTable &rows, int codeColumn, const QList<int> &physicalRows)
{
    // QMap orders by exact comparison of the texts: deterministic, and equal codes meet.
    QMap<QString, QList<int>> byCode;
    for (int row : physicalRows) {
        const QString code = rows.physicalText(row, codeColumn);
        if (!code.trimmed().isEmpty())
            byCode[code] << row;
    }
    QList<Document> documents;
    documents.reserve(byCode.size());
    for (auto it = byCode.cbegin(); it != byCode.cend(); ++it) {
        QList<int> members = it.value();
        // The rows may arrive in view order: rows 4, 0, 2 with codes B, A, B give A {0} and B {2,
        // 4}.
        std::sort(members.begin(), members.end());
        documents.append({it.key(), members});
    }
    return documents;
}

void defineList(MemTable &docNo)
{
    docNo.clear();
    docNo.addField(QStringLiteral("Checked"), FieldType::String, 1);
    docNo.addField(QStringLiteral("Seq"), FieldType::Integer);
    docNo.addField(QStringLiteral("Action"), FieldType::String, 2);
    docNo.addField(QStringLiteral("Status"), FieldType::String, 100);
    docNo.addField(QStringLiteral("Code"), FieldType::String, 100);
    docNo.createDataSet();
    docNo.setIndexFieldNames(QStringLiteral("Seq"));
}

void appendDocument(MemTable &docNo, int seq, const QString &code, bool checked, bool replace)
{
    // The values go in by position, so their order must match defineList(); Status starts as Null.
    docNo.appendRecord({checked ? QStringLiteral("T") : QStringLiteral("F"), seq,
                        replace ? QStringLiteral("RR") : QStringLiteral("IM"), QVariant(), code});
}

} // namespace MasterDetailDocuments
