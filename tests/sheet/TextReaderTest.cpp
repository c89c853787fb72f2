/*
 * Writes small text files byte by byte and checks what the text reader makes of them: field names,
 * cells or the message of the error. Tables of cases run through loadTable(), which defines the
 * fields from the first line, adds the column Checked and reads the rows. Files that must load are
 * compared through rowsOf(), which marks Null apart from an empty text; loadError() turns a
 * failure into a string to compare. The limits in ExtractProcess are shared state, so the test
 * that changes them puts them back.
 */
#include "SheetTestSupport.h"

#include "AppError.h"
#include "ExtractProcess.h"
#include "TextSource.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One file and what must load from it. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores.
struct TextCase
{
    const char *name;
    // Text with zero bytes in it must come with its length, or it ends at the first zero: a byte
    // order mark and seven UTF-16 units make 16.
    QByteArray bytes;
    QString delimiter;
    QStringList fields;
    QList<QStringList> rows; // without the control column; "<null>" for Null
};

// Takes the first columns only, so that the caller can leave out the control column behind them.
// Null, for which cell() gives an invalid value, becomes "<null>".
QList<QStringList> rowsOf(MemTable &table, int fields)
{
    QList<QStringList> rows;
    for (int r = 0; r < table.recordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < fields; ++f)
            row << (table.cell(r, f).isValid() ? table.cellText(r, f) : QStringLiteral("<null>"));
        rows << row;
    }
    return rows;
}

class DelimitedText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(DelimitedText, LoadsFieldsAndRows)
{
    const TextCase &c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.csv"));
    writeFile(path, c.bytes);
    auto table = loadTable(path, c.delimiter);
    QStringList names = table->fieldNames();
    // Works only for files with at least one field: without any, loadTable() returns before it
    // adds Checked, and there would be no last name to remove.
    names.removeLast(); // the window's control column
    EXPECT_EQ(names, c.fields);
    EXPECT_EQ(rowsOf(*table, int(c.fields.size())), c.rows);
}

const QString kNull = QStringLiteral("<null>");

