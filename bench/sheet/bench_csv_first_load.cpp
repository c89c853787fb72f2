// bench_csv_first_load: the first load of a delimited text file in a process against its floor in
// the same process: reading the file and counting its separators and line ends.
//   bench_csv_first_load [ROWS] [PAIRS]   100,000 rows and 9 processes by default
//   bench_csv_first_load --pair FILE FLOOR_FIRST   (internal) one process: floor and first load
// Each process times the floor and the first load, in turn first, then a second load; the figures
// are the medians over the processes, in the thread's CPU time (page faults included), which a
// busy machine disturbs less than the wall clock, and in wall time. Reading a file writes nothing,
// so the figures are the same with disk syncs off (under eatmydata) and plain.
#include "AppError.h"
#include "MemTable.h"
#include "TableReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// CPU time of the calling thread, in ns.
qint64 cpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Took
{
    qint64 wall = 0, cpu = 0;
};

qint64 floorNs(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Cannot open %1").arg(path));
    const QByteArray bytes = file.readAll();
    qint64 marks = 0;
    for (const char c : bytes)
        marks += c == ',' || c == '\n';
    const qint64 ns = timer.nsecsElapsed();
    if (marks == 0)
        throw AppError(QStringLiteral("%1 is empty").arg(path));
    return ns;
}

qint64 loadNs(const QString &path, int &rows)
{
    QElapsedTimer timer;
    timer.start();
    auto reader = TableReader::open(path, QStringLiteral(","));
    MemTable table;
    reader->defineFields(table, 0);
    table.createDataSet();
    reader->readRows(table, 0, {1, 0, false});
    const qint64 ns = timer.nsecsElapsed();
    rows = table.recordCount();
    return ns;
}

template<typename F>
Took took(F &&work)
{
    const qint64 cpu = cpuNs();
    const qint64 wall = work();
    return {wall, cpuNs() - cpu};
}

int pairMode(const QString &path, bool floorFirst)
{
    int rows = 0;
    Took floor, first;
    if (floorFirst) {
        floor = took([&] { return floorNs(path); });
        first = took([&] { return loadNs(path, rows); });
    } else {
        first = took([&] { return loadNs(path, rows); });
        floor = took([&] { return floorNs(path); });
    }
    const Took second = took([&] { return loadNs(path, rows); });
    for (const Took &t : {floor, first, second})
        std::printf("%lld %lld ", static_cast<long long>(t.cpu), static_cast<long long>(t.wall));
    std::printf("%d\n", rows);
    return 0;
}

void writeCsv(const QString &path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("Cannot write %1").arg(path));
    file.write("NUMBER,TEXT,DATE,AMOUNT,NOTE\n");
    QByteArray line;
    for (int r = 0; r < rows; ++r) {
        line = QByteArray::number(r) + ",\"item, " + QByteArray::number(r % 997) + "\"," + "2024-01-"
            + QByteArray::number(1 + r % 28) + "," + QByteArray::number(r * 0.5) + ",some words of text here\n";
        file.write(line);
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 4 && args[1] == QLatin1String("--pair"))
            return pairMode(args[2], args[3] == QLatin1String("1"));
        const int rows = args.size() > 1 ? args[1].toInt() : 100000;
        const int pairs = args.size() > 2 ? args[2].toInt() : 9;
        QTemporaryDir dir;
        const QString csv = QDir(dir.path()).filePath(QStringLiteral("bench.csv"));
        writeCsv(csv, rows);
        const double mb = QFileInfo(csv).size() / 1e6;
        // CPU and wall: floor, first load, second load, and the two ratios.
        std::vector<double> figures[2][5];
        int loaded = 0;
        for (int i = 0; i < pairs; ++i) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--pair"), csv, i % 2 ? QStringLiteral("0") : QStringLiteral("1")});
            child.waitForFinished(-1);
            const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
            if (parts.size() != 7)
                throw AppError(QStringLiteral("The load failed: %1").arg(QString::fromUtf8(child.readAllStandardError())));
            loaded = parts[6].toInt();
            for (int clock = 0; clock < 2; ++clock) {
                const double floor = parts[clock].toDouble() / 1e6, first = parts[2 + clock].toDouble() / 1e6,
                             second = parts[4 + clock].toDouble() / 1e6;
                std::vector<double> *f = figures[clock];
                f[0].push_back(floor);
                f[1].push_back(first);
                f[2].push_back(second);
                f[3].push_back(first / floor);
                f[4].push_back(second / floor);
            }
        }
        std::printf("csv %d rows (%d loaded), %.1f MB, %d processes, medians\n", rows, loaded, mb, pairs);
        const char *const clocks[] = {"cpu ", "wall"};
        for (int clock = 0; clock < 2; ++clock) {
            std::vector<double> *f = figures[clock];
            std::printf("%s floor (read and count) %8.1f ms\n", clocks[clock], median(f[0]));
            std::printf("%s first load             %8.1f ms  %6.1f MB/s  %5.2f x the floor (target <= 4)\n", clocks[clock],
                        median(f[1]), mb * 1000 / median(f[1]), median(f[3]));
            std::printf("%s second load            %8.1f ms  %6.1f MB/s  %5.2f x the floor\n", clocks[clock], median(f[2]),
                        mb * 1000 / median(f[2]), median(f[4]));
        }
        return 0;
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
