// bench_sheet: speed and memory of the workbook readers and writers.
//   bench_sheet [rows] [--keep DIR]  1,000,000 rows by default; writes, then reads in a fresh process
//                               (--keep leaves the written files in DIR for later --read runs)
//   bench_sheet --read FILE     (internal) reads one workbook and prints its figures
#include "AppError.h"
#include "MemTable.h"
#include "TableReader.h"
#include "XlsWriter.h"
#include "XlsxWriter.h"
#include "ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <ctime>

namespace {

// Writes generated tables as .xlsx and .xls, times a bare inflation of the sheet XML as the floor,
// then starts itself again to load the .xlsx, and later a .csv, in a fresh process each. The
// child's readMode prints one line of alternating labels and numbers, which readInChild picks
// apart by position into ReadFigures for main to print as times, rates and ratios. The fresh
// process keeps the memory used for building and writing the tables out of the reading figures.
// The .xls file is written but not read back.
constexpr int kColumns = 10;

// The high-water mark of this process's memory (VmHWM; getrusage's figure would include the
// parent's, which survives the exec of a child).
qint64 peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The second number of statm is the resident set in pages, counted here as 4 KiB each: 2,500 pages
// give 10,000 KiB.
qint64 currentKiB()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = status.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * 4 : 0;
}

void fill(MemTable &table, int rows)
{
    for (int c = 0; c < kColumns; ++c) {
        // Ten columns give four of numbers (0, 3, 6, 9), three of texts and three of dates. The
        // loop over the rows picks values by the same c % 3, so the two must change together or
        // values land in fields of another type.
        const FieldType type = c % 3 == 0 ? FieldType::Float : c % 3 == 1 ? FieldType::WideString : FieldType::Date;
        table.addField(QStringLiteral("COL%1").arg(c), type, type == FieldType::WideString ? 20 : 0);
    }
    table.createDataSet();
    const QDate base(2020, 1, 1);
    for (int r = 0; r < rows; ++r) {
        QVariantList values;
        for (int c = 0; c < kColumns; ++c) {
            if (c % 3 == 0)
                values << r * 1.25 + c;
            else if (c % 3 == 1)
                values << QStringLiteral("item %1").arg((r * 7 + c) % 5000);
            else
                values << base.addDays((r + c) % 3000);
        }
        table.appendRecord(values);
    }
}

// CPU time of the calling thread: on a busy machine it shows the work apart from the waiting.
qint64 threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Loads the file as an import window does, with one reader for the fields and the rows; then, for
// comparison, the rows once more through a fresh reader, which reads the file again.
int readMode(const QString &file, const QString &delimiter)
{
    QTextStream out(stdout);
    const qint64 before = currentKiB();
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuStart = threadCpuMs();
    auto reader = TableReader::open(file, delimiter);
    MemTable table;
    reader->defineFields(table, 0);
    table.createDataSet();
    // restart returns the time so far and begins the next phase, so this figure holds opening the
    // file, defining the fields and creating the data set, and the next one holds the rows alone.
    const qint64 defineMs = timer.restart();
    reader->readRows(table, 0, {1, 0, false});
    const qint64 ms = std::max<qint64>(1, timer.elapsed());
    const qint64 cpuMs = threadCpuMs() - cpuStart;
    // The reader is still alive here, so whatever it holds counts as loaded along with the table.
    const qint64 after = currentKiB();
    // Must be read before the second load below: the mark never falls, and a second table would
    // raise it.
    const qint64 peak = peakKiB() - before;
    MemTable again;
    // Copies the fields from the first table, so the second load skips defining them and its time
    // covers opening the file and reading the rows.
    again.copyStructureFrom(table);
    again.createDataSet();
    timer.restart();
    TableReader::open(file, delimiter)->readRows(again, 0, {1, 0, false});
    const qint64 freshMs = timer.elapsed();
    // Labels and numbers alternate, split by single spaces, and readInChild finds each number by
    // its index: rows at 1, ms at 3, up to freshMs at 13. A new figure belongs at the end, or the
    // indexes there must move too.
    out << "rows " << table.recordCount() << " ms " << ms << " loadedKiB " << (after - before) << " peakKiB " << peak
        << " defineMs " << defineMs << " cpuMs " << cpuMs << " freshMs " << freshMs << '\n';
    return 0;
}

struct ReadFigures
{
    // Times are in milliseconds, loaded and peak in KiB.
    qint64 rows = 0, ms = 0, loaded = 0, peak = 0, define = 0, cpu = 0, fresh = 0;
    qint64 total() const { return define + ms; }
};

