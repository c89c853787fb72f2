// Verification of 10,000 rows against the Kestrix stand-in on an embedded company database, row
// by row (one statement for each code Kestrix does not hold) and in sets (the codes announced
// ahead, 200 a statement). Two files: 10,000 new agents, and 10,000 rows naming agents Kestrix
// holds. The floor is the least any verification costs: the same set statements sent straight to
// Kestrix, with no cache and no answers. Target: 10,000 rows in sets within 1 s.
// Usage: bench_verify [rows]

#include "RecordVerifier.h"

#include "BenchClock.h"
#include "BenchCompany.h"
#include "CompanyDatabase.h"

#include "AppError.h"
#include "MemTable.h"
#include "SqlText.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>

namespace {

struct Verification
{
    double seconds = 0;
    int found = 0;
};

// One verification of the codes with a fresh verify cache, as a window's loop runs it.
Verification verify(KxServer &kestrix, const QStringList &codes, bool inSets)
{
    MemTable cache;
    DefineVerifyCache(cache);
    ServiceContext context;
    context.bizApp = [&]() -> KxServer & { return kestrix; };
    context.verifyCache = [&]() -> MemTable & { return cache; };
    context.isClrData = [] { return 0; };
    RecordVerifier verifier(context);
    Verification result;
    result.seconds = secondsTaken([&] {
        if (inSets)
            verifier.PrefetchRecords(QStringLiteral("AGENT"), QStringLiteral("Code"), codes);
        for (const QString &code : codes)
            result.found += verifier.VerifyRecord(QStringLiteral("AGENT"), QStringLiteral("Code"), QString(), code) ? 1 : 0;
        verifier.EndPrefetch();
    });
    return result;
}

double floorOf(KxServer &kestrix, const QStringList &codes)
{
    return secondsTaken([&] {
        for (qsizetype first = 0; first < codes.size(); first += 200) {
            QStringList quoted;
            for (const QString &code : codes.mid(first, 200))
                quoted << SqlText::QuotedStr(code);
            kestrix.DBManager().Execute(QStringLiteral("SELECT Code FROM AGENT WHERE Code IN (%1)").arg(quoted.join(QStringLiteral(", "))));
        }
    });
}

void report(const char *file, int rows, const Verification &rowByRow, const Verification &inSets, double floor)
{
    std::printf("%s, %d rows (%d found)\n", file, rows, inSets.found);
    std::printf("  row by row   %8.3f s\n", rowByRow.seconds);
    std::printf("  in sets      %8.3f s   %.1f x faster, target <= 1 s: %s\n", inSets.seconds,
                rowByRow.seconds / inSets.seconds, inSets.seconds <= 1.0 ? "met" : "MISSED");
    std::printf("  floor        %8.3f s   (the set statements alone); in sets = %.2f x the floor\n", floor,
                inSets.seconds / floor);
    if (rowByRow.found != inSets.found)
        std::printf("  ANSWERS DIFFER: %d found row by row\n", rowByRow.found);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    try {
        BenchCompany company;
        StandInServer &kestrix = company.kestrix;

        QStringList held;
        QStringList fresh;
        for (int i = 0; i < rows; ++i) {
            held << QStringLiteral("H%1").arg(i);
            fresh << QStringLiteral("N%1").arg(i);
        }
        {
            CompanyDatabase::Scope scope(kestrix.database());
            for (const QString &code : std::as_const(held))
                kestrix.database().run(QStringLiteral("INSERT INTO AGENT (CODE, DESCRIPTION) VALUES (?, 'Bench')"), {code});
            scope.commit();
        }

        // Each side once before timing, so neither pays for a cold database.
        floorOf(kestrix, fresh.mid(0, 400));
        verify(kestrix, held.mid(0, 400), false);

        const Verification newRowByRow = verify(kestrix, fresh, false);
        const Verification newInSets = verify(kestrix, fresh, true);
        report("new agents", rows, newRowByRow, newInSets, floorOf(kestrix, fresh));

        const Verification heldRowByRow = verify(kestrix, held, false);
        const Verification heldInSets = verify(kestrix, held, true);
        report("agents Kestrix holds", rows, heldRowByRow, heldInSets, floorOf(kestrix, held));
    } catch (const AppError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
