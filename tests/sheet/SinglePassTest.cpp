/*
 * Checks that rows kept while the fields were being defined load exactly as rows read from the
 * file a second time. A test hands snapshot() a function that fills a table through load(), and
 * snapshot() flattens the result or the error into a Loaded, so that two ways of loading compare
 * with ==. Passing load() one reader twice uses the kept rows; passing two readers forces a second
 * reading. SheetRowCache is also tested directly, on what it returns, when it copies and when it
 * is emptied, and the last test compares the trimming of workbook cells with QString::trimmed().
 */
#include "SheetTestSupport.h"

#include "AppError.h"
#include "SheetRowCache.h"
#include "TableWriter.h"
#include "TestPaths.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A table's fields and every cell, Null told apart from "", or the message it failed with.
struct Loaded
{
    QStringList fields;
    QList<QStringList> rows;
    // When this is set, fields and rows stay empty, because snapshot() returns before it fills
    // them.
    QString error;
    bool operator==(const Loaded &) const = default;
};

Loaded snapshot(const std::function<void(MemTable &)> &load)
{
    Loaded out;
    MemTable table;
    try {
        load(table);
    } catch (const AppError &error) {
        out.error = error.message();
        return out;
    }
    // The size is part of the text, so a width measured differently in the two ways shows up as a
    // difference.
    for (const FieldDef &def : table.fieldDefs())
        out.fields << def.name + QLatin1Char(':') + QString::number(int(def.type)) + QLatin1Char(':') + QString::number(def.size);
    for (int r = 0; r < table.physicalCount(); ++r) {
        QStringList row;
        for (int f = 0; f < table.fieldCount(); ++f)
            row << (table.physicalIsNull(r, f) ? QStringLiteral("<null>") : table.physicalText(r, f));
        out.rows << row;
    }
    return out;
}

// Fields from one reader, rows from the given reader: the same one keeps the rows of the header
// pass, a fresh one reads the file again.
void load(MemTable &table, TableReader &fields, TableReader &rows, int sheet, const RowRange &range)
{
    fields.defineFields(table, sheet);
    // A sheet that gives no fields gets no data set either, and both ways of loading then compare
    // as empty.
    if (table.fieldCount() == 0)
        return;
    table.addField(QStringLiteral("Checked"), FieldType::String, 1);
    table.createDataSet();
    rows.readRows(table, sheet, range);
}

struct Source
{
    QString path;
    QString delimiter;
};

std::vector<Source> sources(const QString &textFolder)
{
    std::vector<Source> out;
    for (const QString &folder : {TestPaths::sharedFixture(QStringLiteral("sheets")), TestPaths::fixture(QStringLiteral("sheet"))}) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList({QStringLiteral("*.xls*")}, QDir::Files))
            out.push_back({dir.filePath(file), QString()});
    }
    // The last line of too-many.csv has three values for two columns, so that an error is compared
    // as well. The UTF-16 text states its 18 bytes, since a plain literal would end at the first
    // zero byte.
    const std::pair<const char *, QByteArray> texts[] = {
        {"quotes.csv", "Code,Name,Qty (Pcs)\r\nA1,\"Widget, large\",5\n\nB2,  spaced  ,\r\n,first empty,3\n\"two\nlines\",z,1\n"},
        {"bom.csv", "\xEF\xBB\xBF" "Name,Note\nK\xC3\xB6ln,\xE2\x82\xAC" "5\n"},
        {"cp1252.csv", "Name,Note\nK\xF6ln,\x80" "9\n"},
        {"too-many.csv", "A,B\n1,2\n3,4,5\n"},
        {"utf16.csv", QByteArray("\xFF\xFE" "A\0,\0B\0\n\0x\0,\0\xE9\0\n\0", 18)},
    };
    for (const auto &[name, bytes] : texts) {
        const QString path = textFolder + QLatin1Char('/') + QString::fromLatin1(name);
        writeFile(path, bytes);
        out.push_back({path, QStringLiteral(",")});
    }
    return out;
}

} // namespace

