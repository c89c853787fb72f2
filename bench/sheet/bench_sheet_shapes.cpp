// bench_sheet_shapes: the load of sheets of unusual shape against the floor of the same run.
//   bench_sheet_shapes [--keep DIR]   writes the files (--keep leaves them in DIR) and measures
//   bench_sheet_shapes --load FILE [DELIMITER]   (internal) the best of five loads, in ns
// - wide workbooks (100 rows x 1,000 / 2,000 / 4,000 columns) against inflating their sheet XML;
// - a wide delimited text file (100 lines x 1,000 / 2,000 values) against one bare pass over its
//   bytes;
// - a workbook of 100,000 rows written in the shared-string mode against inflating its sheet XML
//   and its shared strings.
// Doubling the columns should about double the time: field definition is linear in them.
#include "AppError.h"
#include "MemTable.h"
#include "TableReader.h"
#include "XlsxSource.h"
#include "ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstring>

namespace {

// Writes rows x columns: a header of distinct names, then numbers and texts, one column of
// four a text of its own (descriptions, addresses), the others from a few thousand. constantMemory
// writes the texts inline; otherwise libxlsxwriter writes them as shared strings, as most
// spreadsheet programs save them.
void writeWorkbook(const QString &path, int rows, int columns, bool constantMemory)
{
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook *book = workbook_new_opt(name.constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    for (int c = 0; c < columns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), QByteArray("Column ").append(QByteArray::number(c)).constData(), nullptr);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c % 2 == 0)
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), r * 1.5 + c, nullptr);
            else if (c % 4 == 1)
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                       QByteArray("text ").append(QByteArray::number((r * 31 + c) % 5000)).constData(), nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                       QByteArray("description of row ").append(QByteArray::number(r)).append(" column ")
                                           .append(QByteArray::number(c)).constData(),
                                       nullptr);
        }
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        throw AppError(QStringLiteral("Cannot write %1").arg(path));
}

qint64 inflateNs(const QString &path, const QStringList &entries)
{
    QElapsedTimer timer;
    timer.start();
    ZipArchive zip(path);
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (const QString &name : entries) {
        auto entry = zip.open(name);
        while (entry->read(buffer.data(), buffer.size()) > 0) {
        }
    }
    return timer.nsecsElapsed();
}

struct Load
{
    qint64 ns = 0;
    int rows = 0;
    int fields = 0;
};

Load load(const QString &path, const QString &delimiter = QString())
{
    QElapsedTimer timer;
    timer.start();
    auto reader = TableReader::open(path, delimiter);
    MemTable table;
    reader->defineFields(table, 0);
    table.createDataSet();
    reader->readRows(table, 0, {1, 0, false});
    return {timer.nsecsElapsed(), table.recordCount(), table.fieldCount()};
}

// The best of a few runs: the machine is shared, and the floor and the load should both be
// measured at their least disturbed. A run of seconds is not repeated.
template<typename F>
qint64 best(int runs, F &&f)
{
    qint64 least = -1;
    for (int i = 0; i < runs; ++i) {
        const qint64 ns = f();
        if (least < 0 || ns < least)
            least = ns;
        if (ns > qint64(2000) * 1000 * 1000)
            break;
    }
    return std::max<qint64>(1, least);
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

// The best of five loads in a fresh process, as the floor is measured: a heap left fragmented by
// writing the workbook, or by the loads of the other shapes, would be measured along with it.
Load loadInChild(const QString &path, const QString &delimiter = QString())
{
    QProcess child;
    QStringList args{QStringLiteral("--load"), path};
    if (!delimiter.isEmpty())
        args << delimiter;
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() != 3)
        throw AppError(QStringLiteral("The load of %1 failed: %2").arg(path, QString::fromUtf8(child.readAllStandardError())));
    return {parts[0].toLongLong(), parts[1].toInt(), parts[2].toInt()};
}

int loadMode(const QString &path, const QString &delimiter)
{
    Load result;
    const qint64 ns = best(5, [&] {
        result = load(path, delimiter);
        return result.ns;
    });
    std::printf("%lld %d %d\n", ns, result.rows, result.fields);
    return 0;
}

