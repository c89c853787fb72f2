// Posting through the Kestrix stand-in against plain prepared INSERTs with one commit per record,
// on the same embedded company database: 10,000 agents and 1,000 three-line sales invoices.
// Usage: bench_kestrix [agents] [invoices]

#include "CompanyCreator.h"
#include "StandInServer.h"

#include "AppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

void set(KxDataSet &dataSet, const char *field, const QString &text)
{
    dataSet.FindField(QLatin1String(field)).SetAsString(text);
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// Runs both sides in alternating chunks, so that a machine busy with other work weighs on both
// alike. Each side gets (first, count) of its records; returns the two total times.
std::pair<double, double> alternate(int total, const std::function<void(int, int)> &standIn, const std::function<void(int, int)> &direct)
{
    constexpr int chunk = 100;
    double a = 0;
    double b = 0;
    for (int first = 0; first < total; first += chunk) {
        const int count = std::min(chunk, total - first);
        a += timed([&] { standIn(first, count); });
        b += timed([&] { direct(first, count); });
    }
    return {a, b};
}

void exec(QSqlQuery &query)
{
    if (!query.exec())
        throw AppError(query.lastError().text());
}

void report(const char *what, int count, double standIn, double direct)
{
    std::printf("%-28s stand-in %9.1f/s   prepared INSERT %9.1f/s   ratio %.2f\n", what, count / standIn, count / direct, standIn / direct);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int agents = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int invoices = argc > 2 ? std::atoi(argv[2]) : 1000;
    try {
        QTemporaryDir dir;
        DatabaseLocation location;
        location.path = QDir(dir.path()).filePath(QStringLiteral("BENCH.FDB"));
        NewCompany newCompany;
        newCompany.companyName = QStringLiteral("Bench");
        CompanyCreator::create(location, newCompany);

        StandInServer server;
        server.attach(location);

        // The rows the invoices refer to.
        auto customer = server.BizObjects().Find(QStringLiteral("AR_CUSTOMER"));
        customer->New();
        set(customer->DataSets().Find(QStringLiteral("MainDataSet")), "Code", QStringLiteral("300-B001"));
        customer->Save();
        auto item = server.BizObjects().Find(QStringLiteral("ST_ITEM"));
        item->New();
        set(item->DataSets().Find(QStringLiteral("MainDataSet")), "Code", QStringLiteral("BENCH-ITEM"));
        item->Save();

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench-direct"));
        db.setDatabaseName(location.path);
        db.setUserName(location.user);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open())
            throw AppError(db.lastError().text());

        auto agent = server.BizObjects().Find(QStringLiteral("AGENT"));
        KxDataSet &agentMain = agent->DataSets().Find(QStringLiteral("MainDataSet"));
        const auto [agentStandIn, agentDirect] = alternate(
            agents,
            [&](int first, int count) {
                for (int i = first; i < first + count; ++i) {
                    agent->New();
                    set(agentMain, "Code", QStringLiteral("A%1").arg(i));
                    set(agentMain, "Description", QStringLiteral("Agent number %1").arg(i));
                    set(agentMain, "IsActive", QStringLiteral("T"));
                    agent->Save();
                    agent->Close();
                }
            },
            [&](int first, int count) {
                for (int i = first; i < first + count; ++i) {
                    db.transaction();
                    QSqlQuery insert(db);
                    insert.prepare(QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION, ISACTIVE) VALUES (?, ?, ?)"));
                    insert.addBindValue(QStringLiteral("D%1").arg(i));
                    insert.addBindValue(QStringLiteral("Agent number %1").arg(i));
                    insert.addBindValue(QStringLiteral("T"));
                    exec(insert);
                    insert.finish();
                    db.commit();
                }
            });

        auto iv = server.BizObjects().Find(QStringLiteral("SL_IV"));
        KxDataSet &ivMain = iv->DataSets().Find(QStringLiteral("MainDataSet"));
        KxDataSet &lines = iv->DataSets().Find(QStringLiteral("cdsDocDetail"));
        qint64 key = 100000000;
        const auto [invoiceStandIn, invoiceDirect] = alternate(
            invoices,
            [&](int first, int count) {
                for (int i = first; i < first + count; ++i) {
                    iv->New();
                    set(ivMain, "DocNo", QStringLiteral("IV-S%1").arg(i));
                    set(ivMain, "DocDate", QStringLiteral("15/01/2025"));
                    set(ivMain, "Code", QStringLiteral("300-B001"));
                    for (int l = 0; l < 3; ++l) {
                        lines.Append();
                        set(lines, "ItemCode", QStringLiteral("BENCH-ITEM"));
                        set(lines, "Qty", QStringLiteral("2"));
                        set(lines, "UOM", QStringLiteral("UNIT"));
                        set(lines, "UnitPrice", QStringLiteral("10"));
                        set(lines, "Amount", QStringLiteral("20"));
                        lines.Post();
                    }
                    iv->Save();
                    iv->Close();
                }
            },
            [&](int first, int count) {
                for (int i = first; i < first + count; ++i) {
                    db.transaction();
                    const qint64 docKey = ++key;
                    QSqlQuery head(db);
                    head.prepare(QStringLiteral("INSERT INTO SL_IV (DOCKEY, DOCNO, DOCDATE, CODE, DOCAMT, LOCALDOCAMT, CANCELLED) VALUES (?, ?, ?, ?, ?, ?, 'F')"));
                    head.addBindValue(docKey);
                    head.addBindValue(QStringLiteral("IV-D%1").arg(i));
                    head.addBindValue(QDate(2025, 1, 15));
                    head.addBindValue(QStringLiteral("300-B001"));
                    head.addBindValue(60.0);
                    head.addBindValue(60.0);
                    exec(head);
                    QSqlQuery line(db);
                    line.prepare(QStringLiteral("INSERT INTO SL_IVDTL (DTLKEY, DOCKEY, SEQ, ITEMCODE, QTY, UOM, UNITPRICE, AMOUNT, TRANSFERABLE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'T')"));
                    for (int l = 0; l < 3; ++l) {
                        line.bindValue(0, ++key);
                        line.bindValue(1, docKey);
                        line.bindValue(2, l + 1);
                        line.bindValue(3, QStringLiteral("BENCH-ITEM"));
                        line.bindValue(4, 2.0);
                        line.bindValue(5, QStringLiteral("UNIT"));
                        line.bindValue(6, 10.0);
                        line.bindValue(7, 20.0);
                        exec(line);
                    }
                    QSqlQuery mirror(db);
                    mirror.prepare(QStringLiteral("INSERT INTO AR_IV (DOCKEY, DOCNO, DOCDATE, CODE, DOCAMT, OUTSTANDING) VALUES (?, ?, ?, ?, ?, ?)"));
                    mirror.addBindValue(docKey);
                    mirror.addBindValue(QStringLiteral("IV-D%1").arg(i));
                    mirror.addBindValue(QDate(2025, 1, 15));
                    mirror.addBindValue(QStringLiteral("300-B001"));
                    mirror.addBindValue(60.0);
                    mirror.addBindValue(60.0);
                    exec(mirror);
                    head.finish();
                    line.finish();
                    mirror.finish();
                    db.commit();
                }
            });
        db.close();

        report("agents", agents, agentStandIn, agentDirect);
        report("three-line sales invoices", invoices, invoiceStandIn, invoiceDirect);
        std::printf("target: ratio at most 2.00\n");
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