// A separator opens another value even when nothing follows, so "x," under A,B gives "x" and an
// empty text, while "x" alone under A,B,C leaves two Nulls. A quote opens a quoted value only as
// its first character: ab"c,d" splits at the comma into ab"c and d". Bytes that are not valid
// UTF-8, in a file that holds no valid UTF-8 character beyond ASCII, are taken one by one as
// Windows-1252, so the bytes ED A0 80 of an encoded surrogate give three characters.
INSTANTIATE_TEST_SUITE_P(
    TextReader, DelimitedText,
    ::testing::Values(
        TextCase{"commas_noquotes", "Item Code,Qty\nA1,5\nB2,6\n", QStringLiteral(","), {"ITEMCODE", "QTY"},
                 {{"A1", "5"}, {"B2", "6"}}},
        TextCase{"windows_line_breaks", "Code;Name\r\nA;x\r\nB;y", QStringLiteral(";"), {"CODE", "NAME"},
                 {{"A", "x"}, {"B", "y"}}},
        TextCase{"old_mac_line_breaks", "Code|Name\rA|x\rB|y\r", QStringLiteral("|"), {"CODE", "NAME"},
                 {{"A", "x"}, {"B", "y"}}},
        TextCase{"only_first_character_of_delimiter", "a;b,c\n1;2,3\n", QStringLiteral(";,"), {"A", "B,C"}, {{"1", "2,3"}}},
        TextCase{"blanks_belong_to_values", "A,B\n  x , y\n", QStringLiteral(","), {"A", "B"}, {{"  x ", " y"}}},
        TextCase{"quoted_values", "A,B\n\"x,1\",\"say \"\"hi\"\"\"\n", QStringLiteral(","), {"A", "B"},
                 {{"x,1", "say \"hi\""}}},
        TextCase{"quoted_line_break", "A,B\n\"two\nlines\",z\n", QStringLiteral(","), {"A", "B"}, {{"two\nlines", "z"}}},
        TextCase{"text_after_the_closing_quote_joins_the_value", "A,B\n\"ab\"cd,\"x\"\"\"\n", QStringLiteral(","), {"A", "B"},
                 {{"abcd", "x\""}}},
        TextCase{"quote_inside_a_value_is_kept", "A,B\nab\"c,d\"\n", QStringLiteral(","), {"A", "B"}, {{"ab\"c", "d\""}}},
        TextCase{"empty_quoted_value", "A,B\n\"\",x\n", QStringLiteral(","), {"A", "B"}, {{"", "x"}}},
        TextCase{"quote_left_open_runs_to_the_end", "A,B\nx,\"y,\nz", QStringLiteral(","), {"A", "B"}, {{"x", "y,\nz"}}},
        TextCase{"trailing_separator_gives_empty_value", "A,B\nx,\n", QStringLiteral(","), {"A", "B"}, {{"x", ""}}},
        TextCase{"empty_lines_give_no_rows", "A,B\n\nx,y\n\n", QStringLiteral(","), {"A", "B"}, {{"x", "y"}}},
        TextCase{"empty_first_value_kept", "A,B\n,y\n", QStringLiteral(","), {"A", "B"}, {{"", "y"}}},
        TextCase{"short_line_leaves_nulls", "A,B,C\nx\n", QStringLiteral(","), {"A", "B", "C"}, {{"x", kNull, kNull}}},
        TextCase{"tab_delimiter", "A\tB\nx\ty\n", QStringLiteral("\t"), {"A", "B"}, {{"x", "y"}}},
        TextCase{"delimiter_beyond_ascii", "A\xC2\xA7" "B\xC2\xA7" "C\nx\xC2\xA7\"y\xC2\xA7z\"\xC2\xA7\n", QStringLiteral("\u00a7"),
                 {"A", "B", "C"}, {{"x", "y\u00a7z", ""}}},
        TextCase{"utf8_without_bom", "Name\nK\xC3\xB6ln\n", QStringLiteral(","), {"NAME"}, {{QStringLiteral("Köln")}}},
        TextCase{"utf8_with_bom", "\xEF\xBB\xBFName\n\xE2\x82\xAC""5\n", QStringLiteral(","), {"NAME"}, {{QStringLiteral("€5")}}},
        TextCase{"utf16le_with_bom", QByteArray("\xFF\xFEN\0a\0m\0e\0\n\0\xAC\x20x\0", 16), QStringLiteral(","), {"NAME"},
                 {{QStringLiteral("€x")}}},
        TextCase{"utf16be_with_bom", QByteArray("\xFE\xFF\0N\0\n\0\xE9", 8), QStringLiteral(","), {"N"}, {{QStringLiteral("é")}}},
        TextCase{"windows_1252_otherwise", "Name\nK\xF6ln \x80\x39\n", QStringLiteral(","), {"NAME"},
                 {{QStringLiteral("Köln €9")}}},
        TextCase{"overlong_utf8_is_windows_1252", "N\nx\xC0\xAF\n", QStringLiteral(","), {"N"}, {{QStringLiteral("x\u00c0\u00af")}}},
        TextCase{"encoded_surrogate_is_windows_1252", "N\n\xED\xA0\x80\n", QStringLiteral(","), {"N"},
                 {{QStringLiteral("\u00ed\u00a0\u20ac")}}},
        TextCase{"beyond_unicode_is_windows_1252", "N\n\xF4\x90\x80\x80\n", QStringLiteral(","), {"N"},
                 {{QStringLiteral("\u00f4\u0090\u20ac\u20ac")}}},
        TextCase{"utf8_cut_at_the_end_is_windows_1252", "N\nx\xE2\x82", QStringLiteral(","), {"N"}, {{QStringLiteral("x\u00e2\u201a")}}},
        TextCase{"header_without_name_skipped", "A,,C\n1,2,3\n", QStringLiteral(","), {"A", "C"}, {{"1", "3"}}},
        TextCase{"empty_values_beyond_the_header_lose_nothing", "A,B\nx,y,,\n", QStringLiteral(","), {"A", "B"},
                 {{"x", "y"}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Long lines of values of every length, plain and quoted, so that values, separators and line
// breaks fall on every position the reader scans in steps; the values come back as written.
TEST(TextReader, ValuesOfEveryLengthAndPlace)
{
    struct Case
    {
        const char *name;
        QByteArray separator;
        QByteArray lineEnd;
        // Without a break after the last line the reader has to finish the last row at the end of
        // the file; the number of rows is the same either way.
        bool endsWithLineEnd;
    };
    const Case cases[] = {
        {"comma_lf", ",", "\n", true},
        {"tab_crlf", "\t", "\r\n", false},
        {"semicolon_cr", ";", "\r", true},
        // Its first byte also starts the no-break space inside the values.
        {"two_byte_separator_crlf", "\xC2\xA7", "\r\n", true},
    };
    // Five columns meet the five remainders of (r + col) % 5, so each line has one quoted value,
    // one with a no-break space and three plain ones.
    const int columns = 5;
    const QByteArray letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Cuts a text out of the 36 characters repeated, so that neighbours differ: plain(3, 35) is
    // "9ab". A value shifted by a byte or taken from the next column thus shows.
    const auto plain = [&](int length, int offset) {
        QByteArray text;
        for (int i = 0; i < length; ++i)
            text += letters.at((offset + i) % letters.size());
        return text;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes;
        for (int col = 0; col < columns; ++col)
            bytes += (col ? c.separator : QByteArray()) + "C" + QByteArray::number(col);
        QList<QStringList> expected;
        for (int r = 0; r < 300; ++r) {
            bytes += c.lineEnd;
            QStringList row;
            for (int col = 0; col < columns; ++col) {
                // 71 is prime, so down a column the steps of 7 reach every length from 0 to 70
                // within 71 rows; r = 10 and col = 1 give 83 % 71 = 12. Empty values never make an
                // empty line, which would give no row, as the four separators remain.
                const int length = (r * 7 + col * 13) % 71;
                QByteArray value = plain(length, r + col);
                QByteArray written = value;
                switch ((r + col) % 5) {
                case 3:
                    value = plain(length / 2, r) + c.separator + "\"" + c.lineEnd + plain(length - length / 2, col);
                    // replace() changes the array it is called on, so it works on a copy; value
                    // keeps its single quote for the expected row.
                    written = '"' + QByteArray(value).replace("\"", "\"\"") + '"';
                    break;
                case 4:
                    value.insert(length / 2, "\xC2\xA0");
                    written = value;
                    break;
                }
                bytes += (col ? c.separator : QByteArray()) + written;
                row << QString::fromUtf8(value);
            }
            expected << row;
        }
        if (c.endsWithLineEnd)
            bytes += c.lineEnd;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.csv"));
        writeFile(path, bytes);
        auto table = loadTable(path, QString::fromUtf8(c.separator));
        EXPECT_EQ(rowsOf(*table, columns), expected);
    }
}

TEST(TextReader, RangeCountsLinesAfterTheHeader)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("range.txt"));
    QByteArray bytes = "N\n";
    for (int i = 1; i <= 120; ++i)
        bytes += QByteArray::number(i) + '\n';
    writeFile(path, bytes);
    struct Case
    {
        const char *name;
        RowRange range;
        int count;
        QString first;
    };
    const Case cases[] = {
        {"limited", {1, 500, true}, 120, QStringLiteral("1")},
        {"limited_inside", {3, 5, true}, 3, QStringLiteral("3")},
        {"unlimited_from", {100, 5, false}, 21, QStringLiteral("100")},
        {"minus_one_means_first", {-1, 2, true}, 2, QStringLiteral("1")},
        {"zero_reads_the_header_too", {0, 1, true}, 2, QStringLiteral("N")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto table = loadTable(path, QStringLiteral(","), 0, c.range);
        ASSERT_EQ(table->recordCount(), c.count);
        EXPECT_EQ(table->cellText(0, 0), c.first);
    }
}

// Returns the message of an AppError, or a fixed text when the file loads. Any other exception
// passes through and fails the test.
QString loadError(const QString &path, const QString &delimiter)
{
    try {
        loadTable(path, delimiter);
    } catch (const AppError &error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

// A value beyond the header's columns has no field to go to; the line is named, not cut.
TEST(TextReader, LineWithMoreValuesThanTheHeaderStopsTheLoad)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"one_value_too_many", "Code,Description\nA01,North, East\n", QStringLiteral("Line 2 has 3 values, but the header line has only 2.")},
        {"many_too_many", "A\n1,2,3\n", QStringLiteral("Line 2 has 3 values, but the header line has only 1.")},
        {"later_line_after_an_empty_one", "A,B\nx,y\n\nz,w,\"v\"\n", QStringLiteral("Line 4 has 3 values, but the header line has only 2.")},
        {"value_after_empty_ones", "A,B\nx,y,,v\n", QStringLiteral("Line 2 has 4 values, but the header line has only 2.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wide.csv"));
        writeFile(path, c.bytes);
        EXPECT_EQ(loadError(path, QStringLiteral(",")).toStdString(), c.message.toStdString());
    }
}

// A file that holds UTF-8 was written in UTF-8: a line with a stray byte is named, never the whole
// file read again as Windows-1252 with every other character changed. Half of a surrogate pair in
// UTF-16 is no character either.
TEST(TextReader, TextThatIsNoCharacterIsNamedNotReadAsSomethingElse)
{
    struct Case
    {
        // The ending decides whether the file is opened as JSON or as delimited text, and the name
        // itself appears in the message.
        const char *file;
        QByteArray bytes;
        int line;
        bool utf16 = false;
    };
    const Case cases[] = {
        {"after.csv", "Code,Name\nA1,Zo\xC3\xAB M\xC3\xBCller \xE6\x9D\xB1\xE4\xBA\xAC\nA2,bad \xFF byte\n", 3},
        {"before.csv", "Code,Name\nA1,caf\xE9\nA2,x\nA3,\xE6\x9D\xB1\n", 2},
        {"header.csv", "Co\x80" "de,Name\nA1,\xC3\xAB\n", 1},
        {"records.json", "{\"Agent\":[{\"CODE\":\"Zo\xC3\xAB\"},\n{\"CODE\":\"\xC3\"}]}", 2},
        {"utf16le.csv", QByteArray("\xFF\xFEN\0\n\0\x3D\xD8x\0\n\0", 12), 2, true},
        {"utf16be.csv", QByteArray("\xFE\xFF\0N\0\n\0x\0\n\xDE\x00", 12), 3, true},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        writeFile(path, c.bytes);
        const QString expected =
            (c.utf16 ? QStringLiteral("The file %1 cannot be read: line %2 holds half of a UTF-16 surrogate pair, which is no "
                                      "character. Correct the line and load it again.")
                     : QStringLiteral("The file %1 cannot be read: line %2 holds bytes that are not UTF-8, in a file written "
                                      "in UTF-8. Correct the line, or save the file as UTF-8 again, and load it again."))
                .arg(QString::fromLatin1(c.file))
                .arg(c.line);
        EXPECT_EQ(loadError(path, path.endsWith(QLatin1String(".json")) ? QString() : QStringLiteral(",")).toStdString(),
                  expected.toStdString());
    }
}

// One column whose name holds another common delimiter is a file read with the wrong one: refused
// naming the one it holds most. One column without one, or two columns, load as they are.
TEST(TextReader, OneColumnNamedWithAnotherDelimiterIsRefusedNamingIt)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString used;
        QString likely; // empty: loads
    };
    // One bar against two semicolons in "A|B;C;D" names the semicolon. "CODE;DESCRIPTION," has a
    // second header cell without a name, which is skipped, so the file still has one column. In
    // the quoted case the comma is the delimiter in use and so not another one.
    const Case cases[] = {
        {"semicolons_read_with_commas", "CODE;DESCRIPTION\nQ1;Qa\n", QStringLiteral(","), QStringLiteral("\";\"")},
        {"tabs_read_with_commas", "CODE\tDESCRIPTION\nQ1\tQa\n", QStringLiteral(","), QStringLiteral("a tab")},
        {"bars_read_with_semicolons", "CODE|NAME|AREA\nQ1|Qa|N\n", QStringLiteral(";"), QStringLiteral("\"|\"")},
        {"commas_read_with_tabs", "CODE,DESCRIPTION\nQ1,Qa\n", QStringLiteral("\t"), QStringLiteral("\",\"")},
        {"the_most_frequent_wins", "A|B;C;D\n1|2;3;4\n", QStringLiteral(","), QStringLiteral("\";\"")},
        {"an_empty_header_cell_beside_it", "CODE;DESCRIPTION,\nQ1;Qa,\n", QStringLiteral(","), QStringLiteral("\";\"")},
        {"one_plain_column_loads", "CODE\nQ1\n", QStringLiteral(","), QString()},
        {"two_columns_load", "CODE;X,DESCRIPTION\nQ1,Qa\n", QStringLiteral(","), QString()},
        {"its_own_delimiter_in_quotes_loads", "\"CODE,DESCRIPTION\"\nQ1\n", QStringLiteral(","), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("agents.csv"));
        writeFile(path, c.bytes);
        const QString message = loadError(path, c.used);
        if (c.likely.isEmpty()) {
            EXPECT_EQ(message.toStdString(), "<no error>");
            continue;
        }
        const QString used = c.used == QLatin1String("\t") ? QStringLiteral("a tab") : QStringLiteral("\"%1\"").arg(c.used);
        // The name of the column comes in between, so only the start and the end of the message
        // are compared.
        EXPECT_TRUE(message.startsWith(QStringLiteral("The text file agents gives one column, \""))) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("the file is likely delimited by %1, not by %2. Load it with %1 as its "
                                                    "delimiter.")
                                         .arg(c.likely, used)))
            << message.toStdString();
    }
}

