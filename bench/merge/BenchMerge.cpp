// bench_merge: the header-detail merge against its floor, reading both files and writing the
// result, and its peak memory against the memory of the loaded rows.
//   bench_merge [headerRows] [linesPerHeader]   100,000 header rows with 5 lines each by default;
//                                               "bench_merge 2000 5" is the quick run
//   bench_merge --floor|--merge DIR             (internal) one measurement in a fresh process
// Each measurement runs in a process of its own, so memory one leaves behind is not counted by
// the next. The files are delimited text: the header with a comma, the lines with a semicolon.
#include "HeaderDetailMerge.h"
#include "ImportServices.h"
#include "WorkbookRowWriter.h"

#include "AppError.h"
#include "MemTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// Generates two delimited files, then starts this same program twice, first for the floor and then
// for the merge, and compares the figures the two runs print. Parent and children share no memory:
// the files in a temporary directory carry the data, and one line of numbers on standard output
// carries the results, which the parent reads by position. The floor loads both files and writes
// the joined rows through an index built off the clock, while the merge goes through
// HeaderDetailMerge with readers bound to ImportServices. Memory is reported as growth over the
// value at the start of a run.
qint64 statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A matching line looks like "VmRSS:   1234 kB": dropping the key and trimming leaves
        // "1234 kB", whose first word is the number. A missing key or an unreadable file gives 0,
        // not an error.
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

qint64 currentKiB() { return statusKiB("VmRSS:"); }
qint64 peakKiB() { return statusKiB("VmHWM:"); }

void writeFiles(const QString &dir, int headers, int linesPerHeader)
{
    QFile header(QDir(dir).filePath(QStringLiteral("header.csv")));
    QFile detail(QDir(dir).filePath(QStringLiteral("detail.csv")));
    if (!header.open(QIODevice::WriteOnly) || !detail.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("Cannot write the bench files in %1.").arg(dir));
    header.write("DocNo,DocDate,Customer,Description\r\n");
    // The day stays within 28, so it exists in every month: h = 13 gives month 2, day 14. The
    // document number is padded to seven digits here and in the lines below, because the floor
    // joins the files on that text.
    for (int h = 0; h < headers; ++h)
        header.write(QStringLiteral("INV-%1,2026-%2-%3,C%4,Sale of week %5\r\n")
                         .arg(h, 7, 10, QLatin1Char('0'))
                         .arg(1 + h % 12, 2, 10, QLatin1Char('0'))
                         .arg(1 + h % 28, 2, 10, QLatin1Char('0'))
                         .arg(h % 997, 4, 10, QLatin1Char('0'))
                         .arg(h % 52)
                         .toUtf8());
    // The lines in no particular order of their documents; a few belong to no document.
    detail.write("DocNo;ItemCode;Qty;UnitPrice;Description\r\n");
    const qint64 lines = qint64(headers) * linesPerHeader;
    for (qint64 l = 0; l < lines; ++l) {
        // For 100,000 headers the modulus is 101,001, so documents 100,000 to 101,000 have lines
        // but no header. 7919 shares no divisor with that modulus, so 101,001 lines in a row visit
        // each number once, scattered: 0, 7919, 15838 and so on. The added 1 leaves one such
        // document even below 100 headers.
        const qint64 doc = (l * 7919) % (headers + headers / 100 + 1);
        detail.write(QStringLiteral("INV-%1;ITEM-%2;%3;%4.%5;Line %6\r\n")
                         .arg(doc, 7, 10, QLatin1Char('0'))
                         .arg(l % 5000, 5, 10, QLatin1Char('0'))
                         .arg(1 + l % 9)
                         .arg(l % 100)
                         .arg(l % 100, 2, 10, QLatin1Char('0'))
                         .arg(l)
                         .toUtf8());
    }
}

HeaderDetailMerge::Readers readersOf(ImportServices &services)
{
    HeaderDetailMerge::Readers readers;
    // The three callbacks hold services by reference, so it must outlive the readers and the merge
    // that uses them.
    readers.sheets = [&services](const QString &fileName, const QString &delimiter) {
        return services.GetNewXlsSheet(fileName, delimiter);
    };
    readers.fields = [&services](const QString &fileName, MemTable &table, int sheet) {
        services.GetNewXlsFldDef(fileName, table, sheet);
    };
    readers.rows = [&services](const QString &fileName, MemTable &table, int sheet) {
        services.GetNewXlsData2(fileName, table, sheet, -1, 0, false);
    };
    return readers;
}

// Takes the same steps for either file: the sheet call comes first and is the only one given the
// delimiter, the fields are defined before createDataSet, and the rows go in last.
void load(ImportServices &services, const QString &file, const QString &delimiter, MemTable &table)
{
    services.GetNewXlsSheet(file, delimiter);
    services.GetNewXlsFldDef(file, table, 0);
    table.createDataSet();
    services.GetNewXlsData2(file, table, 0, -1, 0, false);
}

