/*
 * Sets up the in-memory table that lists the documents and ties the loaded rows to it as detail
 * rows of a master, so the list's current record decides which loaded rows can be seen. Code that
 * has to reach the rows of every document must call unlink first.
 */
#include "DocumentList.h"

#include "MemTable.h"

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

void link(MemTable &cdsData, const QString &indexFields, MemTable &cdsDocNo, const QString &masterFields)
{
    // The link alone picks a document's rows, in load order; ordering all rows first would only
    // cost a sort.
    cdsData.setMasterLink(&cdsDocNo, masterFields, indexFields, true);
}

void unlink(MemTable &cdsData)
{
    cdsData.clearMasterLink();
    // An index still set would keep the rows sorted after the link is gone; an empty name puts
    // load order back.
    if (!cdsData.indexFieldNames().isEmpty())
        cdsData.setIndexFieldNames(QString());
}

} // namespace DocumentList
