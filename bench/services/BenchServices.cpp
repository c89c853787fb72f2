// Times the verify cache and local SQL on loaded-file sizes: 20,000 distinct codes verified once
// (each a query) and again (each a cache hit, no query), and an UPDATE, a DELETE and a SELECT
// DISTINCT of local SQL over 100,000 rows x 10 text columns written back into the table.
#include "LocalSql.h"
#include "RecordVerifier.h"

#include "AppError.h"
#include "DataPacket.h"
#include "KxServer.h"
#include "MemTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

// Measures RecordVerifier against an in-memory server that replies with a ready-made packet, then
// LocalSql on a generated table. The verifier reaches the server and the cache through callbacks
// in ServiceContext, and both passes over the codes share that one cache, so their order matters:
// the first fills it for the second. The three SQL statements then run in turn on the same table,
// with the timer restarted just before each, so building the data is not timed.
constexpr int Codes = 20000;
constexpr int Rows = 100000;
constexpr int Fields = 10;

// Answers every statement with one row, at once, so only the services' own cost is timed.
class InstantKestrix : public KxServer, private KxDBManager, private KxBizObjects
{
public:
    // Builds the reply once, so a query costs no packet building. It holds one row whose CODE is
    // X, whichever code was asked for.
    InstantKestrix()
    {
        MemTable row;
        row.addField(QStringLiteral("CODE"), FieldType::String, 30);
        row.createDataSet();
        row.appendRecord({QStringLiteral("X")});
        m_packet = DataPacket::write(row);
    }
    void Login(const QString &, const QString &, const QString &, const QString &) override {}
    bool IsLogin() override { return true; }
    void expectLogin(const KxLogin &) override {}
    KxLogin currentLogin() const override { return {}; }
    int BuildNo() override { return 823; }
    // One object plays the server, its database manager and its business objects; with private
    // bases, outside code gets at the last two through these accessors.
    KxDBManager &DBManager() override { return *this; }
    KxBizObjects &BizObjects() override { return *this; }
    qint64 asked = 0;

private:
    QByteArray Execute(const QString &) override
    {
        ++asked;
        return m_packet;
    }
    std::shared_ptr<KxBizObject> Find(const QString &name) override { throw AppError(name); }
    QByteArray m_packet;
};

void report(const char *what, qint64 count, qint64 ns)
{
    // 20,000 calls in 40 ms print as 500,000 per s; a time of zero prints a rate of 0.
    std::printf("%-40s %10.1f ms  %12.0f per s\n", what, double(ns) / 1e6, ns ? double(count) * 1e9 / double(ns) : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QElapsedTimer timer;

    InstantKestrix kestrix;
    MemTable cache;
    DefineVerifyCache(cache);
    ServiceContext context;
    // The callbacks return references to locals of main that are declared before the verifier and
    // so outlive it.
    context.bizApp = [&]() -> KxServer & { return kestrix; };
    context.verifyCache = [&]() -> MemTable & { return cache; };
    context.isClrData = [] { return 0; };
    RecordVerifier verifier(context);

    timer.start();
    for (int i = 0; i < Codes; ++i)
        verifier.VerifyRecord(QStringLiteral("AR_CUSTOMER"), QStringLiteral("Code"), QString(), QStringLiteral("C%1").arg(i));
    report("VerifyRecord, first time (query)", Codes, timer.nsecsElapsed());
    const qint64 askedFirst = kestrix.asked;
    timer.restart();
    for (int i = 0; i < Codes; ++i)
        verifier.VerifyRecord(QStringLiteral("AR_CUSTOMER"), QStringLiteral("Code"), QString(), QStringLiteral("C%1").arg(i));
    report("VerifyRecord, again (cache hit)", Codes, timer.nsecsElapsed());
    // A second number above 0 means that repeated codes still reached the server.
    std::printf("%-40s %10lld / %lld\n", "queries first pass / second pass", askedFirst, kestrix.asked - askedFirst);

    MemTable rows;
    for (int f = 0; f < Fields; ++f)
        rows.addField(QStringLiteral("COL%1").arg(f), FieldType::WideString, 20);
    rows.createDataSet();
    for (int r = 0; r < Rows; ++r) {
        QVariantList values;
        // Row 143 starts at 1001 % 1000, so its cells are 1, 2, 3 and on to 10. The pattern
        // repeats after 1,000 rows, which leaves at most 1,000 distinct values in COL3.
        for (int f = 0; f < Fields; ++f)
            values << QStringLiteral("%1").arg((r * 7 + f) % 1000);
        rows.appendRecord(values);
    }
    LocalSql sql;
    timer.restart();
    sql.SQLLExecute(rows, QStringLiteral("UPDATE Main SET COL1=-1*COL1"));
    report("SQLLExecute UPDATE, 100,000 rows", Rows, timer.nsecsElapsed());
    timer.restart();
    sql.SQLLExecute(rows, QStringLiteral("DELETE FROM Main WHERE COL2> 500"));
    report("SQLLExecute DELETE, 100,000 rows", Rows, timer.nsecsElapsed());
    timer.restart();
    sql.SQLLOpen(rows, QStringLiteral("SELECT DISTINCT COL3 FROM Main"));
    // The rate counts the rows left by the DELETE, not the original 100,000.
    report("SQLLOpen SELECT DISTINCT", rows.recordCount(), timer.nsecsElapsed());
    std::printf("%-40s %10d rows left, %d distinct\n", "result", rows.recordCount(), sql.FDQryLite().recordCount());
    return 0;
}
