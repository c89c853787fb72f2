#pragma once

#include "CompanyDatabase.h"
#include "DocumentList.h"
#include "DocumentLookups.h"
#include "DocumentMapping.h"
#include "DocumentRowCheck.h"
#include "DocumentVerifier.h"
#include "ImportTestHost.h"
#include "MemTable.h"

#include <QPair>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup when a QString comparison fails and prints
// readable text. It has to sit in the global namespace, where QString lives, and be inline because
// several sources can include this header.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// A document window's tables without the window: loaded rows with their control columns, both
// mapping lists and the document list, verified against the stand-in's company.
class DocumentCheckFixture : public ::testing::Test
{
protected:
    using Mapping = QList<QPair<QString, QString>>; // target, mapped column

    // Writes into the company database straight away.
    void exec(const QString &statement)
    {
        CompanyDatabase &db = host.server().database();
        CompanyDatabase::Scope scope(db);
        db.run(statement);
        scope.commit();
    }
    static QString code(const QString &prefix = QStringLiteral("DV")) { return ImportTestCompany::uniqueCode(prefix); }
    // A key no other test uses, for documents and lines written straight into the database.
    static int key()
    {
        // One counter serves the whole process. It is incremented before it is returned, so the
        // first key is 7000001.
        static int next = 7000000;
        return ++next;
    }
    // The extra texts are spliced into the SQL as they stand, so each starts with its own comma
    // and quotes its own strings: ", X" with ", 1" gives (CODE, COMPANYNAME, X) VALUES ('...',
    // 'Customer', 1).
    QString customer(const QString &extraColumns = {}, const QString &extraValues = {})
    {
        const QString id = code(QStringLiteral("C"));
        exec(QStringLiteral("INSERT INTO AR_CUSTOMER (CODE, COMPANYNAME%1) VALUES ('%2', 'Customer'%3)")
                 .arg(extraColumns, id, extraValues));
        return id;
    }
    QString supplier()
    {
        const QString id = code(QStringLiteral("S"));
        exec(QStringLiteral("INSERT INTO AP_SUPPLIER (CODE, COMPANYNAME) VALUES ('%1', 'Supplier')").arg(id));
        return id;
    }
    // An item with its base unit.
    QString item(const QString &uom = QStringLiteral("UNIT"), const QString &extraColumns = {}, const QString &extraValues = {})
    {
        const QString id = code(QStringLiteral("I"));
        // Each arg call fills the lowest markers left: the columns take %1, the key %2, then the
        // code and values take %3 and %4 together. The key needs its own call because the
        // several-argument form takes only strings.
        exec(QStringLiteral("INSERT INTO ST_ITEM (DOCKEY, CODE, DESCRIPTION%1) VALUES (%2, '%3', 'Item'%4)")
                 .arg(extraColumns)
                 .arg(key())
                 .arg(id, extraValues));
        exec(QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE, ISBASE) VALUES ('%1', '%2', 1, 1)").arg(id, uom));
        return id;
    }

    void setKind(const QString &bizType)
    {
        // The host and the lookups have to agree on the kind, so both change here together.
        host.bizType = bizType;
        lookups = std::make_unique<DocumentLookups>(host.services(), bizType, host.buildNo);
    }

    static void map(MemTable &list, const Mapping &mapping, const Mapping &defaults = {})
    {
        DocumentMapping::defineList(list);
        // Values go in by position, so this relies on the column order that defineList creates.
        for (const auto &[target, column] : mapping)
            list.appendRecord({QVariant(), target, column, QString()});
        for (const auto &[target, value] : defaults) {
            if (!list.locate(QStringLiteral("TargetField"), target)) {
                list.append();
                list.setValue(QStringLiteral("TargetField"), target);
            }
            list.setValue(QStringLiteral("DefaultValue"), value);
            list.post();
        }
    }

    // The loaded rows: the file's columns, then the control columns, every row ticked.
    void load(const QStringList &columns, const QList<QStringList> &rows)
    {
        cdsData.clear();
        for (const QString &column : columns)
            cdsData.addField(column, FieldType::WideString, 200);
        // Checked has to be the first control column, because the "T" added to each row below
        // lands in the column right after the file's own.
        cdsData.addField(QStringLiteral("Checked"), FieldType::String, 1);
        cdsData.addField(QStringLiteral("Status"), FieldType::Memo);
        cdsData.addField(QStringLiteral("Action"), FieldType::String, 2);
        cdsData.addField(QStringLiteral("_ItemCode"), FieldType::WideString, 30);
        cdsData.addField(QStringLiteral("_UOM"), FieldType::WideString, 10);
        cdsData.addField(QStringLiteral("_CoCode"), FieldType::WideString, 10);
        cdsData.addField(QStringLiteral("_FromDocKey"), FieldType::Integer);
        cdsData.addField(QStringLiteral("_FromDtlKey"), FieldType::Integer);
        cdsData.addField(QStringLiteral("_OSQty"), FieldType::FMTBcd, 4);
        cdsData.createDataSet();
        for (const QStringList &row : rows) {
            QVariantList values;
            // A row shorter than the column list is padded with empty strings, which keeps "T" in
            // place: columns A and B with the row {"1"} give "1", "", "T". Surplus cells are
            // ignored.
            for (int column = 0; column < columns.size(); ++column)
                values << row.value(column);
            values << QStringLiteral("T");
            cdsData.appendRecord(values);
        }
    }

    // Runs the verification; true when it refused a row auto replace did not take.
    bool verify()
    {
        // Only the line mapping and the document list are created on demand; a test prepares
        // cdsTarget itself. A document list that is already active is kept, so a second verify
        // works on the entries of the first.
        if (!cdsTarget2.active())
            map(cdsTarget2, {});
        if (!cdsDocNo.active())
            DocumentList::define(cdsDocNo);
        DocumentVerifier verifier(host.services(), *lookups, {cdsData, cdsTarget, cdsTarget2, cdsDocNo}, switches);
        verifier.VerifyV1();
        return verifier.rowsRefused();
    }

    QString status(int row) { return cdsData.cellText(row, cdsData.fieldIndex(QStringLiteral("Status"))); }
    QString cell(int row, const QString &column) { return cdsData.cellText(row, cdsData.fieldIndex(column)); }
    // Each document as "Seq Checked Action DocNo Code DocKey PMCode" with "|" between.
    QStringList documents()
    {
        QStringList list;
        for (int row = 0; row < cdsDocNo.recordCount(); ++row) {
            QStringList values;
            for (const char *field : {"Seq", "Checked", "Action", "DocNo", "Code", "DocKey", "PMCode"})
                values << cdsDocNo.cellText(row, cdsDocNo.fieldIndex(QLatin1String(field)));
            list << values.join(QLatin1Char('|'));
        }
        return list;
    }
    // The log lines since the mark.
    QStringList logSince(int mark) const { return host.log.mid(mark); }

    // Declared first so that it is destroyed last, after the lookups built from its services.
    ImportTestHost host;
    MemTable cdsData;
    MemTable cdsTarget;
    MemTable cdsTarget2;
    MemTable cdsDocNo;
    DocumentSwitches switches;
    std::unique_ptr<DocumentLookups> lookups;
};
