// Starts the built program with -Auto on the offscreen platform over a pending folder and times
// the whole run, against posting the same rows bare (New, fields, Save) through the stand-in in
// this process, measured in the same run. Then 200 one-row files against one 200-row file.
// "wall" is the whole process (start-up, the login and the closing 5 s pause included); "run" is the
// run's own busy operation as its log reports it.
//   bench_autorun [ROWS] [PROGRAM]   (10,000 rows and the program built beside it by default)

#include "AutoPostList.h"
#include "ImportTestHost.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "SampleFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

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
        process.start(m_program, {QStringLiteral("-Auto")});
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

double ratio(qint64 ms, qint64 floorMs)
{
    return double(ms) / double(qMax<qint64>(1, floorMs));
}

void printRun(const char *label, const Installation::Result &r, qint64 floorWallMs, qint64 floorRunMs)
{
    std::printf("%-26s exit %d  wall %8lld ms (%5.2f x)  run %8lld ms (%5.2f x)\n", label, r.exitCode,
                static_cast<long long>(r.wallMs), ratio(r.wallMs, floorWallMs), static_cast<long long>(r.runMs),
                ratio(r.runMs, floorRunMs));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(KX_PROGRAM);
    const int small = 200;
    try {
        ImportTestHost host; // makes the company; its pass phrase reaches the program through the environment
        const QString company = ImportTestCompany::shared().folder();
        const QString run = QUuid::createUuid().toString(QUuid::Id128).left(2).toUpper(); // codes are at most 10 long

        // One large file. Posting speed depends on the database's state, so bare posting is taken
        // before and after and the run is measured against their mean.
        Installation large(program, company);
        SampleFiles::workbook(QDir(large.pending()).filePath(QStringLiteral("agents.xlsx")), kHeader, agentRows(run + QStringLiteral("L"), 0, rows));
        const qint64 bareBefore = postBare(host.server(), run + QStringLiteral("B"), rows);
        const Installation::Result largeRun = large.run();
        const qint64 bareAfter = postBare(host.server(), run + QStringLiteral("C"), rows);
        const qint64 bareMs = (bareBefore + bareAfter) / 2;
        const int posted = host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE STARTING WITH '%1L'").arg(run)).toInt();

        // The same rows in one file and in one-row files.
        Installation one(program, company);
        SampleFiles::workbook(QDir(one.pending()).filePath(QStringLiteral("agents.xlsx")), kHeader, agentRows(run + QStringLiteral("O"), 0, small));
        Installation many(program, company);
        for (int i = 0; i < small; ++i)
            SampleFiles::workbook(QDir(many.pending()).filePath(QStringLiteral("agent-%1.xlsx").arg(i, 3, 10, QLatin1Char('0'))), kHeader,
                                  agentRows(run + QStringLiteral("M"), i, 1));
        const Installation::Result oneRun = one.run();
        const Installation::Result manyRun = many.run();
        const int postedMany = host.sqlValue(QStringLiteral("SELECT COUNT(*) FROM AGENT WHERE CODE STARTING WITH '%1M'").arg(run)).toInt();

        std::printf("program                    %s\n", qPrintable(program));
        std::printf("rows                       %d in one file (posted %d); %d one-row files (posted %d)\n", rows, posted, small, postedMany);
        std::printf("bare posting               %8lld ms  (before %lld ms, after %lld ms)\n", static_cast<long long>(bareMs),
                    static_cast<long long>(bareBefore), static_cast<long long>(bareAfter));
        printRun("unattended run / bare", largeRun, bareMs, bareMs);
        std::printf("  target: run <= 1.50 x bare posting of the same rows\n");
        printRun("one 200-row file", oneRun, oneRun.wallMs, oneRun.runMs);
        printRun("200 one-row files / one", manyRun, oneRun.wallMs, oneRun.runMs);
        std::printf("  target: run of many files <= 1.50 x run of one file\n");
        return (largeRun.exitCode == 0 && posted == rows && postedMany == small) ? 0 : 1;
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