// A header line costs memory by its columns and its bytes: beyond a quarter of what the readers
// may use it is refused before any name is read, naming the count; without a bound it loads.
TEST(TextReader, AHeaderBeyondWhatTheReadersMayUseIsRefusedEarly)
{
    const ExtractProcess::Limits defaults = ExtractProcess::limits();
    // Runs on every way out of the test, so that later tests do not inherit the 1 MB. It holds
    // defaults by reference, which must therefore be declared before it.
    const auto restore = qScopeGuard([&] { ExtractProcess::setLimits(defaults); });
    // Builds a header of distinct names padded on the left: names(1000, 4) runs from NNN0 to N999.
    // The one data line is all separators with a 1 in the last column, so a file that passes the
    // check has a row to load.
    const auto names = [](int count, int width) {
        QByteArrayList list;
        for (int i = 0; i < count; ++i)
            list << QByteArray::number(i).rightJustified(width, 'N');
        return list.join(',') + "\n" + QByteArray(count - 1, ',') + "1\n";
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
        qint64 memoryMB;
        int refusedColumns; // 0: loads
    };
    // A quarter of 1 MB is 262144 bytes. The 1000 names fill only 4999 bytes and are refused for
    // their number, where 600 pass; two names of 20000 bytes are refused for their length.
    const Case cases[] = {
        {"many_names", names(1000, 4), 1, 1000},
        {"fewer_names", names(600, 4), 1, 0},
        {"few_huge_names", names(2, 20000), 1, 2},
        {"many_names_without_a_bound", names(1000, 4), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExtractProcess::Limits limits = defaults;
        limits.memoryBytes = c.memoryMB << 20;
        ExtractProcess::setLimits(limits);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wide.csv"));
        writeFile(path, c.bytes);
        const QString message = loadError(path, QStringLiteral(","));
        if (c.refusedColumns == 0) {
            EXPECT_EQ(message.toStdString(), "<no error>");
            continue;
        }
        EXPECT_TRUE(message.startsWith(QStringLiteral("The text file wide.csv cannot be read: its first line names %1 columns, "
                                                      "which would take about ")
                                           .arg(c.refusedColumns)))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("more than a quarter of the 1 MB the readers may use (ReaderMemoryMB in "
                                                    "Install.ini). Check the file and its delimiter.")))
            << message.toStdString();
    }
}