// defineFields() keeps the rows it read for the widths; loading them must give exactly what
// reading the file again gives, for every file, sheet and range, errors included.
TEST(SinglePass, KeptRowsLoadAsTheFileReadAgain)
{
    QTemporaryDir dir;
    int compared = 0;
    for (const Source &source : sources(dir.path())) {
        // Opened only to count the sheets; each snapshot opens readers of its own, so no rows kept
        // by an earlier pass can reach it.
        std::unique_ptr<TableReader> probe;
        try {
            probe = TableReader::open(source.path, source.delimiter);
        } catch (const AppError &) {
            continue; // files that cannot be opened have no rows to keep
        }
        const int sheets = int(probe->tableNames().size());
        for (int sheet = 0; sheet < sheets; ++sheet) {
            for (const RowRange range : {RowRange{1, 0, false}, RowRange{2, 4, true}}) {
                SCOPED_TRACE(testing::Message() << source.path.toStdString() << " sheet " << sheet << " from " << range.from);
                const Loaded kept = snapshot([&](MemTable &table) {
                    auto reader = TableReader::open(source.path, source.delimiter);
                    load(table, *reader, *reader, sheet, range);
                });
                const Loaded again = snapshot([&](MemTable &table) {
                    auto fields = TableReader::open(source.path, source.delimiter);
                    auto rows = TableReader::open(source.path, source.delimiter);
                    load(table, *fields, *rows, sheet, range);
                });
                EXPECT_EQ(kept, again);
                ++compared;
            }
        }
    }
    // The third-party workbooks bring most of the sheets; without them only the project's own.
    if (TestPaths::sharedFixturesMissing().isEmpty())
        EXPECT_GT(compared, 100);
    else
        EXPECT_GT(compared, 20) << TestPaths::sharedFixturesMissing().toStdString();
}

TEST(SinglePass, AnotherSheetOrASecondLoadReadsTheFileAgain)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    const QString path = TestPaths::sharedFixture(QStringLiteral("sheets/string-ref.xlsx"));
    const Loaded second = snapshot([&](MemTable &table) {
        auto fields = TableReader::open(path);
        auto rows = TableReader::open(path);
        load(table, *fields, *rows, 1, {1, 0, false});
    });
    // A load that failed would leave no rows, and the comparisons below could then pass on two
    // equal errors.
    ASSERT_FALSE(second.rows.isEmpty());
    auto reader = TableReader::open(path);
    MemTable first;
    // The reader has now been through sheet 0; none of those rows may turn up when sheet 1 is
    // loaded from it next.
    reader->defineFields(first, 0);
    const Loaded other = snapshot([&](MemTable &table) { load(table, *reader, *reader, 1, {1, 0, false}); });
    EXPECT_EQ(other, second);
    const Loaded twice = snapshot([&](MemTable &table) {
        load(table, *reader, *reader, 1, {1, 0, false});
        table.emptyDataSet();
        // The rows kept for sheet 1 went into the first load, and no defineFields() comes before
        // this call, so readRows() has to go back to the file.
        reader->readRows(table, 1, {1, 0, false});
    });
    EXPECT_EQ(twice, second);
}

TEST(SheetRowCache, GivesBackWhatItKeptInOrder)
{
    const QByteArray big(300 * 1024, 'x'); // larger than a block
    // The row numbers are out of order and have gaps, as replay() must follow the order of add()
    // and not sort. The list also has a row without cells, a null view beside an empty one, and a
    // big cell both at the start and in the middle of a row.
    const std::vector<std::pair<int, std::vector<QByteArrayView>>> rows = {
        {0, {QByteArrayView("Code"), QByteArrayView(), QByteArrayView("Name")}},
        {3, {}},
        {1, {QByteArrayView("", 0), QByteArrayView("caf\xC3\xA9")}},
        {7, {QByteArrayView(big), QByteArrayView("after the big one")}},
        {8, {QByteArrayView("last")}},
        {9, {QByteArrayView("a"), QByteArrayView("bc"), QByteArrayView(big), QByteArrayView("d")}},
    };
    SheetRowCache cache;
    for (const auto &[row, cells] : rows)
        cache.add(row, cells);
    size_t next = 0;
    cache.replay([&](int row, std::span<const QByteArrayView> cells) {
        SCOPED_TRACE(row);
        EXPECT_LT(next, rows.size());
        const auto &[expectedRow, expected] = rows[next++];
        EXPECT_EQ(row, expectedRow);
        EXPECT_EQ(cells.size(), expected.size());
        for (size_t c = 0; c < cells.size() && c < expected.size(); ++c) {
            // Compared on its own because a null view and an empty view are equal under ==.
            EXPECT_EQ(cells[c].isNull(), expected[c].isNull());
            EXPECT_EQ(cells[c], expected[c]);
        }
        return true;
    });
    EXPECT_EQ(next, rows.size());
}