void wideWorkbooks(const QString &folder)
{
    const QStringList sheetPart{QStringLiteral("xl/worksheets/sheet1.xml")};
    for (const int columns : {1000, 2000, 4000}) {
        const QString path = QDir(folder).filePath(QStringLiteral("wide-%1.xlsx").arg(columns));
        writeWorkbook(path, 100, columns, true);
        const qint64 floor = best(5, [&] { return inflateNs(path, sheetPart); });
        const Load result = loadInChild(path);
        const qint64 ns = result.ns;
        std::printf("xlsx 100 x %d (%d fields, %d rows): load %.1f ms, inflate floor %.1f ms, %.2f x the floor%s\n",
                    columns, result.fields, result.rows, ms(ns), ms(floor), double(ns) / double(floor),
                    columns == 2000 ? " (target <= 3)" : "");
    }
}

// A bare pass over a text file's bytes: read it and count separators and line ends.
qint64 textFloorNs(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    qint64 marks = 0;
    for (const char c : bytes)
        marks += c == ',' || c == '\n';
    const qint64 ns = timer.nsecsElapsed();
    if (marks == 0)
        std::printf("!! the text file is empty\n");
    return ns;
}

void wideText(const QString &folder)
{
    for (const int columns : {1000, 2000}) {
        const QString path = QDir(folder).filePath(QStringLiteral("wide-%1.csv").arg(columns));
        // The header and the first line alone: what defining the fields costs, whatever the rows.
        const QString headPath = QDir(folder).filePath(QStringLiteral("head-%1.csv").arg(columns));
        {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            QFile head(headPath);
            head.open(QIODevice::WriteOnly);
            QByteArray line;
            for (int c = 0; c < columns; ++c)
                line += (c ? "," : "") + QByteArray("Column ") + QByteArray::number(c);
            file.write(line + '\n');
            head.write(line + '\n');
            for (int r = 1; r <= 100; ++r) {
                line.clear();
                for (int c = 0; c < columns; ++c)
                    line += (c ? "," : "") + QByteArray::number(r * 7 + c);
                file.write(line + '\n');
                if (r == 1)
                    head.write(line + '\n');
            }
        }
        const qint64 floor = best(5, [&] { return textFloorNs(path); });
        const Load result = loadInChild(path, QStringLiteral(","));
        const qint64 ns = result.ns;
        const Load header = loadInChild(headPath, QStringLiteral(","));
        std::printf("csv 100 x %d (%d fields, %d rows): load %.1f ms (header and one line alone %.1f ms), bare pass %.1f ms, "
                    "%.2f x the floor%s\n",
                    columns, result.fields, result.rows, ms(ns), ms(header.ns), ms(floor), double(ns) / double(floor),
                    columns == 1000 ? " (target <= 3)" : "");
    }
}

void sharedStrings(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("shared.xlsx"));
    writeWorkbook(path, 100000, 10, false);
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    const QString shared = QStringLiteral("xl/sharedStrings.xml");
    const qint64 sheetFloor = best(5, [&] { return inflateNs(path, {sheet}); });
    const qint64 sharedFloor = best(5, [&] { return inflateNs(path, {shared}); });
    const qint64 floor = best(5, [&] { return inflateNs(path, {sheet, shared}); });
    // The shared strings alone: the source reads them before the sheet's first row.
    const qint64 sharedNs = best(3, [&] {
        QElapsedTimer timer;
        timer.start();
        XlsxSource(path).readRowsUtf8(0, [](int, std::span<const QByteArrayView>) { return false; });
        return timer.nsecsElapsed();
    });
    const Load result = loadInChild(path);
    const qint64 ns = result.ns;
    std::printf("xlsx shared strings read: %.1f ms, %.2f x inflating them\n", ms(sharedNs), double(sharedNs) / double(sharedFloor));
    std::printf("xlsx 100,000 x 10, shared strings (%d rows, %.1f MB): inflate sheet %.1f ms, shared strings %.1f ms, both %.1f ms\n",
                result.rows, double(QFileInfo(path).size()) / 1e6, ms(sheetFloor), ms(sharedFloor), ms(floor));
    std::printf("xlsx shared strings: load %.1f ms, %.2f x inflating both parts (target <= 1.5)\n", ms(ns),
                double(ns) / double(floor));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--load"))
        return loadMode(args[2], args.size() > 3 ? args[3] : QString());
    QTemporaryDir dir;
    const qsizetype keep = args.indexOf(QStringLiteral("--keep"));
    const QString folder = keep > 0 && keep + 1 < args.size() ? args[keep + 1] : dir.path();
    QDir().mkpath(folder);
    try {
        wideWorkbooks(folder);
        wideText(folder);
        sharedStrings(folder);
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