// The window adds its control columns and loads the rows even when the header gave no fields.
TEST(TextReader, FileWithoutRowsSaysSoWhenLoaded)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int fields;
    };
    const Case cases[] = {
        {"header_only", "Code,Qty\n", 2},
        {"header_and_empty_lines", "Code,Qty\r\n\r\n\n", 2},
        {"nothing", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("good.csv"));
        writeFile(path, c.bytes);
        // loadTable() would not do here: it returns before reading rows when the file gave no
        // fields, as the empty file does.
        auto reader = TableReader::open(path, QStringLiteral(","));
        MemTable table;
        reader->defineFields(table, 0);
        EXPECT_EQ(table.fieldCount(), c.fields);
        // With Checked even the empty file has a table of one column, so readRows() is reached and
        // has to report the lack of rows itself.
        table.addField(QStringLiteral("Checked"), FieldType::String, 1);
        table.createDataSet();
        try {
            reader->readRows(table, 0, {1, 0, false});
            ADD_FAILURE() << "loaded without an error";
        } catch (const AppError &error) {
            EXPECT_EQ(error.message().toStdString(), "The text file good holds no rows.");
        }
    }
}

TEST(TextReader, TextFileWithoutDelimiterIsToldToChooseOne)
{
    QTemporaryDir dir;
    // "list.TXT" is there because the ending has to be recognised in capitals too.
    for (const char *name : {"good.csv", "list.TXT", "tabs.tsv"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QString::fromLatin1(name));
        writeFile(path, "Code,Qty\nA,1\n");
        // Two blanks count as no delimiter at all, unlike a tab, which is a valid one.
        for (const QString &blank : {QString(), QStringLiteral("  ")}) {
            try {
                TableReader::open(path, blank);
                ADD_FAILURE() << "opened without a delimiter";
            } catch (const AppError &error) {
                EXPECT_EQ(error.message(), QStringLiteral("%1 is a text file: choose its delimiter with \"Get File 2...\".").arg(path));
            }
        }
    }
}

