// Times the in-memory table on 100,000 rows x 10 short-text fields: append (also the readers' bulk
// append of UTF-8 texts), Locate with and without an index, data packet save and load (against a
// bare QXmlStreamReader pass over the same XML) and the storage document; and the memory the rows
// take against the text they hold.
#include "DataPacket.h"
#include "FdStorage.h"
#include "MemTable.h"
#include "RowStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

constexpr int Rows = 100000;
constexpr int Fields = 10;

// The second number in statm is the resident set counted in pages, turned into bytes on the basis
// of 4096-byte pages. If the file cannot be opened or holds fewer than two numbers the result is
// 0, so the memory figures lose their meaning but the timings still run.
qint64 rssBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * 4096 : 0;
}

// Row and field number together make each text unique: row 12, field 3 gives "R12F3x". A Locate on
// one column can therefore match a single row only, which the count of found rows further down
// relies on.
QString cellText(int row, int field)
{
    return QStringLiteral("R%1F%2x").arg(row).arg(field); // 6 to 10 characters
}

// The rate is count * 1e9 / ns: 100,000 rows in 50 ms print as 2,000,000 per s. A measured time of
// zero prints a rate of 0 instead of dividing by it.
void report(const char *what, qint64 count, qint64 ns)
{
    std::printf("%-42s %10.1f ms  %12.0f per s\n", what, double(ns) / 1e6, ns ? double(count) * 1e9 / double(ns) : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QElapsedTimer timer;

    // Values made before the table so that their memory does not count as the table's.
    std::vector<QVariantList> values(Rows);
    qint64 rawUtf8 = 0;
    for (int r = 0; r < Rows; ++r) {
        for (int f = 0; f < Fields; ++f) {
            const QString s = cellText(r, f);
            // The texts are plain ASCII, one byte a character in UTF-8, so the UTF-16 size printed
            // later is exactly twice this sum.
            rawUtf8 += s.toUtf8().size();
            values[size_t(r)] << s;
        }
    }

    const qint64 rssBefore = rssBytes();
    MemTable table(QStringLiteral("bench"));
    for (int f = 0; f < Fields; ++f)
        table.addField(QStringLiteral("F%1").arg(f), FieldType::String, 20);
    table.createDataSet();
    timer.start();
    for (const QVariantList &row : values)
        table.appendRecord(row);
    report("append (appendRecord)", Rows, timer.nsecsElapsed());
    // Read while the source values are still alive: memory given back by clearing them first could
    // hide part of the table's growth.
    const qint64 rssGrowth = rssBytes() - rssBefore;
    values.clear();
    // clear() destroys the rows but keeps the vector's own buffer; this asks for that to be
    // released as well.
    values.shrink_to_fit();

    {
        // The readers' path: the same texts as UTF-8 views, with controls disabled as the readers
        // have them, against appendRecord under the same conditions.
        std::vector<QByteArray> texts;
        texts.reserve(size_t(Rows) * Fields);
        for (int r = 0; r < Rows; ++r) {
            for (int f = 0; f < Fields; ++f)
                texts.push_back(cellText(r, f).toUtf8());
        }
        // The QStrings are built from the UTF-8 texts before the timer starts, so the appendRecord
        // figure does not include that conversion.
        std::vector<QVariantList> again(Rows);
        for (int r = 0; r < Rows; ++r) {
            for (int f = 0; f < Fields; ++f)
                again[size_t(r)] << QString::fromUtf8(texts[size_t(r) * Fields + size_t(f)]);
        }
        MemTable viaRecord;
        MemTable viaUtf8;
        for (MemTable *t : {&viaRecord, &viaUtf8}) {
            t->setFieldDefs(table.fieldDefs());
            t->createDataSet();
            t->disableControls();
        }
        timer.start();
        for (const QVariantList &row : again)
            viaRecord.appendRecord(row);
        report("append, controls off (appendRecord)", Rows, timer.nsecsElapsed());
        // One vector of views is refilled for each row. The views only point into texts, which has
        // to stay unchanged until the loop ends.
        std::vector<QByteArrayView> row(Fields);
        timer.start();
        for (int r = 0; r < Rows; ++r) {
            // texts is one flat list, row after row: row 2, field 3 is at 2 * 10 + 3 = 23.
            for (int f = 0; f < Fields; ++f)
                row[size_t(f)] = texts[size_t(r) * Fields + size_t(f)];
            viaUtf8.appendUtf8Record(row);
        }
        report("append, controls off (appendUtf8Record)", Rows, timer.nsecsElapsed());
    }

    const qint64 heap = table.rowStore().heapBytes();
    std::printf("raw text: %lld bytes as UTF-8 (%lld as UTF-16)\n", rawUtf8, rawUtf8 * 2);
    std::printf("rows: %lld bytes in packed blocks (%.2fx the UTF-8 text), RSS grew %lld bytes (%.2fx)\n", heap,
                double(heap) / double(rawUtf8), rssGrowth, double(rssGrowth) / double(rawUtf8));

    constexpr int PlainLocates = 200;
    timer.start();
    int found = 0;
    // 7919 shares no factor with 100,000, so the step scatters the lookups without repeating a
    // row: i = 13 looks for row 102,947 % 100,000 = 2,947.
    for (int i = 0; i < PlainLocates; ++i)
        found += table.locate(QStringLiteral("F3"), cellText((i * 7919) % Rows, 3));
    report("locate, no index", PlainLocates, timer.nsecsElapsed());

    table.setIndexFieldNames(QStringLiteral("F3"));
    constexpr int IndexedLocates = 100000;
    timer.start();
    // With as many lookups as rows, the same step reaches every row exactly once. The largest
    // product, 99,999 * 7919, is about 792 million and still fits an int.
    for (int i = 0; i < IndexedLocates; ++i)
        found += table.locate(QStringLiteral("F3"), cellText((i * 7919) % Rows, 3));
    report("locate, indexed (binary search)", IndexedLocates, timer.nsecsElapsed());
    table.setIndexFieldNames(QString());
    // Each hit adds one to found, so both loops together must reach 200 + 100,000 = 100,200.
    if (found != PlainLocates + IndexedLocates)
        std::printf("!! only %d of the locates found their row\n", found);

    timer.start();
    const QByteArray packet = DataPacket::write(table);
    report("data packet write", Rows, timer.nsecsElapsed());
    std::printf("data packet: %lld bytes\n", qint64(packet.size()));

    timer.start();
    {
        QXmlStreamReader reader(packet);
        while (!reader.atEnd())
            reader.readNext();
    }
    const qint64 parseNs = timer.nsecsElapsed();
    report("bare QXmlStreamReader pass", Rows, parseNs);

    MemTable loaded;
    timer.start();
    DataPacket::read(loaded, packet);
    const qint64 loadNs = timer.nsecsElapsed();
    report("data packet read", Rows, loadNs);
    // The times are divided the other way round to give a ratio of speeds: a parse of 100 ms and a
    // load of 200 ms give 0.50.
    std::printf("load speed / bare parse speed: %.2f (target at least 0.50)\n", double(parseNs) / double(loadNs));

    QTemporaryDir dir;
    const QString packetPath = dir.filePath(QStringLiteral("bench-packet.xml"));
    timer.start();
    DataPacket::saveToFile(table, packetPath, DataPacket::Layout::Indented);
    report("data packet save (indented, file)", Rows, timer.nsecsElapsed());
    timer.start();
    DataPacket::loadFromFile(loaded, packetPath);
    report("data packet load (file)", Rows, timer.nsecsElapsed());

    const QString fdPath = dir.filePath(QStringLiteral("bench-fdbs.xml"));
    timer.start();
    FdStorage::saveToFile(table, fdPath);
    report("storage document save", Rows, timer.nsecsElapsed());
    timer.start();
    FdStorage::loadFromFile(loaded, fdPath);
    report("storage document load", Rows, timer.nsecsElapsed());

    std::printf("peak RSS: %lld bytes\n", rssBytes());
    // The three loads share one table, so the exit code checks what the last of them left there:
    // exactly 100,000 records, neither fewer nor rows added to those of an earlier load.
    return loaded.recordCount() == Rows ? 0 : 1;
}
