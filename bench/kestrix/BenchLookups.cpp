// Single lookups through the stand-in's Execute against the floor of the same SELECT sent straight
// to the company through one read-only transaction, prepared once with the looked-up code as its
// value (as the stand-in keeps one statement per shape of text), paired in alternating chunks, on
// a company that forces its writes to disk (as made) and on one that does not. Beside it, the
// same texts each prepared anew, as a caller that keeps no statement sends them.
// Usage: bench_kestrix_lookups [lookups]
//        bench_kestrix_lookups --reads-only N   (N lookups through Execute and nothing else, to
//        count what they write: strace -f -c -e trace=pwrite64 with N and with 0)

#include "BenchCompany.h"
#include "FbDirect.h"
#include "Paired.h"

#include "AppError.h"
#include "DataPacket.h"
#include "MemTable.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int agentCount = 1000;

QString code(int i)
{
    return QStringLiteral("L%1").arg(i % agentCount);
}

QString lookup(int i)
{
    return QStringLiteral("SELECT CODE, DESCRIPTION FROM AGENT WHERE CODE = '%1'").arg(code(i));
}

void seed(const DatabaseLocation &location)
{
    FbDirect direct(location.path, location.user);
    const int insert = direct.prepare(QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION, ISACTIVE) VALUES (?, ?, 'T')"));
    direct.begin();
    for (int i = 0; i < agentCount; ++i)
        direct.execute(insert, {QStringLiteral("L%1").arg(i), QStringLiteral("Agent number %1").arg(i)});
    direct.commit();
}

// Every answer must be the one row asked for, or the figures mean nothing.
void expectOneRow(int rows, int i)
{
    if (rows != 1)
        throw AppError(QStringLiteral("Lookup %1 found %2 rows").arg(i).arg(rows));
}

// Against the SELECT prepared once, then against the texts prepared each anew.
std::vector<Paired> measure(int lookups, bool forcedWrites)
{
    BenchCompany company;
    seed(company.location);
    if (!forcedWrites)
        FbDirect::setForcedWrites(company.location.path, false);
    KxDBManager &manager = company.kestrix.DBManager();
    manager.Execute(lookup(0)); // the reader connects, as the floor's connection did
    FbDirect direct(company.location.path, CompanyDatabase::readerUser);
    const int prepared = direct.prepare(QStringLiteral("SELECT CODE, DESCRIPTION FROM AGENT WHERE CODE = ?"));
    direct.beginReadOnly();
    std::vector<QByteArray> packets(static_cast<size_t>(lookups));
    const std::vector<Paired> paired = alternate(
        lookups, 50,
        [&](int first, int count) {
            for (int i = first; i < first + count; ++i)
                packets[size_t(i)] = manager.Execute(lookup(i));
        },
        {[&](int first, int count) {
             for (int i = first; i < first + count; ++i)
                 expectOneRow(direct.rows(prepared, {code(i)}), i);
         },
         [&](int first, int count) {
             for (int i = first; i < first + count; ++i)
                 expectOneRow(direct.select(lookup(i)), i);
         }});
    direct.commit();
    for (int i = 0; i < lookups; ++i) {
        MemTable rows;
        DataPacket::read(rows, packets[size_t(i)]);
        expectOneRow(rows.recordCount(), i);
    }
    return paired;
}

void report(const char *what, int count, const std::vector<Paired> &paired)
{
    const char *floors[] = {"the SELECT prepared once", "  each text prepared anew"};
    for (size_t f = 0; f < paired.size(); ++f) {
        std::printf("%-28s Execute %9.1f/s   %s %9.1f/s   ratio %.2f (median of pairs; totals %.2f)\n", f == 0 ? what : "", count / paired[f].first,
                    floors[f], count / paired[f].second, paired[f].medianRatio, paired[f].first / paired[f].second);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        if (argc > 2 && std::strcmp(argv[1], "--reads-only") == 0) {
            BenchCompany company;
            seed(company.location);
            const int lookups = std::atoi(argv[2]);
            KxDBManager &manager = company.kestrix.DBManager();
            manager.Execute(lookup(0)); // the reader connection opens
            for (int i = 0; i < lookups; ++i)
                manager.Execute(lookup(i));
            std::printf("%d lookups through Execute\n", lookups);
            return 0;
        }
        const int lookups = argc > 1 ? std::atoi(argv[1]) : 1000;
        report("lookups, syncs off", lookups, measure(lookups, false));
        report("lookups, syncs on (as made)", lookups, measure(lookups, true));
        std::printf("target: ratio at most 1.50 against the SELECT prepared once, with syncs off\n");
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