// Loads one file in a child and waits without a time limit. An empty delimiter is left off the
// command line, and the child then opens the file with an empty one as well.
ReadFigures readInChild(const QString &file, const QString &delimiter = QString())
{
    QProcess child;
    QStringList args{QStringLiteral("--read"), file};
    if (!delimiter.isEmpty())
        args << delimiter;
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    const QStringList parts = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char(' '));
    ReadFigures f;
    // Seven labels and seven numbers make 14 parts, the last still carrying the line end. With
    // fewer, the child's error text is shown and the figures stay 0, so the bench goes on and
    // prints zeros.
    if (parts.size() >= 14) {
        f.define = parts[9].toLongLong();
        f.cpu = parts[11].toLongLong();
        f.fresh = parts[13].trimmed().toLongLong();
        f.rows = parts[1].toLongLong();
        f.ms = parts[3].toLongLong();
        f.loaded = parts[5].toLongLong();
        f.peak = parts[7].toLongLong();
    } else {
        fprintf(stderr, "%s\n", child.readAllStandardError().constData());
    }
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() >= 3 && args[1] == QLatin1String("--read"))
            return readMode(args[2], args.size() > 3 ? args[3] : QString());
        const int rows = args.size() > 1 ? args[1].toInt() : 1000000;
        QTemporaryDir dir;
        const qsizetype keep = args.indexOf(QStringLiteral("--keep"));
        QTextStream out(stdout);
        out << "rows " << rows << " x " << kColumns << " columns (numbers, short texts, dates)\n";

        MemTable table;
        fill(table, rows);
        QElapsedTimer timer;
        // --keep counts only with a directory after it; otherwise the files go to the temporary
        // one, which is removed with them when dir goes out of scope.
        const QString folder = keep > 0 && keep + 1 < args.size() ? args[keep + 1] : dir.path();
        QDir().mkpath(folder);
        const QString xlsx = QDir(folder).filePath(QStringLiteral("bench.xlsx"));
        timer.start();
        XlsxWriter().write(table, xlsx);
        out << "write .xlsx: " << timer.elapsed() << " ms (" << QFileInfo(xlsx).size() / 1024 << " KiB)\n";

        // An .xls sheet has 65,536 rows, so this limit leaves one for a header.
        const int xlsRows = std::min(rows, 65535);
        MemTable small;
        fill(small, xlsRows);
        const QString xls = QDir(folder).filePath(QStringLiteral("bench.xls"));
        timer.restart();
        XlsWriter().write(small, xls);
        out << "write .xls (" << xlsRows << " rows, the format's limit): " << timer.elapsed() << " ms\n";
        out.flush();

        // The floor: only inflating the sheet XML, no parsing at all.
        timer.restart();
        {
            ZipArchive zip(xlsx);
            auto entry = zip.open(QStringLiteral("xl/worksheets/sheet1.xml"));
            // Inflates in pieces of 64 KiB and throws them away, so the floor holds neither
            // parsing nor a buffer of the sheet's full size.
            QByteArray buffer(1 << 16, Qt::Uninitialized);
            while (entry->read(buffer.data(), buffer.size()) > 0) {
            }
        }
        // At least 1, since the load time is divided by it below.
        const qint64 floorMs = std::max<qint64>(1, timer.elapsed());
        out << "inflate sheet XML only (floor): " << floorMs << " ms\n";

        const ReadFigures x = readInChild(xlsx);
        out << "read .xlsx, fields from the header (the one pass over the sheet; its rows are kept): " << x.define << " ms\n";
        out << "read .xlsx, the kept rows into the table: " << x.ms << " ms\n";
        // 1,000,000 rows in 4,000 ms print as 250,000 rows/s, and over a floor of 1,600 ms as
        // 2.50. The CPU figure covers the child's calling thread alone, so work done on other
        // threads would not show in it.
        out << "read .xlsx, whole load (fields + rows): " << x.total() << " ms, "
            << qint64(x.rows * 1000.0 / std::max<qint64>(1, x.total())) << " rows/s, "
            << QString::number(double(x.total()) / floorMs, 'f', 2) << " x the floor (target <= 2.5); main thread CPU "
            << x.cpu << " ms\n";
        out << "read .xlsx, rows again through a fresh reader (the sheet read a second time): " << x.fresh << " ms\n";
        out << "memory: loaded table " << x.loaded / 1024 << " MiB, peak " << x.peak / 1024 << " MiB, "
            << QString::number(double(x.peak) / std::max<qint64>(1, x.loaded), 'f', 2) << " x the table (target < 2)\n";

        const int csvRows = std::min(rows, 100000);
        const QString csv = QDir(folder).filePath(QStringLiteral("bench.csv"));
        {
            // The inner block closes the file, which flushes it, before its size is taken and the
            // child reads it.
            QFile file(csv);
            file.open(QIODevice::WriteOnly);
            QByteArray line;
            file.write("NUMBER,TEXT,DATE,AMOUNT,NOTE\n");
            for (int r = 0; r < csvRows; ++r) {
                // The text value holds the separator inside quotes, so the reader has to handle
                // quoting and cannot just split at commas: row 1 starts with 1,"item, 1".
                line = QByteArray::number(r) + ",\"item, " + QByteArray::number(r % 997) + "\"," + "2024-01-"
                    + QByteArray::number(1 + r % 28) + "," + QByteArray::number(r * 0.5) + ",some words of text here\n";
                file.write(line);
            }
        }
        const double mb = QFileInfo(csv).size() / 1e6;
        const ReadFigures c = readInChild(csv, QStringLiteral(","));
        // MB here means 1,000,000 bytes: 5.4 MB loaded in 45 ms print as 120.0 MB/s.
        out << "read .csv (" << c.rows << " rows, " << QString::number(mb, 'f', 1) << " MB): fields " << c.define
            << " ms, rows " << c.ms << " ms, whole load " << c.total() << " ms, "
            << QString::number(mb * 1000.0 / std::max<qint64>(1, c.total()), 'f', 1)
            << " MB/s (target >= 100); rows through a fresh reader " << c.fresh << " ms\n";
        return 0;
    } catch (const AppError &error) {
        fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
