// Starts the built program with -Auto on the offscreen platform over a pending folder and times
// the whole run, against posting the same rows bare (New, fields, Save) through the stand-in in
// this process, and against that posting with the reads the run's verification sends (whether
// each code exists, in sets) sent bare before it. Then 200 one-row files against one 200-row file, and the cost each file adds.
// "wall" is the whole process (start-up, the login and the closing 5 s pause included); "run" is the
// run's own busy operation as its log reports it.
//
// The figures are paired: a run and its floor are timed one after the other, in turn first, and
// the medians of the pairs are printed. The company opens its database with synchronous writes,
// whose cost hides the program's own, so every figure is taken twice: with the syncs off (the
// benchmark started again under eatmydata) and plain.
//   bench_autorun [ROWS] [PAIRS] [PROGRAM]   (10,000 rows, 3 pairs, the program built beside it)
//   bench_autorun --one ROWS PAIRS PROGRAM   one set of figures, with the syncs as they are
// KX_BENCH_WRAP, when set, is a command (words split at blanks) each run of the program is started
// under, e.g. "valgrind --tool=callgrind --toggle-collect=TfmImportWindow::AutoPost*" or "strace -c -f".

#include "AutoPostList.h"
#include "ImportTestHost.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "SampleFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A program tree of its own (bin/, Common/ProjOptions, Others/AGENT.xml, Pending/, Done/) whose
// option file holds the company's login and the auto post list with agents ticked.
class Installation
{
public:
    Installation(const QString &program, const QString &companyFolder)
    {
        QDir root(m_dir.path());
        for (const char *folder : {"bin", "Common", "Others", "Pending", "Done", "docs", "sessions"})
            root.mkpath(QString::fromLatin1(folder));
        const QString own = QUuid::createUuid().toString(QUuid::Id128).left(8);
        m_program = root.filePath(QStringLiteral("bin/kestrix-import-bench-") + own);
        QFile::copy(program, m_program);
        QFile::setPermissions(m_program, QFile::permissions(m_program) | QFileDevice::ExeOwner);
        QFile::copy(QStringLiteral(KX_FIXTURES "/app/Common/ProjOptions"), optionPath());
        QFile::setPermissions(optionPath(), QFile::ReadOwner | QFile::WriteOwner);
        QFile::copy(QStringLiteral(KX_DEMO_TEMPLATES "/AGENT.xml"), root.filePath(QStringLiteral("Others/AGENT.xml")));

        set(QStringLiteral("LastDCF"), QDir(companyFolder).filePath(QStringLiteral("Test.DCF")));
        set(QStringLiteral("LastDB"), QStringLiteral("TEST.FDB"));
        set(QStringLiteral("UserName"), QStringLiteral("ADMIN"));
        set(QStringLiteral("Password"), ScrambleOptionText(QStringLiteral("secret")));
        set(QStringLiteral("PendingFolder"), pending());
        set(QStringLiteral("DoneFolder"), root.filePath(QStringLiteral("Done")));
        set(QStringLiteral("InclSubFolder"), QStringLiteral("F"));
        AutoPostList::resetTicked(optionPath(), {QStringLiteral("Maintain Agent")});

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("docs")));
        m_env.insert(QStringLiteral("KX_KESTRIX_SESSIONS"), root.filePath(QStringLiteral("sessions")));
        m_env.insert(QStringLiteral("KX_KESTRIX_PROCESS"), QStringLiteral("kx-bench-") + own);
    }

    QString optionPath() const { return m_dir.filePath(QStringLiteral("Common/ProjOptions")); }
    QString pending() const { return m_dir.filePath(QStringLiteral("Pending")); }
    void set(const QString &key, const QString &value) { WriteOption(optionPath(), key, value, QStringLiteral("Memo")); }

    struct Result
    {
        int exitCode = -1;
        qint64 wallMs = 0;
        qint64 runMs = 0; // the run's own elapsed line: start-up and the closing pause left out
    };

    Result run()
    {
        Result result;
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        QStringList command = qEnvironmentVariable("KX_BENCH_WRAP").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        command << m_program << QStringLiteral("-Auto");
        process.start(command.takeFirst(), command);
        if (process.waitForStarted(10000) && process.waitForFinished(-1))
            result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.wallMs = timer.elapsed();
        result.runMs = longestElapsed(ReadOption(optionPath(), QStringLiteral("PostLog")));
        return result;
    }