TEST(TextReader, DuplicateAndEmptyNamesAreRefused)
{
    QTemporaryDir dir;
    const QString dup = dir.filePath(QStringLiteral("dup.csv"));
    // Both names become ITEMCODE once blanks and signs are dropped and the case is evened out, and
    // a table must not get the same field twice.
    writeFile(dup, "Item Code,ITEM-CODE\n1,2\n");
    EXPECT_THROW(loadTable(dup, QStringLiteral(",")), AppError);
    const QString empty = dir.filePath(QStringLiteral("empty.csv"));
    // "(-)" is not blank but has no character left once its signs are dropped, and that is
    // refused; a header cell with nothing in it is skipped instead.
    writeFile(empty, "A,(-)\n1,2\n");
    EXPECT_THROW(loadTable(empty, QStringLiteral(",")), AppError);
}

TEST(TextReader, MissingFileIsAClearError)
{
    EXPECT_THROW(TableReader::open(QStringLiteral("/nonexistent/x.csv"), QStringLiteral(",")), AppError);
}

TEST(TextReader, OneSheetNamedAfterTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orders.csv"));
    writeFile(path, "A\n1\n");
    // A text file has no sheets, so it offers one table, named after the file without its ending.
    EXPECT_EQ(TableReader::open(path, QStringLiteral(","))->tableNames(), QStringList{QStringLiteral("orders")});
}

} // namespace