// Views into text that stays put come back pointing into it, not copied; views beside it are
// copied as any other.
TEST(SheetRowCache, KeepsReferencesIntoLastingText)
{
    const QByteArray lasting("alphabetagamma");
    // The same bytes as the first nine of the pool at another address, so only the position, not
    // the text, can tell the two apart.
    const QByteArray elsewhere("alphabeta");
    const QByteArrayView pool(lasting);
    const std::vector<QByteArrayView> cells = {pool.sliced(0, 5), pool.sliced(5, 4), pool.sliced(14, 0),
                                               QByteArrayView(), QByteArrayView(elsewhere), pool.sliced(9, 5)};
    // A copy longer than the block has room for moves the row begun so far to a new block.
    const QByteArray big(100 * 1024, 'y');
    const std::vector<QByteArrayView> spilling = {pool.sliced(0, 5), QByteArrayView(elsewhere), QByteArrayView(big),
                                                  pool.sliced(9, 5)};
    SheetRowCache cache;
    cache.add(0, cells, pool);
    cache.add(1, cells); // without a lasting text: everything copied
    cache.add(2, spilling, pool);
    int rows = 0;
    cache.replay([&](int row, std::span<const QByteArrayView> back) {
        ++rows;
        SCOPED_TRACE(row);
        const std::vector<QByteArrayView> &sent = row == 2 ? spilling : cells;
        EXPECT_EQ(back.size(), sent.size());
        for (size_t c = 0; c < back.size() && c < sent.size(); ++c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(back[c], sent[c]);
            EXPECT_EQ(back[c].isNull(), sent[c].isNull());
            // The end is inclusive so that the empty slice at offset 14 of 14 counts as inside the
            // pool: 14 + 0 <= 14.
            const bool inPool = sent[c].data() >= pool.data() && sent[c].data() + sent[c].size() <= pool.data() + pool.size();
            // Nulls are left out: their pointers are equal however the row was added, which row 1
            // would count as a failure.
            if (!sent[c].isNull()) {
                EXPECT_EQ(back[c].data() == sent[c].data(), row != 1 && inPool);
            }
        }
        return true;
    });
    EXPECT_EQ(rows, 3);
}

TEST(SheetRowCache, StoppingEmptiesIt)
{
    SheetRowCache cache;
    for (int row = 0; row < 10; ++row)
        cache.add(row, std::vector<QByteArrayView>{QByteArrayView("value")});
    int seen = 0;
    // The callback returns false on the third row, which is still counted. The other seven are
    // dropped, so the second replay() finds nothing and seen stays 3.
    cache.replay([&](int, std::span<const QByteArrayView>) { return ++seen < 3; });
    EXPECT_EQ(seen, 3);
    cache.replay([&](int, std::span<const QByteArrayView>) { return ++seen, true; });
    EXPECT_EQ(seen, 3);
}

// Workbook cells are trimmed on their UTF-8 bytes; the blanks beyond ASCII must go exactly as
// QString::trimmed() takes them, and other characters at the edges must stay.
TEST(SinglePass, WorkbookCellsTrimmedAsQStringDoes)
{
    // "à" is the bytes C3 A0 and a no-break space is C2 A0, so trimming by single bytes would
    // damage the text that ends in "à". The last text is blank throughout and becomes empty.
    const QStringList texts = {
        QStringLiteral("  plain  "),
        QStringLiteral("\u00a0no-break\u00a0"),
        QStringLiteral("\u3000ideographic\u3000\u3000"),
        QStringLiteral("\u2028line separator \u2029"),
        QStringLiteral("\u202f\u205f\u1680 mixed \t\u2000\u200a"),
        QStringLiteral("caf\u00e9"),
        QStringLiteral("\u65e5\u672c"),
        QStringLiteral("\u00e9 accents at both ends \u00e0"),
        QStringLiteral("\U0001F600 beyond 16 bits \U0001F600"),
        QStringLiteral("\u00a0\u3000 "),
    };
    MemTable source;
    // Keeps each row from being entirely blank, as the last text trims to nothing.
    source.addField(QStringLiteral("KEY"), FieldType::WideString, 10);
    source.addField(QStringLiteral("TEXT"), FieldType::WideString, 100);
    source.createDataSet();
    for (const QString &text : texts)
        source.appendRecord({QStringLiteral("k"), text});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blanks.xlsx"));
    TableWriter::forFile(path)->write(source, path);
    auto table = loadTable(path);
    ASSERT_EQ(table->recordCount(), texts.size());
    for (int r = 0; r < texts.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(table->cellText(r, 1), texts[r].trimmed());
        // A cell of nothing but blanks becomes an empty text, not a Null.
        EXPECT_FALSE(table->cell(r, 1).isNull());
    }
}