private:
    // The run is the longest busy operation of the log: " [Elapsed Time: hh:mm:ss:zzz]".
    static qint64 longestElapsed(const QString &log)
    {
        static const QRegularExpression elapsed(QStringLiteral("Elapsed Time: (\\d+):(\\d+):(\\d+):(\\d+)"));
        qint64 longest = 0;
        for (auto it = elapsed.globalMatch(log); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qint64 ms = ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 + m.captured(3).toLongLong()) * 1000
                + m.captured(4).toLongLong();
            longest = qMax(longest, ms);
        }
        return longest;
    }

    QTemporaryDir m_dir;
    QString m_program;
    QProcessEnvironment m_env;
};

SampleFiles::Rows agentRows(const QString &prefix, int from, int count)
{
    SampleFiles::Rows rows;
    for (int i = from; i < from + count; ++i)
        rows << QStringList {prefix + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("Agent number %1").arg(i)};
    return rows;
}

const QStringList kHeader = {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")};

// What the run's verification asks Kestrix before it posts: whether each code exists, 200 codes a
// statement ("WHERE CODE IN (...)"), as the verification of a file sends them.
qint64 readBare(KxServer &server, const QString &prefix, int rows)
{
    QElapsedTimer timer;
    timer.start();
    QStringList quoted;
    const auto send = [&] {
        server.DBManager().Execute(QStringLiteral("SELECT CODE FROM AGENT WHERE CODE IN (%1)").arg(quoted.join(QStringLiteral(", "))));
        quoted.clear();
    };
    for (const QStringList &row : agentRows(prefix, 0, rows)) {
        quoted << QLatin1Char('\'') + row.at(0) + QLatin1Char('\'');
        if (quoted.size() == 200)
            send();
    }
    if (!quoted.isEmpty())
        send();
    return timer.elapsed();
}

// New, fields, Save, Close for every row: the bare posting rate of the stand-in.
qint64 postBare(KxServer &server, const QString &prefix, int rows)
{
    QElapsedTimer timer;
    timer.start();
    auto biz = server.BizObjects().Find(QStringLiteral("AGENT"));
    KxDataSet &main = biz->DataSets().Find(QStringLiteral("MainDataSet"));
    for (const QStringList &row : agentRows(prefix, 0, rows)) {
        biz->New();
        main.FindField(QStringLiteral("CODE")).SetAsString(row.at(0));
        main.FindField(QStringLiteral("DESCRIPTION")).SetAsString(row.at(1));
        main.FindField(QStringLiteral("ISACTIVE")).SetAsString(QStringLiteral("T"));
        biz->Save();
        biz->Close();
    }
    return timer.elapsed();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Codes are at most 10 long: two of the benchmark's own, a letter per kind, a digit per pair and six.
QString codePrefix(const QString &run, char kind, int pair)
{
    return run + QLatin1Char(kind) + QString::number(pair % 10);
}

struct Figures
{
    std::vector<double> floor, wall, run, ratio, wallRatio;
    // The floor's run time, and its whole process where it has one.
    void add(double floorMs, const Installation::Result &r, double floorWallMs = 0)
    {
        floor.push_back(floorMs);
        wall.push_back(double(r.wallMs));
        run.push_back(double(r.runMs));
        ratio.push_back(double(r.runMs) / std::max(1.0, floorMs));
        wallRatio.push_back(double(r.wallMs) / std::max(1.0, floorWallMs > 0 ? floorWallMs : floorMs));
    }
};

int measure(int rows, int pairs, const QString &program)
{
    const int small = 200;
    ImportTestHost host; // makes the company; its pass phrase reaches the program through the environment
    const QString company = ImportTestCompany::shared().folder();
    const QString run = QUuid::createUuid().toString(QUuid::Id128).left(2).toUpper();
    bool ok = true;

    // One large file against bare posting of as many rows, in turn first; and against the same
    // posting with the verification's reads sent bare before it.
    Figures large;
    Figures largeWithReads;
    for (int pair = 0; pair < pairs; ++pair) {
        Installation installation(program, company);
        const QString prefix = codePrefix(run, 'L', pair);
        SampleFiles::workbook(QDir(installation.pending()).filePath(QStringLiteral("agents.xlsx")), kHeader, agentRows(prefix, 0, rows));
        qint64 bare = 0;
        qint64 reads = 0;
        const auto floor = [&] {
            reads = readBare(host.server(), codePrefix(run, 'B', pair), rows);
            bare = postBare(host.server(), codePrefix(run, 'B', pair), rows);
        };
        Installation::Result result;
        if (pair % 2 == 0) {
            floor();
            result = installation.run();
        } else {
            result = installation.run();
            floor();
        }
        const int posted = host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE STARTING WITH '%1'").arg(prefix)).toInt();
        ok = ok && result.exitCode == 0 && posted == rows;
        std::printf("  pair %d: bare %lld ms (+ reads %lld ms), run %lld ms (exit %d, posted %d of %d)\n", pair,
                    static_cast<long long>(bare), static_cast<long long>(reads), static_cast<long long>(result.runMs),
                    result.exitCode, posted, rows);
        large.add(double(bare), result);
        largeWithReads.add(double(bare + reads), result);
    }

    // The same rows in one file and in one-row files, in turn first.
    Figures many;
    std::vector<double> perFile;
    for (int pair = 0; pair < pairs; ++pair) {
        Installation one(program, company);
        SampleFiles::workbook(QDir(one.pending()).filePath(QStringLiteral("agents.xlsx")), kHeader,
                              agentRows(codePrefix(run, 'O', pair), 0, small));
        Installation split(program, company);
        const QString prefix = codePrefix(run, 'M', pair);
        for (int i = 0; i < small; ++i)
            SampleFiles::workbook(QDir(split.pending()).filePath(QStringLiteral("agent-%1.xlsx").arg(i, 3, 10, QLatin1Char('0'))),
                                  kHeader, agentRows(prefix, i, 1));
        Installation::Result oneRun, manyRun;
        if (pair % 2 == 0) {
            oneRun = one.run();
            manyRun = split.run();
        } else {
            manyRun = split.run();
            oneRun = one.run();
        }
        const int posted = host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE STARTING WITH '%1'").arg(prefix)).toInt();
        ok = ok && oneRun.exitCode == 0 && manyRun.exitCode == 0 && posted == small;
        std::printf("  pair %d: one file %lld ms, %d files %lld ms (exit %d, posted %d of %d)\n", pair,
                    static_cast<long long>(oneRun.runMs), small, static_cast<long long>(manyRun.runMs), manyRun.exitCode,
                    posted, small);
        many.add(double(oneRun.runMs), manyRun, double(oneRun.wallMs));
        perFile.push_back(double(manyRun.runMs - oneRun.runMs) / (small - 1));
    }

    std::printf("rows                       %d in one file; %d one-row files against one %d-row file; %d pairs, medians\n",
                rows, small, small, pairs);
    std::printf("bare posting               %8.0f ms\n", median(large.floor));
    std::printf("bare posting + its reads   %8.0f ms\n", median(largeWithReads.floor));
    std::printf("unattended run             %8.0f ms  %5.2f x bare posting; wall %8.0f ms\n", median(large.run),
                median(large.ratio), median(large.wall));
    std::printf("                                       %5.2f x bare posting + its reads (target <= 1.50)\n",
                median(largeWithReads.ratio));
    std::printf("one %d-row file            %8.0f ms (run)\n", small, median(many.floor));
    std::printf("%d one-row files           %8.0f ms  %5.2f x one file (target <= 3); wall %5.2f x\n", small, median(many.run),
                median(many.ratio), median(many.wallRatio));
    std::printf("cost a file adds           %8.2f ms\n", median(perFile));
    return ok ? 0 : 1;
}

// The same figures again in a process of their own, under eatmydata: nothing is forced to disk.
int measureWithoutSyncs(const QStringList &arguments)
{
    const QString eatmydata = QStandardPaths::findExecutable(QStringLiteral("eatmydata"));
    if (eatmydata.isEmpty()) {
        std::printf("syncs off: eatmydata is not installed (apt-get install eatmydata); no figures\n");
        return 1;
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(eatmydata, QStringList {QCoreApplication::applicationFilePath(), QStringLiteral("--one")} + arguments);
    child.waitForFinished(-1);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool one = !args.isEmpty() && args.first() == QLatin1String("--one");
    if (one)
        args.removeFirst();
    const int rows = args.size() > 0 ? args.at(0).toInt() : 10000;
    const int pairs = args.size() > 1 ? args.at(1).toInt() : 3;
    const QString program = args.size() > 2 ? args.at(2) : QStringLiteral(KX_PROGRAM);
    try {
        if (one)
            return measure(rows, pairs, program);
        const QStringList arguments {QString::number(rows), QString::number(pairs), program};
        std::printf("program %s\n== syncs off (eatmydata)\n", qPrintable(program));
        std::fflush(stdout);
        const int withoutSyncs = measureWithoutSyncs(arguments);
        std::printf("== plain\n");
        std::fflush(stdout);
        const int plain = measure(rows, pairs, program);
        return withoutSyncs == 0 && plain == 0 ? 0 : 1;
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
