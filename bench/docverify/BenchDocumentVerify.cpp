// Verification of a sales invoice file of 10,000 lines in 1,000 documents (200 customers, 500
// items with their unit, an account, project, tax and location on every line) against the Kestrix
// stand-in on an embedded company database. The floor is the same lookups sent as bare queries,
// once per distinct customer, item and unit, document number (the duplicate test and the key of an
// existing document) and line code: what any verification must ask at least. Target: the whole
// verification within 2 x the floor.
// Usage: bench_document_verify [documents] [lines per document]

#include "DocumentList.h"
#include "DocumentLookups.h"
#include "DocumentMapping.h"
#include "DocumentVerifier.h"
#include "ImportServices.h"
#include "RecordVerifier.h"

#include "BenchClock.h"
#include "BenchCompany.h"
#include "CompanyDatabase.h"

#include "AppError.h"
#include "MemTable.h"
#include "SqlText.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdio>
#include <functional>

namespace {

const int kCustomers = 200;
const int kItems = 500;

struct Invoices
{
    QList<QStringList> rows; // DOCNO, CUSTOMER, ACCOUNT, PROJECT, TAX, ITEM, UOM, LOCATION
};

Invoices invoices(int documents, int lines)
{
    Invoices file;
    for (int document = 0; document < documents; ++document) {
        const QString customer = QStringLiteral("C%1").arg(document % kCustomers);
        for (int line = 0; line < lines; ++line)
            file.rows << QStringList {QStringLiteral("IV-%1").arg(document), customer, QStringLiteral("500-000"),
                                      QStringLiteral("----"), QStringLiteral("SR"),
                                      QStringLiteral("I%1").arg((document * lines + line) % kItems), QStringLiteral("PCS"),
                                      QStringLiteral("----")};
    }
    return file;
}

double verification(KxServer &kestrix, const Invoices &file, int &refused)
{
    MemTable cache;
    DefineVerifyCache(cache);
    ServiceContext context;
    context.bizApp = [&]() -> KxServer & { return kestrix; };
    context.verifyCache = [&]() -> MemTable & { return cache; };
    context.isClrData = [] { return 0; };
    ImportServices services(context);

    const QStringList columns {QStringLiteral("DOCNO"), QStringLiteral("CUSTOMER"), QStringLiteral("ACCOUNT"),
                               QStringLiteral("PROJECT"), QStringLiteral("TAX"), QStringLiteral("ITEM"),
                               QStringLiteral("UOM"), QStringLiteral("LOCATION")};
    MemTable cdsData;
    for (const QString &column : columns)
        cdsData.addField(column, FieldType::WideString, 30);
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
    for (const QStringList &row : file.rows) {
        QVariantList values;
        for (const QString &value : row)
            values << value;
        values << QStringLiteral("T");
        cdsData.appendRecord(values);
    }
    MemTable cdsTarget;
    MemTable cdsTarget2;
    MemTable cdsDocNo;
    DocumentMapping::defineList(cdsTarget);
    cdsTarget.appendRecord({QVariant(), QStringLiteral("DocNo"), QStringLiteral("DOCNO"), QString()});
    cdsTarget.appendRecord({QVariant(), QStringLiteral("Code"), QStringLiteral("CUSTOMER"), QString()});
    DocumentMapping::defineList(cdsTarget2);
    for (const char *target : {"Account", "Project", "Tax", "ItemCode", "UOM", "Location"}) {
        const QString column = QString::fromLatin1(target).toUpper() == QLatin1String("ITEMCODE") ? QStringLiteral("ITEM")
                                                                                                 : QString::fromLatin1(target).toUpper();
        cdsTarget2.appendRecord({QVariant(), QString::fromLatin1(target), column, QString()});
    }
    DocumentList::define(cdsDocNo);
    DocumentLookups lookups(services, QStringLiteral("SL_IV"), 823);
    DocumentVerifier verifier(services, lookups, {cdsData, cdsTarget, cdsTarget2, cdsDocNo}, DocumentSwitches {});
    const double elapsed = secondsTaken([&] { verifier.VerifyV1(); });
    refused = 0;
    for (int row = 0; row < cdsData.recordCount(); ++row)
        refused += cdsData.cellText(row, cdsData.fieldIndex(QStringLiteral("Status"))) == QLatin1String("Ok") ? 0 : 1;
    return elapsed;
}

// The distinct lookups as bare statements.
double floorOf(KxServer &kestrix, const Invoices &file, int &statements)
{
    QSet<QString> seen;
    QStringList queries;
    const auto ask = [&](const QString &statement) {
        if (!seen.contains(statement)) {
            seen.insert(statement);
            queries << statement;
        }
    };
    using SqlText::QuotedStr;
    for (const QStringList &row : file.rows) {
        ask(QStringLiteral("SELECT Code FROM AR_CUSTOMER WHERE Code=") + QuotedStr(row[1]));
        ask(QStringLiteral("SELECT DocNo FROM AR_IV WHERE DocNo=") + QuotedStr(row[0]));
        ask(QStringLiteral("SELECT Dockey FROM SL_IV WHERE DocNo=") + QuotedStr(row[0]));
        ask(QStringLiteral("SELECT Code FROM GL_ACC WHERE Code=") + QuotedStr(row[2]));
        ask(QStringLiteral("SELECT Code FROM PROJECT WHERE Code=") + QuotedStr(row[3]));
        ask(QStringLiteral("SELECT Code FROM TAX WHERE Code=") + QuotedStr(row[4]));
        ask(QStringLiteral("SELECT Code, UOM FROM ST_ITEM_UOM WHERE CODE = ") + QuotedStr(row[5]) + QStringLiteral(" AND UOM=")
            + QuotedStr(row[6]));
        ask(QStringLiteral("SELECT Code FROM ST_LOCATION WHERE Code=") + QuotedStr(row[7]));
    }
    statements = queries.size();
    return secondsTaken([&] {
        for (const QString &statement : std::as_const(queries))
            kestrix.DBManager().Execute(statement);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int documents = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 10;
    try {
        BenchCompany company;
        StandInServer &kestrix = company.kestrix;
        {
            CompanyDatabase &db = kestrix.database();
            CompanyDatabase::Scope scope(db);
            for (int i = 0; i < kCustomers; ++i)
                db.run(QStringLiteral("INSERT INTO AR_CUSTOMER (CODE, COMPANYNAME) VALUES (?, 'Bench')"), {QStringLiteral("C%1").arg(i)});
            for (int i = 0; i < kItems; ++i) {
                db.run(QStringLiteral("INSERT INTO ST_ITEM (DOCKEY, CODE, DESCRIPTION) VALUES (?, ?, 'Bench')"),
                       {900000 + i, QStringLiteral("I%1").arg(i)});
                db.run(QStringLiteral("INSERT INTO ST_ITEM_UOM (CODE, UOM, RATE, ISBASE) VALUES (?, 'PCS', 1, 1)"),
                       {QStringLiteral("I%1").arg(i)});
            }
            scope.commit();
        }
        const Invoices file = invoices(documents, lines);
        int statements = 0;
        int refused = 0;
        // Each side once on a small file first, so neither pays for a cold database.
        floorOf(kestrix, invoices(20, 2), statements);
        verification(kestrix, invoices(20, 2), refused);

        const double floor = floorOf(kestrix, file, statements);
        const double verified = verification(kestrix, file, refused);
        std::printf("sales invoices: %d lines in %d documents, %d customers, %d items (%d lines refused)\n",
                    int(file.rows.size()), documents, kCustomers, kItems, refused);
        std::printf("  floor        %8.3f s   (%d distinct lookups as bare queries)\n", floor, statements);
        std::printf("  verification %8.3f s   = %.2f x the floor, target <= 2 x: %s\n", verified, verified / floor,
                    verified <= 2 * floor ? "met" : "MISSED");
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
