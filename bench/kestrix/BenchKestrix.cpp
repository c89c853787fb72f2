// Posting through the Kestrix stand-in against the floor of the same work done directly: INSERTs
// prepared once for the connection and committed per record (FbDirect), on the same embedded
// company database: 10,000 agents and 1,000 three-line sales invoices.
// Usage: bench_kestrix [agents] [invoices]

#include "BenchCompany.h"
#include "FbDirect.h"

#include "AppError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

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

void report(const char *what, int count, double standIn, double direct)
{
    std::printf("%-28s stand-in %9.1f/s   prepared once %9.1f/s   ratio %.2f\n", what, count / standIn, count / direct, standIn / direct);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int agents = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int invoices = argc > 2 ? std::atoi(argv[2]) : 1000;
    try {
        BenchCompany company;
        const DatabaseLocation &location = company.location;
        StandInServer &server = company.kestrix;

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

        FbDirect direct(location.path, location.user);
        const int agentInsert = direct.prepare(QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION, ISACTIVE) VALUES (?, ?, ?)"));
        const int headInsert = direct.prepare(
            QStringLiteral("INSERT INTO SL_IV (DOCKEY, DOCNO, DOCDATE, CODE, DOCAMT, LOCALDOCAMT, CANCELLED) VALUES (?, ?, ?, ?, ?, ?, 'F')"));
        const int lineInsert = direct.prepare(
            QStringLiteral("INSERT INTO SL_IVDTL (DTLKEY, DOCKEY, SEQ, ITEMCODE, QTY, UOM, UNITPRICE, AMOUNT, TRANSFERABLE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'T')"));
        const int ledgerInsert = direct.prepare(QStringLiteral("INSERT INTO AR_IV (DOCKEY, DOCNO, DOCDATE, CODE, DOCAMT, OUTSTANDING) VALUES (?, ?, ?, ?, ?, ?)"));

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
                    direct.begin();
                    direct.execute(agentInsert, {QStringLiteral("D%1").arg(i), QStringLiteral("Agent number %1").arg(i), QStringLiteral("T")});
                    direct.commit();
                }
            });

        auto iv = server.BizObjects().Find(QStringLiteral("SL_IV"));
        KxDataSet &ivMain = iv->DataSets().Find(QStringLiteral("MainDataSet"));
        KxDataSet &lines = iv->DataSets().Find(QStringLiteral("cdsDocDetail"));
        qint64 key = 1000000000;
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
                    direct.begin();
                    const QString docKey = QString::number(++key);
                    const QString docNo = QStringLiteral("IV-D%1").arg(i);
                    const QString date = QStringLiteral("2025-01-15");
                    direct.execute(headInsert, {docKey, docNo, date, QStringLiteral("300-B001"), QStringLiteral("60"), QStringLiteral("60")});
                    for (int l = 0; l < 3; ++l)
                        direct.execute(lineInsert, {QString::number(++key), docKey, QString::number(l + 1), QStringLiteral("BENCH-ITEM"), QStringLiteral("2"),
                                                    QStringLiteral("UNIT"), QStringLiteral("10"), QStringLiteral("20")});
                    direct.execute(ledgerInsert, {docKey, docNo, date, QStringLiteral("300-B001"), QStringLiteral("60"), QStringLiteral("60")});
                    direct.commit();
                }
            });
        // Both sides must have done the whole work for the figures to mean anything.
        QSqlQuery check(db);
        if (!check.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM AGENT WHERE CODE STARTING WITH 'D'), (SELECT COUNT(*) FROM SL_IVDTL d "
                                       "JOIN SL_IV h ON h.DOCKEY = d.DOCKEY WHERE h.DOCNO STARTING WITH 'IV-D') FROM RDB$DATABASE"))
            || !check.next())
            throw AppError(check.lastError().text());
        if (check.value(0).toInt() != agents || check.value(1).toInt() != 3 * invoices)
            throw AppError(QStringLiteral("The direct side wrote %1 agents and %2 invoice lines").arg(check.value(0).toInt()).arg(check.value(1).toInt()));
        check.finish();
        db.close();

        report("agents", agents, agentStandIn, agentDirect);
        report("three-line sales invoices", invoices, invoiceStandIn, invoiceDirect);
        std::printf("target: ratio at most 1.20\n");
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