// Reading both files and writing the result the merge gives, its pairs found beforehand.
// Prints: milliseconds, KiB of the loaded rows, result rows.
void floorRun(const QString &dir)
{
    // Taken before the services exist, so the growth up to the end of loading counts them along
    // with both tables.
    const qint64 before = currentKiB();
    ImportServices services{ServiceContext{}};
    MemTable header;
    MemTable detail;
    QElapsedTimer timer;
    timer.start();
    load(services, QDir(dir).filePath(QStringLiteral("header.csv")), QStringLiteral(","), header);
    load(services, QDir(dir).filePath(QStringLiteral("detail.csv")), QStringLiteral(";"), detail);
    // Stops the clock after loading: the memory reading, the index and the column list that follow
    // stay out of the floor, until the restart below.
    qint64 elapsed = timer.nsecsElapsed();
    const qint64 loadedKiB = currentKiB() - before;

    // Maps the text of the first column, DocNo, to the physical rows that carry it, in the order
    // they were loaded.
    QHash<QString, std::vector<int>> linesOf;
    for (int r = 0; r < detail.physicalCount(); ++r)
        linesOf[detail.physicalText(r, 0)].push_back(r);
    QStringList columns = header.fieldNames() + detail.fieldNames();
    std::vector<QString> cells(size_t(columns.size()));
    qint64 rows = 0;
    timer.restart();
    auto writer = WorkbookRowWriter::create(QDir(dir).filePath(QStringLiteral("floor.xlsx")), columns);
    for (int h = 0; h < header.physicalCount(); ++h) {
        // A header without lines writes no row, and lines whose document has no header are never
        // looked up, so the result holds matched pairs only.
        const auto found = linesOf.constFind(header.physicalText(h, 0));
        if (found == linesOf.constEnd())
            continue;
        for (int d : *found) {
            // One buffer serves all the rows: c runs through the header's fields and on into the
            // detail's, the same order as in columns.
            size_t c = 0;
            for (int f = 0; f < header.fieldCount(); ++f)
                cells[c++] = header.physicalText(h, f);
            for (int f = 0; f < detail.fieldCount(); ++f)
                cells[c++] = detail.physicalText(d, f);
            writer->addRow(cells);
            ++rows;
        }
    }
    writer->finish();
    elapsed += timer.nsecsElapsed();
    // The parent picks these three by position, so a change of their order or number must be made
    // in main as well.
    std::printf("%lld %lld %lld\n", elapsed / 1000000, loadedKiB, rows);
}

// Prints: milliseconds, KiB of the peak above the start.
void mergeRun(const QString &dir)
{
    const qint64 before = currentKiB();
    ImportServices services{ServiceContext{}};
    QElapsedTimer timer;
    timer.start();
    // One clock covers the loading and writing that the floor times in two parts, plus the
    // matching that the floor leaves out.
    HeaderDetailMerge(readersOf(services))
        .run({QDir(dir).filePath(QStringLiteral("header.csv")), QStringLiteral(","), 0, QStringLiteral("DOCNO")},
             {QDir(dir).filePath(QStringLiteral("detail.csv")), QStringLiteral(";"), 0, QStringLiteral("DOCNO")},
             QDir(dir).filePath(QStringLiteral("merged.xlsx")));
    // The peak is the highest mark of the process's whole life, so this run needs a fresh process:
    // an earlier, larger use of memory would hide the merge's own.
    std::printf("%lld %lld\n", timer.nsecsElapsed() / 1000000, peakKiB() - before);
}

// Runs this program again in the given mode and waits without a time limit. Standard output is
// parsed into numbers, while the child's error text passes straight to the console. Empty output
// still gives one figure, 0, which the count check in main rejects.
QList<qint64> child(const QString &mode, const QString &dir)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {mode, dir});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        throw AppError(QStringLiteral("The %1 run failed.").arg(mode));
    QList<qint64> figures;
    for (const QByteArray &part : process.readAllStandardOutput().simplified().split(' '))
        figures << part.toLongLong();
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 2 && args[0] == QLatin1String("--floor")) {
            floorRun(args[1]);
            return 0;
        }
        if (args.size() == 2 && args[0] == QLatin1String("--merge")) {
            mergeRun(args[1]);
            return 0;
        }
        const int headers = args.size() > 0 ? args[0].toInt() : 100000;
        const int linesPerHeader = args.size() > 1 ? args[1].toInt() : 5;
        // The directory is removed with its contents when the try block ends; child waits for each
        // run, so both are done with the files by then.
        QTemporaryDir dir;
        writeFiles(dir.path(), headers, linesPerHeader);
        const QList<qint64> floor = child(QStringLiteral("--floor"), dir.path());
        const QList<qint64> merge = child(QStringLiteral("--merge"), dir.path());
        if (floor.size() < 3 || merge.size() < 2)
            throw AppError(QStringLiteral("A run printed no figures."));
        std::printf("header rows %d, detail rows %lld, result rows %lld\n", headers, qint64(headers) * linesPerHeader, floor[2]);
        std::printf("floor (read both, write result) %8lld ms\n", floor[0]);
        // A merge of 3,000 ms over a floor of 1,200 ms prints 2.50. A floor under one millisecond
        // arrives as 0 and prints 0.00 instead of being divided by.
        std::printf("merge                           %8lld ms   ratio %.2f (target at most 3)\n", merge[0],
                    floor[0] ? double(merge[0]) / double(floor[0]) : 0.0);
        std::printf("loaded rows                     %8lld KiB\n", floor[1]);
        // Sets the peak of the merge process against the loaded rows of the floor process, so both
        // runs must have read the same files.
        std::printf("merge peak above start          %8lld KiB   ratio %.2f (target at most 2)\n", merge[1],
                    floor[1] ? double(merge[1]) / double(floor[1]) : 0.0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_merge: %s\n", e.what());
        return 1;
    }
    return 0;
}
