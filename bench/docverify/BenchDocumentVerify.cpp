// Verification of a sales invoice file of 10,000 lines in 1,000 documents (200 customers, 500
// items with their unit, an account, project, tax and location on every line) against the Kestrix
// stand-in on an embedded company database. The floor is the least any verification asks: each
// kind of lookup's distinct values in sets of 200 (customers, document numbers for the duplicate
// test and for the key of an existing document, item and unit pairs, postable accounts, projects,
// taxes, locations), sent as bare statements. Floor and verification alternate, and the medians
// are compared. Targets: at most 25 statements and within 2 x the floor; 10 times the lines take
// about 10 times as long.
// The program runs once as started and, when eatmydata is installed, once more under it, so both
// figures show: with the database's synchronous writes, and without them.
// Usage: bench_document_verify [documents] [lines per document] [pairs]

#include "DocumentList.h"
#include "DocumentLookups.h"
#include "DocumentMapping.h"
#include "DocumentVerifier.h"
#include "ImportServices.h"
#include "RecordVerifier.h"

#include "BenchClock.h"
#include "BenchCompany.h"
#include "CompanyDatabase.h"
#include "CountingServer.h"

#include "AppError.h"
#include "MemTable.h"
#include "SqlText.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

namespace {

// One generated Invoices list feeds both sides. floorStatements turns it into bare SELECTs that
// floorOf executes, while verification loads it into a MemTable and runs a DocumentVerifier over
// it through a CountingServer. measure pairs the two and returns medians together with the last
// Run. main has to insert and commit the customers, items and units before the first measure,
// because the generated rows name those codes. The sizes of the master data are shared by main and
// invoices, so the codes match on both sides.
const int kCustomers = 200;
const int kItems = 500;
const int kSet = 200;

struct Invoices
{
    // The order of the cells is a contract: verification names its columns in this order, and
    // floorStatements picks them by index, 0 for DOCNO up to 7 for LOCATION.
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

struct Run
{
    // Time of VerifyV1 alone; filling the tables is left out.
    double seconds = 0;
    int statements = 0;
    int refused = 0;
};

// Cache, services and tables are built anew on each call, so no verification profits from answers
// an earlier one cached here.
Run verification(KxServer &kestrix, const Invoices &file)
{
    CountingServer counting(kestrix);
    MemTable cache;
    DefineVerifyCache(cache);
    ServiceContext context;
    // Services reach the server through this callback, so what they send passes the counter. The
    // lambdas hold references to locals, which outlive services because they are declared before
    // it.
    context.bizApp = [&]() -> KxServer & { return counting; };
    context.verifyCache = [&]() -> MemTable & { return cache; };
    context.isClrData = [] { return 0; };
    ImportServices services(context);

    const QStringList columns {QStringLiteral("DOCNO"), QStringLiteral("CUSTOMER"), QStringLiteral("ACCOUNT"),
                               QStringLiteral("PROJECT"), QStringLiteral("TAX"), QStringLiteral("ITEM"),
                               QStringLiteral("UOM"), QStringLiteral("LOCATION")};
    MemTable cdsData;
    for (const QString &column : columns)
        cdsData.addField(column, FieldType::WideString, 30);
    // Checked must come straight after the eight file columns: records are filled by position, and
    // the ninth value appended below is its "T".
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
    // Each record pairs a target field, second value, with the file column that feeds it, third
    // value. Header fields go into cdsTarget and line fields into cdsTarget2.
    cdsTarget.appendRecord({QVariant(), QStringLiteral("DocNo"), QStringLiteral("DOCNO"), QString()});
    cdsTarget.appendRecord({QVariant(), QStringLiteral("Code"), QStringLiteral("CUSTOMER"), QString()});
    DocumentMapping::defineList(cdsTarget2);
    for (const char *target : {"Account", "Project", "Tax", "ItemCode", "UOM", "Location"}) {
        // The column name is the target in capitals, Account giving ACCOUNT, except that ItemCode
        // is fed by ITEM.
        const QString column = QString::fromLatin1(target).toUpper() == QLatin1String("ITEMCODE") ? QStringLiteral("ITEM")
                                                                                                 : QString::fromLatin1(target).toUpper();
        cdsTarget2.appendRecord({QVariant(), QString::fromLatin1(target), column, QString()});
    }
    DocumentList::define(cdsDocNo);
    DocumentLookups lookups(services, QStringLiteral("SL_IV"), 823);
    DocumentVerifier verifier(services, lookups, {cdsData, cdsTarget, cdsTarget2, cdsDocNo}, DocumentSwitches {});
    Run run;
    run.seconds = secondsTaken([&] { verifier.VerifyV1(); });
    run.statements = int(counting.statements.size());
    // Any Status other than exactly "Ok" counts as refused, an empty one included, so rows the
    // verification never reached would show up here too.
    for (int row = 0; row < cdsData.recordCount(); ++row)
        run.refused += cdsData.cellText(row, cdsData.fieldIndex(QStringLiteral("Status"))) == QLatin1String("Ok") ? 0 : 1;
    return run;
}

// Each kind of lookup's distinct values, 200 a statement.
QStringList floorStatements(const Invoices &file)
{
    // The set answers whether a value was seen, and the list keeps first-seen order, so the same
    // file gives the same statements each time.
    const auto column = [&](int index) {
        QStringList values;
        QSet<QString> seen;
        for (const QStringList &row : file.rows) {
            if (!seen.contains(row[index])) {
                seen.insert(row[index]);
                values << row[index];
            }
        }
        return values;
    };
    QStringList statements;
    // head has to end in WHERE or AND, as the key follows it directly. 500 items make three
    // statements of 200, 200 and 100 values, since mid stops at the end of the list. An empty list
    // makes none, which avoids an invalid IN ().
    const auto sets = [&](const QString &head, const QString &key, const QStringList &values) {
        for (qsizetype first = 0; first < values.size(); first += kSet) {
            QStringList literals;
            for (const QString &value : values.mid(first, kSet))
                literals << SqlText::QuotedStr(value);
            statements << head + key + QStringLiteral(" IN (") + literals.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
    };
    // Kept because two lookups use it, which saves a second pass over all rows. At the default
    // size the lookups below add up to 1 + 5 + 5 + 1 + 1 + 1 + 3 + 1 = 18 statements.
    const QStringList numbers = column(0);
    sets(QStringLiteral("SELECT Code FROM AR_CUSTOMER WHERE "), QStringLiteral("Code"), column(1));
    sets(QStringLiteral("SELECT DocNo FROM AR_IV WHERE "), QStringLiteral("DocNo"), numbers);
    sets(QStringLiteral("SELECT Dockey, DocNo FROM SL_IV WHERE "), QStringLiteral("DocNo"), numbers);
    // The outer join finds child accounts, and B.Dockey IS NULL keeps the accounts that have none.
    // The head already has its WHERE, so it ends in AND.
    sets(QStringLiteral("SELECT A.Code FROM GL_ACC A  LEFT OUTER JOIN GL_ACC B ON (A.Dockey=B.Parent) WHERE A.Parent<>-1 "
                        "AND B.Dockey IS NULL AND A.SpecialAccType NOT IN('DC', 'CC', 'DR', 'CR', 'BS', 'OS', 'CS') AND "),
         QStringLiteral("A.CODE"), column(2));
    sets(QStringLiteral("SELECT Code FROM PROJECT WHERE "), QStringLiteral("Code"), column(3));
    sets(QStringLiteral("SELECT Code FROM TAX WHERE "), QStringLiteral("Code"), column(4));
    // The unit is returned with the item instead of being filtered on, so the sets are made of
    // item codes alone and column 6 needs no list.
    sets(QStringLiteral("SELECT Code, UOM FROM ST_ITEM_UOM WHERE "), QStringLiteral("CODE"), column(5));
    sets(QStringLiteral("SELECT Code FROM ST_Location WHERE "), QStringLiteral("Code"), column(7));
    return statements;
}

// Goes straight to the server and not through a CountingServer, so the floor's statement count is
// taken from the size of the list.
double floorOf(KxServer &kestrix, const QStringList &statements)
{
    return secondsTaken([&] {
        for (const QString &statement : statements)
            kestrix.DBManager().Execute(statement);
    });
}

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value: five give
// the third, four give the mean of the second and third.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Pairs
{
    double floor = 0;
    double verified = 0;
    // Median of the ratios of each pair, not the ratio of the two medians. Floors 1, 2, 4 with
    // verifications 2, 2, 12 give ratios 2, 1, 3 and so 2, where the medians alone would give 1.
    double ratio = 0;
    // Statements and refused lines are reported from the final pair, not as medians.
    Run last;
    int floorStatements = 0;
};

// Floor and verification in turns, the first of a pair alternating.
Pairs measure(KxServer &kestrix, const Invoices &file, int pairs)
{
    const QStringList statements = floorStatements(file);
    QList<double> floors, verified, ratios;
    Pairs result;
    for (int pair = 0; pair < pairs; ++pair) {
        double floor = 0;
        // With five pairs the floor leads in pairs 0, 2 and 4 and follows in 1 and 3, so a
        // database warmed by the first side does not favour the same side each time.
        if (pair % 2 == 0)
            floor = floorOf(kestrix, statements);
        result.last = verification(kestrix, file);
        if (pair % 2 == 1)
            floor = floorOf(kestrix, statements);
        floors << floor;
        verified << result.last.seconds;
        ratios << result.last.seconds / floor;
    }
    result.floor = median(floors);
    result.verified = median(verified);
    result.ratio = median(ratios);
    result.floorStatements = int(statements.size());
    return result;
}

const char *verdict(bool met)
{
    return met ? "met" : "MISSED";
}

// Runs the same benchmark once more under eatmydata, when this run is not and it is installed.
void againWithoutSyncs(int argc, char **argv)
{
    // Ends the recursion: the child started below has the library in LD_PRELOAD and returns here.
    if (qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("eatmydata")))
        return;
    const QString eatmydata = QStandardPaths::findExecutable(QStringLiteral("eatmydata"));
    if (eatmydata.isEmpty()) {
        std::printf("syncs off: eatmydata is not installed (apt-get install -y eatmydata)\n");
        return;
    }
    QStringList arguments {QCoreApplication::applicationFilePath()};
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The child writes to the same output, so buffered text has to leave first or it could appear
    // after the child's figures.
    std::fflush(stdout);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(eatmydata, arguments);
    // -1 waits without a time limit; the default of 30 seconds could cut off a long benchmark.
    process.waitForFinished(-1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int documents = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int lines = argc > 2 ? std::atoi(argv[2]) : 10;
    const int pairs = argc > 3 ? std::atoi(argv[3]) : 5;
    const bool syncsOff = qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("eatmydata"));
    try {
        // Lives inside the try block, so it is destroyed before the second run starts. An AppError
        // returns 1 and skips that run.
        BenchCompany company;
        StandInServer &kestrix = company.kestrix;
        {
            CompanyDatabase &db = kestrix.database();
            CompanyDatabase::Scope scope(db);
            // These codes and the PCS unit have to match what invoices generates, C0 to C199 and
            // I0 to I499; otherwise lines would be refused and the timing would cover a different
            // case.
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
        // Each side once on a small file first, so neither pays for a cold database.
        measure(kestrix, invoices(20, 2), 1);

        std::printf("syncs %s\n", syncsOff ? "off (eatmydata)" : "on (plain)");
        const Invoices file = invoices(documents, lines);
        const Pairs base = measure(kestrix, file, pairs);
        std::printf("sales invoices: %d lines in %d documents, %d customers, %d items (%d lines refused), %d pairs\n",
                    int(file.rows.size()), documents, kCustomers, kItems, base.last.refused, pairs);
        std::printf("  floor        %8.3f s   (%d set statements)\n", base.floor, base.floorStatements);
        std::printf("  verification %8.3f s   (%d statements, target <= 25: %s)\n", base.verified, base.last.statements,
                    verdict(base.last.statements <= 25));
        // The verdict uses the unrounded ratio, so 2.004 prints as 2.00 and is still MISSED.
        std::printf("  median ratio %8.2f x the floor, target <= 2 x: %s\n", base.ratio, verdict(base.ratio <= 2));

        // Only the documents grow, so there are ten times as many document numbers while customers
        // and items stay the same. At the default size each of the floor's two document lookups
        // goes from 5 to 50 statements.
        const Invoices tenfold = invoices(documents * 10, lines);
        // Half the pairs keep the long run short: 5 becomes 2, and 1 would become 0 but is raised
        // to 1.
        const Pairs large = measure(kestrix, tenfold, std::max(1, pairs / 2));
        const double growth = large.verified / base.verified;
        std::printf("  %d lines: %.3f s, %d statements, %.2f x the floor; %.1f x the time of %d lines (linear: 10)\n",
                    int(tenfold.rows.size()), large.verified, large.last.statements, large.ratio, growth, int(file.rows.size()));
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    againWithoutSyncs(argc, argv);
    return 0;
}
