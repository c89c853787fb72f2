/*
 * Reads spreadsheet and text fixtures through loadTable, TableReader or XlsxSource and compares
 * field names, record counts and cell texts, or the message of the AppError that refuses a file.
 * Expectations sit mostly in case tables, and one loop or parameterised test runs every row of a
 * table. Tests over shared fixtures start with a skip macro; others take the project's own
 * fixtures, or write altered or hand-built workbooks into a QTemporaryDir that must outlive the
 * load. Two things reach past one test: the KX_SHEET_EXTRACT environment variable, which must be
 * unset again, and the process itself, in which several workbooks are read one after another.
 */
#include "SheetTestSupport.h"

#include "AppError.h"
#include "TestPaths.h"
#include "XlsxSource.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Loads a fixture that must be refused with a message holding the words given; returns the message.
QString refusal(const char *file, const char *words)
{
    try {
        loadTable(TestPaths::fixture(QStringLiteral("sheet/") + QString::fromLatin1(file)));
        // ADD_FAILURE records the failure and goes on, where FAIL would not compile because it
        // returns nothing from a function that returns a QString. The caller then gets an empty
        // string, so a check that some word is absent still passes, but the test has already
        // failed here.
        ADD_FAILURE() << "loaded without an error";
    } catch (const AppError &error) {
        // The words may stand anywhere in the message, so a case can give a fragment or the whole
        // sentence. When they are missing, the full message is printed.
        EXPECT_TRUE(error.message().contains(QLatin1String(words))) << error.message().toStdString();
        return error.message();
    }
    return QString();
}

// One expected cell. The row counts records from 0 below the header row, so {0, "TYPE", "Apple"}
// is the cell in the sheet's second row under TYPE. The field is looked up by name, so a cell can
// be checked in a column that the case does not list among its fields.
struct Cell
{
    int row;
    QString field;
    QString text;
};

// One sheet of one shared workbook with what it must give. A filled error decides the whole case:
// the load must then fail, and the fields, rows and cells are not looked at.
struct WorkbookCase
{
    const char *file;
    // Counted from 0 in workbook order, so 1 is the second sheet.
    int sheet;
    QStringList fields;      // leading fields to compare; empty: the sheet gives no fields
    int rows;                // -1: not compared
    std::vector<Cell> cells;
    QString error;           // part of the message when the file must fail
};

// What a spreadsheet program shows in these real files (formulas give their stored results).
const WorkbookCase kShared[] = {
    {"inventory-table.xlsx", 0, {"ITEM", "TYPE", "QUANTITY"}, -1, {{0, "TYPE", "Apple"}, {0, "QUANTITY", "50"}}, {}},
    {"readings.xlsx", 0, {"STATION", "CELSIUS", "HUMIDITY", "PRESSURE"}, -1, {{1, "STATION", "Paris"}, {1, "CELSIUS", "18.5"}}, {}},
    {"date_iso.xlsx", 0, {"01012021"}, -1, {{0, "01012021", "01/01/2021 10:10:10"}, {1, "01012021", "10:10:10"}}, {}},
    {"errors.xlsx", 0, {"#DIV0!"}, -1, {{0, "#DIV0!", "#NAME?"}, {1, "#DIV0!", "#VALUE!"}}, {}},
    {"has_x000D_.xlsx", 0, {"ABCDEF"}, 0, {}, {}},
    {"inlineStr_cdata.xlsx", 0, {"HELLOCDATA", "WORLD"}, -1, {{0, "HELLOCDATA", "12345"}, {0, "WORLD", "NormalText"}}, {}},
    {"issue644.xlsx", 0, {"10", "1.04139268515823"}, -1, {{0, "10", "25"}}, {}},
    {"richtext-namespaced.xlsx", 0, {"INLINESTRINGLINE2LINE3", "SHAREDSTRINGLINE2LINE3"}, 0, {}, {}},
    {"whitespace_trim.xlsx", 0, {"TRIMMEDVALUE", "\tVALUEWITHTABS"}, -1, {{0, "TRIMMEDVALUE", "line1\nline2"}}, {}},
    {"table_with_absolute_paths.xlsx", 0, {"ITEM", "NAME"}, -1, {{0, "NAME", "North"}, {2, "ITEM", "101"}}, {}},
    {"non_monotonic_si.xlsx", 0, {"1", "2", "3"}, -1, {{0, "3", "6"}}, {}},
    {"shared_formula_simple.xlsx", 0, {"1", "2"}, -1, {{1, "2", "6"}}, {}},
    {"empty_shared_string.xlsx", 0, {"ABC"}, -1, {}, {}},
    {"merged_range.xlsx", 0, {"A1", "B1", "C1", "E1"}, -1, {{0, "A1", "A3"}}, {}},
    {"string-ref.xlsx", 1, {"COL1"}, 1, {{0, "COL1", "-8086931554011838357"}}, {}},
    {"issue_174.xlsx", 0, {"YOURREF#", "CONTACTNAME"}, -1, {{0, "WEIGHT", "1.5"}, {0, "MATERIALCOST", "1.201"}}, {}},
    {"issue221.xlsm", 0, {"CELL_A1", "CELL_B1"}, 1, {{0, "CELL_B1", "Cell_B2"}}, {}},
    {"temperature-fallible.xlsx", 0, {"LABEL", "VALUE", "NOTES"}, -1, {{0, "VALUE", "22.2222"}}, {}},
    {"empty_sheet.xlsx", 0, {}, 0, {}, {}},
    {"header-row.xlsx", 0, {}, 0, {}, QStringLiteral("The first row of the sheet \"Sheet1\" is empty: no column names (the first cells are in row 3).")},
    {"issue_567_absolute_shared.xlsx", 0, {}, 0, {}, QStringLiteral("Duplicate field name")},
    {"formula.issue.xlsx", 0, {}, 0, {}, QStringLiteral("Duplicate field name")},
    {"issue444.xls", 0, {"0", "FIRSTNAME", "LASTNAME"}, -1, {{0, "FIRSTNAME", "Dulce"}, {0, "DATE", "15/10/2017"}, {0, "ID", "1562"}}, {}},
    {"date.xls", 0, {"01012021"}, -1, {{0, "01012021", "02/01/2021"}, {1, "01012021", "255:10:10"}}, {}},
    {"date_1904.xls", 0, {"01012021"}, -1, {{0, "01012021", "02/01/2021"}, {1, "01012021", "255:10:10"}}, {}},
    {"malformed_format.xls", 0, {"GENNAIO", "FEBBRAIO"}, -1, {{0, "GENNAIO", "1"}}, {}},
    {"sst_continue.xls", 0, {"THISISALONGSTRINGWITHASERIALNUMBERATTHEEND0001"}, -1,
     {{0, "THISISALONGSTRINGWITHASERIALNUMBERATTHEEND0001", "This is a long string with a serial number at the end 0002"}}, {}},
    {"xls_ref_String.xls", 0, {"AA"}, 3, {{0, "AA", "bb"}, {1, "AA", "aa"}, {2, "AA", "bb"}}, {}},
    {"xls_formula.xls", 0, {"10"}, 3, {{0, "10", "20"}, {1, "10", "110"}, {2, "10", "65"}}, {}},
    {"issues.xls", 0, {"1"}, -1, {{0, "1", "1.5"}, {1, "1", "ab"}, {2, "1", "FALSE"}, {4, "1", "20/10/2016"}}, {}},
    {"any_sheets.xls", 0, {"1", "2"}, -1, {{0, "1", "3"}}, {}},
    {"any_sheets.xls", 3, {}, 0, {}, {}}, // a chart sheet holds no cells
    {"picture.xls", 0, {}, 0, {}, {}},
    {"too_small.xls", 0, {}, 0, {}, QStringLiteral("not a workbook")},
    // Workbooks freexl gives up on: read from their records, or refused for what they are.
    {"capitalized_wbook_stream.xls", 0, {}, 0, {}, {}},
    {"biff5-rich-text-string.xls", 0, {"ELECTORALDIVISIONOFSOMERSETEAST;FIELDCÓRNËTCYNO.5,ZWAGERSHÓÊN."}, -1,
     {{1, "ELECTORALDIVISIONOFSOMERSETEAST;FIELDCÓRNËTCYNO.5,ZWAGERSHÓÊN.", "1788"}}, {}},
    {"OOM_alloc.xls", 1, {"NEWDEALS", "CONTRACTS"}, -1, {{0, "NEWDEALS", "Physical Gas"}, {1, "CONTRACTS", "Buy"}}, {}},
    {"empty-string.xls", 0, {"FALSE"}, 0, {}, {}},
    {"issue_385.xls", 0, {}, 0, {}, QStringLiteral("it is protected by a password")},
    {"misc_biff5_parsing.xls", 0, {}, 0, {}, QStringLiteral("it is in the Excel 5.0/95 format")},
};

// Holds no state; it exists so that the one test body below can run once for each entry of
// kShared.
class SharedWorkbook : public ::testing::TestWithParam<WorkbookCase>
{
};

TEST_P(SharedWorkbook, ShowsTheValuesOrFailsClearly)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    const WorkbookCase &c = GetParam();
    const QString path = TestPaths::sharedFixture(QStringLiteral("sheets/") + QString::fromLatin1(c.file));
    // The refusal branch comes first and returns, since a refused file yields no table to compare.
    // FAIL also leaves the test at once, which works here because a test body returns void.
    if (!c.error.isEmpty()) {
        try {
            loadTable(path, QString(), c.sheet);
            FAIL() << "loaded without an error";
        } catch (const AppError &error) {
            EXPECT_TRUE(error.message().contains(c.error)) << error.message().toStdString();
        }
        return;
    }
    auto table = loadTable(path, QString(), c.sheet);
    // A case without fields is settled by the field count alone, and the return means that its
    // rows and cells are not compared.
    if (c.fields.isEmpty()) {
        EXPECT_EQ(table->fieldCount(), 0);
        return;
    }
    // Only as many leading names as the case lists are compared. A table with fewer fields also
    // fails, because mid then gives a shorter list. In issue_174.xlsx two names are listed, while
    // the cells checked lie under WEIGHT and MATERIALCOST further on.
    EXPECT_EQ(table->fieldNames().mid(0, c.fields.size()), c.fields);
    if (c.rows >= 0) {
        EXPECT_EQ(table->recordCount(), c.rows);
    }
    for (const Cell &cell : c.cells) {
        SCOPED_TRACE(cell.field.toStdString());
        // An assertion rather than an expectation: a missing record ends the test here instead of
        // letting cellText be asked for a row outside the table.
        ASSERT_LT(cell.row, table->recordCount());
        const int field = table->fieldIndex(cell.field);
        // fieldIndex must give 0 or more for a name that exists. Stopping here keeps a negative
        // index from reaching cellText and points to the missing name, which the trace above
        // prints.
        ASSERT_GE(field, 0);
        EXPECT_EQ(table->cellText(cell.row, field), cell.text);
    }
}

// Builds the test name from the file name. googletest accepts only letters, digits and underscores
// there and needs each name to be unique, so "date.xls" becomes "date_xls".
INSTANTIATE_TEST_SUITE_P(WorkbookReader, SharedWorkbook, ::testing::ValuesIn(kShared), [](const auto &info) {
    QString name = QString::fromLatin1(info.param.file);
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    // Keeps names unique when a workbook is listed for more than one sheet: any_sheets.xls gives
    // "any_sheets_xls" for sheet 0 and "any_sheets_xls_sheet4" for sheet 3. The number in the name
    // counts from 1, unlike the index.
    if (info.param.sheet > 0)
        name += QStringLiteral("_sheet%1").arg(info.param.sheet + 1);
    return name.toStdString();
});

// Every sheet of every shared workbook either loads or fails with a message; none crashes or hangs.
TEST(WorkbookReader, EverySharedWorkbookLoadsOrFailsWithAMessage)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    const QDir dir(TestPaths::sharedFixture(QStringLiteral("sheets")));
    const QStringList files = dir.entryList(QDir::Files);
    // A folder that is missing or nearly empty would give a short list, and the loop below would
    // then pass without having tested anything.
    ASSERT_GE(files.size(), 50);
    int loaded = 0;
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        try {
            // This reader serves to list the sheets. The loads below start again from the path, so
            // that one sheet's failure leaves nothing behind for the next.
            auto reader = TableReader::open(dir.filePath(file));
            const QStringList sheets = reader->tableNames();
            EXPECT_FALSE(sheets.isEmpty());
            for (int s = 0; s < sheets.size(); ++s) {
                // The inner try keeps a refused sheet from ending the file: the loop goes on to
                // the next sheet, and the file still counts as loaded. An exception of another
                // type is caught by neither handler and fails the test.
                try {
                    loadTable(dir.filePath(file), QString(), s);
                } catch (const AppError &error) {
                    EXPECT_FALSE(error.message().isEmpty());
                }
            }
            // Reached once the sheets are listed and tried, even when some or all of them were
            // refused. The count therefore stands for workbooks that open, not for sheets that
            // load.
            ++loaded;
        } catch (const AppError &error) {
            EXPECT_FALSE(error.message().isEmpty());
        }
    }
    // Without this bound a reader that refused every file with a message would pass. At least 50
    // files must be there and more than 40 of them must open.
    EXPECT_GT(loaded, 40);
}

// The texts of the first eight columns in the two records of one fixture. The test reads indexes 0
// to 7 with at(), so both lists need eight entries; an empty string stands for a cell that shows
// nothing.
struct OwnCase
{
    const char *file;
    QStringList row0;
    QStringList row1;
};

class OwnWorkbook : public ::testing::TestWithParam<OwnCase>
{
};

// Typed cells: shared and inline strings, rich text without phonetic hints, numbers, dates,
// times, booleans, formulas with stored results, errors; rows without a first cell skipped.
TEST_P(OwnWorkbook, CellTexts)
{
    auto table = loadTable(TestPaths::fixture(QStringLiteral("sheet/") + QString::fromLatin1(GetParam().file)));
    EXPECT_EQ(table->fieldNames(),
              (QStringList{"ITEMCODE", "QTYPCS", "WHEN", "STAMP", "TIME", "FLAG", "AMOUNT", "CALC", "Checked"}));
    // Must hold before the loop, which reads records 0 and 1 without further checks. It also shows
    // that the rows without a first cell were left out and not kept as blank records.
    ASSERT_EQ(table->recordCount(), 2);
    // Stops before the ninth field, Checked, whose name is compared above but whose values are not
    // given in the cases.
    for (int f = 0; f < 8; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(table->cellText(0, f), GetParam().row0.at(f));
        EXPECT_EQ(table->cellText(1, f), GetParam().row1.at(f));
    }
    // The text of an absent value and of an empty string are both "", so the comparison above
    // cannot tell them apart. This asks for the value itself: the empty QTYPCS cell must hold
    // none.
    EXPECT_FALSE(table->cell(1, 1).isValid());
}

// The typed fixtures share their expectations except for the dates of the 1904 system, whose day
// count starts 1462 days later. Serial 45322 is 31/01/2024 in the 1900 system and 01/02/2028 in
// the 1904 one; serial 1 is 01/01/1900 or 02/01/1904. A time without a day, such as 12:00:00, is
// the same in both.
INSTANTIATE_TEST_SUITE_P(
    WorkbookReader, OwnWorkbook,
    ::testing::Values(OwnCase{"typed.xlsx",
                              {"A-1", "12.5", "31/01/2024", "31/01/2024 18:00:00", "12:00:00", "TRUE", "1234.5", "A-1x"},
                              {"line\rbreak", "", "01/01/1900", "", "", "FALSE", "", "#DIV/0!"}},
                      OwnCase{"typed-1904.xlsx",
                              {"A-1", "12.5", "01/02/2028", "01/02/2028 18:00:00", "12:00:00", "TRUE", "1234.5", "A-1x"},
                              {"line\rbreak", "", "02/01/1904", "", "", "FALSE", "", "#DIV/0!"}},
                      OwnCase{"typed-lzma.xlsx",
                              {"A-1", "12.5", "31/01/2024", "31/01/2024 18:00:00", "12:00:00", "TRUE", "1234.5", "A-1x"},
                              {"line\rbreak", "", "01/01/1900", "", "", "FALSE", "", "#DIV/0!"}},
                      // every entry named with backslashes between folders
                      OwnCase{"backslashed.xlsx",
                              {"A-1", "12.5", "31/01/2024", "31/01/2024 18:00:00", "12:00:00", "TRUE", "1234.5", "A-1x"},
                              {"line\rbreak", "", "01/01/1900", "", "", "FALSE", "", "#DIV/0!"}}),
    [](const auto &info) {
        QString name = QString::fromLatin1(info.param.file);
        // QString::replace changes name in place and returns it, so the calls chain:
        // "typed-1904.xlsx" becomes "typed_1904_xlsx". Hyphen and dot are the two characters in
        // these file names that googletest does not accept; a new fixture with another one needs
        // another replacement.
        return name.replace(QLatin1Char('-'), QLatin1Char('_')).replace(QLatin1Char('.'), QLatin1Char('_')).toStdString();
    });

TEST(WorkbookReader, HostileAndDamagedFilesAreRefused)
{
    struct Case
    {
        const char *file;
        const char *message;
    };
    // The messages are fragments where the wording around them does not matter. The two UTF-8
    // cases give the whole sentence, which ties the sheet and the exact cell, B2 or B3, to the
    // refusal.
    const Case cases[] = {
        {"bomb.xlsx", "implausible size"},
        {"dtd.xlsx", "document type"},
        {"bad-shared-index.xlsx", "shared string 99, which does not exist"},
        {"bad-shared-ref.xlsx", "refers to a shared string by something other than its number"},
        {"unclosed.xlsx", "damaged"},
        {"bad-utf8-cell.xlsx", "The sheet \"Data\" is damaged: cell B2 holds text that is not UTF-8."},
        {"bad-utf8-shared.xlsx", "The sheet \"Data\" is damaged: cell B3 holds text that is not UTF-8."},
        {"truncated.xlsx", "not a readable zip archive"},
        {"freexl-overflow.xls", "cannot be read"},
    };
    for (const Case &c : cases) {
        // Names the fixture in any failure, including one recorded inside refusal, which could not
        // otherwise be traced to its case.
        SCOPED_TRACE(c.file);
        refusal(c.file, c.message);
    }
}

// Files of formats we do not read are named for what they are, not called damaged.
TEST(WorkbookReader, OtherFormatsAreNamedNotCalledDamaged)
{
    struct Case
    {
        const char *file;
        const char *message;
    };
    const Case cases[] = {
        {"binary.xlsb", "it is a binary workbook (.xlsb), a format that is not supported"},
        {"spreadsheet.ods", "it is an OpenDocument spreadsheet (.ods), a format that is not supported"},
        {"protected.xlsx", "it is protected by a password"},
        {"excel95.xls", "it is in the Excel 5.0/95 format, which is only partly supported"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString message = refusal(c.file, c.message);
        // Finding the expected words is not enough, because the same message could also call the
        // file damaged. This is why refusal hands the message back.
        EXPECT_FALSE(message.contains(QLatin1String("damaged"))) << message.toStdString();
    }
}

// Shared strings read as a general XML reader reads them: runs of rich text joined, phonetic
// hints left out, line ends normalised (a character reference stays as written), escapes resolved.
// A shared-string cell without a value is empty.
TEST(WorkbookReader, SharedStringTextsAndCellsWithoutAValue)
{
    auto table = loadTable(TestPaths::fixture(QStringLiteral("sheet/shared-texts.xlsx")));
    EXPECT_EQ(table->fieldNames(), (QStringList{"NAME", "TEXT", "Checked"}));
    // The texts of the first four records in order. The list's length also marks where the cells
    // without a value begin: records 4 and 5 have none.
    const QStringList expected{
        QStringLiteral("one\ntwo\nthree"),
        QStringLiteral("cr\rkept & <ok>"),
        QStringLiteral("smile \U0001F600 _x0041_"),
        QStringLiteral("Gr\u00f6\u00dfe fett"),
    };
    ASSERT_EQ(table->recordCount(), 6);
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        // The first column holds the row number in the sheet. The header takes row 1 and records
        // count from 0, so record 0 must read "r2" and record 5 "r7". A skipped or shifted row
        // shows up here before its text is compared.
        EXPECT_EQ(table->cellText(row, 0), QStringLiteral("r%1").arg(row + 2));
        if (row < expected.size())
            EXPECT_EQ(table->cellText(row, 1), expected.at(row));
        else
            EXPECT_FALSE(table->cell(row, 1).isValid());
    }
}

// Copies a fixture to dir with its workbook stream named in capitals: freexl does not find such a
// stream, and the workbook is read from its records alone.
QString withCapitalStream(const QTemporaryDir &dir, const char *fixture)
{
    // An unreadable fixture gives an empty path, and the load that follows then fails on it. The
    // result lies in dir, so it can be read only while dir exists.
    QFile file(TestPaths::fixture(QStringLiteral("sheet/") + QLatin1String(fixture)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    const QByteArray name = QStringLiteral("Workbook").toUtf8();
    QByteArray from;
    QByteArray to;
    // Stream names in a compound file are UTF-16 with the low byte first, so each letter is
    // followed by a zero byte. Both patterns are built that way, and being of equal length they
    // leave every offset in the file as it was.
    for (const char c : name) {
        from.append(c).append('\0');
        to.append(char(QChar::toUpper(uint(c)))).append('\0');
    }
    // The replacement below acts on every match. A second one would mean that bytes other than the
    // stream's name, perhaps a cell's text, get changed too.
    EXPECT_EQ(bytes.count(from), 1);
    bytes.replace(from, to);
    const QString path = dir.filePath(QLatin1String(fixture));
    writeFile(path, bytes);
    return path;
}

// An .xls formula cell gives the result the spreadsheet program stored with it, as the cell shows
// it; texts longer than one record go on in the records after it. The formulas are on the second
// sheet, behind a sheet without any. A workbook freexl gives up on reads the same.
TEST(WorkbookReader, XlsFormulasGiveTheirStoredResults)
{
    QTemporaryDir dir;
    // Each way is a function from fixture name to path, because the loop opens two fixtures in
    // both ways. The second one holds dir by reference, so dir is declared first and outlives the
    // list.
    const QList<QPair<const char *, std::function<QString(const char *)>>> ways{
        {"as saved", [](const char *fixture) { return TestPaths::fixture(QStringLiteral("sheet/") + QLatin1String(fixture)); }},
        {"read without freexl", [&dir](const char *fixture) { return withCapitalStream(dir, fixture); }},
    };
    for (const auto &[way, path] : ways) {
        SCOPED_TRACE(way);
        // Index 1 is the second sheet, the one with the formulas.
        auto table = loadTable(path("formulas.xls"), QString(), 1);
        ASSERT_EQ(table->fieldNames().mid(0, 3), (QStringList{"KIND", "VALUE", "NOTE"}));
        // The pairs are the first two columns, in record order. The number is one seventh at
        // fifteen significant digits, and "empty" is a formula whose result is a text of no
        // characters, which must load and not be refused.
        const QList<QPair<QString, QString>> expected{
            {"number", "0.142857142857143"},
            {"text", "ABCDEF"},
            {"cyrillic", QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440")},
            {"boolean", "TRUE"},
            {"error", "#DIV/0!"},
            {"empty", ""},
            {"reference", "text"},
            {"date", "31/01/2024"},
            {"FX-FORM", "5"},
        };
        // Guards the loop, which takes its bound from the expected list and would otherwise ask
        // for records that are not there.
        ASSERT_EQ(table->recordCount(), expected.size());
        for (int row = 0; row < expected.size(); ++row) {
            SCOPED_TRACE(expected.at(row).first.toStdString());
            EXPECT_EQ(table->cellText(row, 0), expected.at(row).first);
            EXPECT_EQ(table->cellText(row, 1), expected.at(row).second);
        }
        // Record 5 is the "empty" one. The cell to the right of its formula must still be read
        // into its own column, so an empty result must not swallow or shift what follows it.
        EXPECT_EQ(table->cellText(5, 2), QStringLiteral("after"));

        // A BIFF8 record holds at most 8224 bytes of data, so these texts need several. Latin
        // letters can be stored in one byte and Cyrillic ones need two: 10000 of the first and
        // 6000 of the second both pass the limit. The mixed texts put wide characters after
        // thousands of narrow ones, so the width can change on the way through the records.
        auto long_ = loadTable(path("long-formulas.xls"));
        ASSERT_EQ(long_->recordCount(), 4);
        EXPECT_EQ(long_->cellText(0, 1), QStringLiteral("ab").repeated(5000));
        EXPECT_EQ(long_->cellText(1, 1), QStringLiteral("\u0416\u0436").repeated(3000));
        EXPECT_EQ(long_->cellText(2, 1), QStringLiteral("a").repeated(8000) + QStringLiteral("\u0416").repeated(1000));
        // A shared text over several records.
        EXPECT_EQ(long_->cellText(3, 1), QStringLiteral("x").repeated(9000) + QStringLiteral("\u0416").repeated(100));
    }
}

// An .xls cell of an elapsed format ([h]:mm:ss, [mm]:ss) keeps its days, whether it is a number
// of its own, one of several side by side or a formula's result; a time of day drops them. The
// workbook was saved by LibreOffice. A workbook freexl gives up on reads the same.
TEST(WorkbookReader, XlsElapsedTimesKeepTheirDays)
{
    QTemporaryDir dir;
    // Paths are made up front here, since each way opens a single fixture. dir must stay alive
    // through the loop for the second one.
    const QList<QPair<const char *, QString>> ways{
        {"as saved", TestPaths::fixture(QStringLiteral("sheet/elapsed.xls"))},
        {"read without freexl", withCapitalStream(dir, "elapsed.xls")},
    };
    for (const auto &[way, path] : ways) {
        SCOPED_TRACE(way);
        auto table = loadTable(path);
        ASSERT_EQ(table->fieldNames().mid(0, 3), (QStringList{"KIND", "SPAN", "NEXT"}));
        // The same time with and without its days: 255:10:10 is ten days of 24 hours plus
        // 15:10:10, which is all that the time of day row shows. The formula row is one day more,
        // 279:10:10. The side by side row has 36 hours and 54 hours in neighbouring cells, where a
        // value read from the wrong place would show.
        const QList<QStringList> expected{
            {"hours", "255:10:10", ""},
            {"minutes", "01:00:01", ""},
            {"negative", "-01:30:00", ""},
            {"side by side", "36:00:00", "54:00:00"},
            {"formula", "279:10:10", ""},
            {"time of day", "15:10:10", ""},
        };
        ASSERT_EQ(table->recordCount(), expected.size());
        for (int row = 0; row < expected.size(); ++row) {
            SCOPED_TRACE(expected.at(row).first().toStdString());
            // The comparison uses std::string because googletest prints that as readable text when
            // the two differ.
            for (int column = 0; column < 3; ++column)
                EXPECT_EQ(table->cellText(row, column).toStdString(), expected.at(row).at(column).toStdString());
        }
    }
}

// A formula whose result was not stored (its text record missing, or a result of no known kind) is
// refused naming the sheet and the cell, never read as empty.
TEST(WorkbookReader, XlsFormulaWithoutAStoredResultIsRefused)
{
    QFile file(TestPaths::fixture(QStringLiteral("sheet/formulas.xls")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    struct Case
    {
        // Names the case in the trace.
        const char *what;
        // The bytes to look for; they must occur exactly once in the fixture.
        QByteArray from;
        // Written over the start of the match; it may be shorter than the match, and the rest then
        // stays as it is.
        QByteArray to;
        // The cell that the refusal must name. B3 and B5 are the text and the boolean formulas of
        // the same fixture, records 1 and 3 below the header.
        const char *cell;
    };
    // The lengths are given because the data contain zero bytes, at which a plain C string would
    // end. "ABCDEF" is a literal of its own because a hex escape takes in all hex digits that
    // follow, and A to F would become part of the escape before them.
    const Case cases[] = {
        {"text record missing", QByteArray("\x07\x02\x09\x00\x06\x00\x00" "ABCDEF", 13), QByteArray("\x00\x00", 2), "B3"},
        {"result of no known kind", QByteArray("\x01\x00\x01\x00\x00\x00\xff\xff", 8), QByteArray("\x09", 1), "B5"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // No match would leave the file intact and prove nothing; several would make it uncertain
        // which cell was changed.
        ASSERT_EQ(original.count(c.from), 1);
        // Starts from the untouched bytes each time, so the second case does not carry the damage
        // of the first.
        QByteArray bytes = original;
        // Replaces as many bytes as it writes, so the file keeps its length and all offsets in it
        // stay valid: two bytes of the thirteen matched in the first case, one of the eight in the
        // second.
        bytes.replace(bytes.indexOf(c.from), c.to.size(), c.to);
        const QString path = dir.filePath(QStringLiteral("no-result.xls"));
        writeFile(path, bytes);
        try {
            loadTable(path, QString(), 1);
            ADD_FAILURE() << "loaded without an error";
        } catch (const AppError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("The sheet \"Formulas\" cannot be read: cell %1 holds a formula without a "
                                                      "stored result. Open the workbook in the spreadsheet program, save it "
                                                      "and load it again.")
                                           .arg(QLatin1String(c.cell)));
        }
    }
}

// A helper that is missing or dies is an error of the read, never of the program.
TEST(WorkbookReader, HelperMissingOrDyingIsAClearError)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    const QString xls = TestPaths::sharedFixture(QStringLiteral("sheets/issue444.xls"));
    // The variable belongs to the whole process and is picked up by the loads that follow. This
    // path does not exist, so the helper cannot be started at all.
    qputenv("KX_SHEET_EXTRACT", "/nonexistent/kx-sheet-extract");
    EXPECT_THROW(loadTable(xls), AppError);
    // This program does start, but exits at once with a failure status and no output. The message
    // must say that the helper stopped, which is a different failure from a helper that is
    // missing.
    qputenv("KX_SHEET_EXTRACT", "/bin/false");
    try {
        loadTable(xls);
        ADD_FAILURE() << "loaded without an error";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("stopped unexpectedly"))) << error.message().toStdString();
    }
    // Must come before the last load, which needs the usual helper again, and before later tests
    // in the same process. That load then shows that the two failures left nothing behind.
    qunsetenv("KX_SHEET_EXTRACT");
    EXPECT_GT(loadTable(xls)->recordCount(), 0);
}

TEST(WorkbookReader, RangeAndLimitOnASheet)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    const QString path = TestPaths::sharedFixture(QStringLiteral("sheets/sst_continue.xls"));
    auto all = loadTable(path);
    // The range below goes up to record 4, so the sheet must have more than that for the limit to
    // cut anything off.
    ASSERT_GT(all->recordCount(), 5);
    // The range counts records from 1 and includes both ends when its flag is set: 2 to 4 gives
    // three records, and the first of them is record 1 of the full table, counted from 0.
    auto some = loadTable(path, QString(), 0, {2, 4, true});
    ASSERT_EQ(some->recordCount(), 3);
    EXPECT_EQ(some->cellText(0, 0), all->cellText(1, 0));
    // With the flag off the second number is not applied: the load starts at record 3 and runs to
    // the end, which leaves out two records. The 4 is there to show that it has no effect.
    auto from = loadTable(path, QString(), 0, {3, 4, false});
    EXPECT_EQ(from->recordCount(), all->recordCount() - 2);
}

TEST(WorkbookReader, SheetNamesAndActiveSheet)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    XlsxSource source(TestPaths::sharedFixture(QStringLiteral("sheets/string-ref.xlsx")));
    EXPECT_EQ(source.sheetNames(), (QStringList{"Sheet1", "Sheet2"}));
    // The active sheet is an index from 0, so 1 means "Sheet2".
    EXPECT_EQ(source.activeSheet(), 1);
    // Two sheets have the indexes 0 and 1, so 2 is the first one past the end and must raise an
    // error, not pass as a sheet without rows. The callback returns true to ask for more rows.
    EXPECT_THROW(source.readRows(2, [](int, const QStringList &) { return true; }), AppError);
}

TEST(WorkbookReader, ContentDecidesTheFormatNotTheExtension)
{
    QTemporaryDir dir;
    const QString renamed = dir.filePath(QStringLiteral("saved-as.xls"));
    QFile::copy(TestPaths::fixture(QStringLiteral("sheet/typed.xlsx")), renamed);
    // The file is a zip archive under an .xls name and must load as the workbook it is, with both
    // of its records.
    EXPECT_EQ(loadTable(renamed)->recordCount(), 2);
    const QString text = dir.filePath(QStringLiteral("plain.xlsx"));
    writeFile(text, "a,b\n1,2\n");
    // Two lines of plain text under an .xlsx name are refused; they are not quietly read as
    // comma-separated text.
    EXPECT_THROW(loadTable(text), AppError);
}

// Workbooks read one after another in one process, most parts alike byte for byte: each is read
// as its own parts say, its entries found under its own names.
TEST(WorkbookReader, WorkbooksOfAlikePartsReadOneAfterAnother)
{
    const QString typed = TestPaths::fixture(QStringLiteral("sheet/typed.xlsx"));
    ZipArchive zip(typed);
    QList<QPair<QString, QByteArray>> entries;
    // Keeps the entries in archive order with their unpacked bytes, so a variant differs from the
    // original just where it is meant to.
    for (const QString &name : zip.entryNames())
        entries.append({name, zip.read(name)});
    // Writes a copy of the typed workbook with one entry renamed, one sheet name changed, or both
    // left alone, and returns its path. It copies the entry list first, so variants do not build
    // on each other.
    const auto variant = [&entries](const QString &path, const QString &renamedEntry, const QString &as,
                                    const QByteArray &sheetName) {
        QList<QPair<QString, QByteArray>> changed = entries;
        for (auto &[name, data] : changed) {
            // The rename comes before the test for the workbook part, so that test sees the new
            // name. None of the cases renames xl/workbook.xml, which would leave its sheet name
            // unchanged.
            if (name == renamedEntry)
                name = as;
            if (name == QLatin1String("xl/workbook.xml"))
                data.replace("name=\"Data\"", "name=\"" + sheetName + "\"");
        }
        return makeZip(path, changed);
    };
    QTemporaryDir dir;
    struct Case
    {
        QString file;
        QString sheetName;
    };
    // All variants are written before the first is read. The original stands at both ends: first
    // to be read before its near copies, and last to show that none of them, above all the one
    // with the sheet named "Rows", changed how it reads.
    const Case cases[] = {
        {typed, QStringLiteral("Data")},
        // the relations name "worksheets/sheet1.xml" and "styles.xml"; the entries differ in case
        {variant(dir.filePath(QStringLiteral("recased.xlsx")), QStringLiteral("xl/worksheets/sheet1.xml"),
                 QStringLiteral("xl/Worksheets/Sheet1.xml"), "Data"),
         QStringLiteral("Data")},
        {variant(dir.filePath(QStringLiteral("styles.xlsx")), QStringLiteral("xl/styles.xml"), QStringLiteral("xl/STYLES.xml"),
                 "Data"),
         QStringLiteral("Data")},
        {variant(dir.filePath(QStringLiteral("renamed.xlsx")), QString(), QString(), "Rows"), QStringLiteral("Rows")},
        {typed, QStringLiteral("Data")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Sheet names come from the workbook part, and the dates below depend on the styles part.
        // Checking both shows that each was found in this file, under whatever letter case its
        // entry has.
        XlsxSource source(c.file);
        EXPECT_EQ(source.sheetNames(), QStringList {c.sheetName});
        auto table = loadTable(c.file);
        ASSERT_EQ(table->recordCount(), 2);
        EXPECT_EQ(table->cellText(0, 0), QStringLiteral("A-1"));
        EXPECT_EQ(table->cellText(0, 2), QStringLiteral("31/01/2024"));
        EXPECT_EQ(table->cellText(0, 3), QStringLiteral("31/01/2024 18:00:00"));
    }
}

// The CRC of one entry changed where both the central directory and the entry's own header
// record it, its packed bytes left as they are.
QByteArray withCrcChanged(QByteArray zip, const QByteArray &entryName)
{
    // Zip numbers are stored low byte first. The casts to quint8 matter where char is signed: a
    // byte of 0x80 or more would otherwise turn negative and spoil the bits of the other half.
    const auto u16 = [&zip](qsizetype at) { return quint16(quint8(zip[at]) | quint8(zip[at + 1]) << 8); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    // Walks the central directory by its record signature. The search resumes four bytes on, just
    // past the signature found. The archive is a copy, so the caller's bytes stay as they were.
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4)) {
        // The name starts 46 bytes into the record and its length is stored at 28. The whole name
        // is compared, so a path that only begins with the same words does not match.
        if (zip.mid(at + 46, u16(at + 28)) != entryName)
            continue;
        // The record keeps the offset of the entry's own header at 42. The checksum lies at 16 in
        // the directory record and at 14 in that header.
        const qsizetype local = qsizetype(u32(at + 42));
        for (const qsizetype crc : {at + 16, local + 14})
            zip[crc] = char(zip[crc] ^ 0x5A);
    }
    return zip;
}

// A part stored with the same packed bytes as one read before but declaring another CRC is read as
// it declares: its damage is reported, not hidden by what the earlier workbook's part gave.
TEST(WorkbookReader, APartLikeAnEarlierOneButDeclaredOtherwiseIsReadAsItSays)
{
    const QString typed = TestPaths::fixture(QStringLiteral("sheet/typed.xlsx"));
    QFile original(typed);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    QTemporaryDir dir;
    for (const char *part : {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml"}) {
        SCOPED_TRACE(part);
        // The intact workbook is opened again in each round, just before its altered copy, so the
        // two follow each other in one process whatever the earlier rounds did.
        EXPECT_EQ(XlsxSource(typed).sheetNames(), QStringList {QStringLiteral("Data")});
        const QString damaged = dir.filePath(QStringLiteral("damaged.xlsx"));
        const QByteArray changed = withCrcChanged(bytes, part);
        // withCrcChanged returns the bytes as they were when no entry has the name. Without this
        // check a misspelt part would look like a reader that missed the damage.
        ASSERT_NE(changed, bytes);
        writeFile(damaged, changed);
        EXPECT_THROW(loadTable(damaged), AppError);
    }
}

// What a workbook gives: its sheets and each sheet's rows, or the message of the error it raises.
QString outcomeOf(const std::function<std::unique_ptr<XlsxSource>()> &open)
{
    // The source is created inside the try, so an error raised by its constructor is turned into
    // text just like one raised while reading. This is why the function takes an opener and not a
    // finished source.
    try {
        auto source = open();
        QStringList seen = source->sheetNames();
        for (int sheet = 0; sheet < seen.size(); ++sheet) {
            source->readRows(sheet, [&seen](int row, const QStringList &cells) {
                seen << QString::number(row) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
                return true;
            });
        }
        return seen.join(QLatin1Char('\n'));
    } catch (const AppError &error) {
        // The prefix keeps a refusal apart from the text of a workbook that was read.
        return QStringLiteral("error: ") + error.message();
    }
}

// A workbook read whole into memory answers as the same workbook read from its file: rows,
// refusals and their messages, which name the file.
TEST(WorkbookReader, AWorkbookReadWholeAnswersAsItsFileDoes)
{
    const QDir fixtures(TestPaths::fixture(QStringLiteral("sheet")));
    // The .ods files are wanted too: they are refused, and the refusal has to match as well.
    const QFileInfoList files = fixtures.entryInfoList({QStringLiteral("*.xlsx"), QStringLiteral("*.ods")}, QDir::Files);
    // A wrong folder would give an empty list and a loop that compares nothing.
    ASSERT_GE(files.size(), 10);
    for (const QFileInfo &info : files) {
        SCOPED_TRACE(info.fileName().toStdString());
        const QString path = info.absoluteFilePath();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The reader of the bytes is given the path as well, because messages name the file and
        // would otherwise differ. Both openers run within this statement, so capturing the loop's
        // locals by reference is enough.
        EXPECT_EQ(outcomeOf([&] { return std::make_unique<XlsxSource>(path, bytes); }),
                  outcomeOf([&path] { return std::make_unique<XlsxSource>(path); }));
    }
}

// A part's relations are looked up by id or by type, a later relation under the same key standing:
// the sheet and the styles are the ones named last.
TEST(WorkbookReader, TheLastRelationUnderAKeyStands)
{
    // Makes a sheet whose A2 holds the number 45000 in cell style 1, with the given text in B2.
    // The text tells which of the two sheets was read, the look of the number which of the two
    // style parts.
    const auto sheet = [](const char *text) {
        // Starting with a QByteArray makes the + below join texts; a literal plus a char pointer
        // would not compile.
        return QByteArray("<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Day</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Name</t></is></c></row>"
                          "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>45000</v></c><c r=\"B2\" t=\"inlineStr\"><is><t>")
            + text + "</t></is></c></row></sheetData></worksheet>";
    };
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // Style 0 is plain and style 1 takes the format number put in for %1. The replacement is made
    // on a copy each time, since QByteArray::replace changes the array it is called on.
    const QByteArray styles = "<styleSheet><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"%1\"/></cellXfs></styleSheet>";
    QTemporaryDir dir;
    // rId1 is declared twice, first for first.xml and then for second.xml, which tests the lookup
    // by id. The two styles relations have different ids but the same type, which tests the lookup
    // by type. The namespace in the workbook part is the type prefix without its last slash, hence
    // chopped(1).
    const QString path = makeZip(
        dir.filePath(QStringLiteral("relations.xlsx")),
        {{QStringLiteral("_rels/.rels"), "<Relationships><Relationship Id=\"rId1\" Type=\"" + type
                                             + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
         {QStringLiteral("xl/workbook.xml"), "<workbook xmlns:r=\"" + type.chopped(1)
                                                 + "\"><sheets><sheet name=\"Only\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {QStringLiteral("xl/_rels/workbook.xml.rels"),
          "<Relationships><Relationship Id=\"rId1\" Type=\"" + type + "worksheet\" Target=\"worksheets/first.xml\"/>"
              + "<Relationship Id=\"rId2\" Type=\"" + type + "styles\" Target=\"plain.xml\"/>"
              + "<Relationship Id=\"rId1\" Type=\"" + type + "worksheet\" Target=\"worksheets/second.xml\"/>"
              + "<Relationship Id=\"rId3\" Type=\"" + type + "styles\" Target=\"dated.xml\"/></Relationships>"},
         {QStringLiteral("xl/worksheets/first.xml"), sheet("first")},
         {QStringLiteral("xl/worksheets/second.xml"), sheet("second")},
         {QStringLiteral("xl/plain.xml"), QByteArray(styles).replace("%1", "1")},
         {QStringLiteral("xl/dated.xml"), QByteArray(styles).replace("%1", "14")}});
    auto table = loadTable(path);
    ASSERT_EQ(table->recordCount(), 1);
    // Format 14 from dated.xml shows 45000 as a date. With plain.xml, which gives format 1, it
    // would be a plain number.
    EXPECT_EQ(table->cellText(0, 0), QStringLiteral("15/03/2023"));
    EXPECT_EQ(table->cellText(0, 1), QStringLiteral("second"));
}

// Stops a read at its second report: the first call raises the count to 1 and returns true, the
// second raises it to 2 and returns false. The amount reported is ignored.
class CountingProgress : public ReadProgress
{
public:
    int calls = 0;
    bool update(qint64) override { return ++calls < 2; }
};

TEST(WorkbookReader, ProgressCanCancel)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.csv"));
    QByteArray bytes = "N\n";
    // The reader has to report at least twice before the end, or the read would complete and
    // nothing would be cancelled. The file needs to stay long enough for that.
    for (int i = 0; i < 5000; ++i)
        bytes += QByteArray::number(i) + '\n';
    writeFile(path, bytes);
    auto reader = TableReader::open(path, QStringLiteral(","));
    MemTable table;
    // The fields come first, then the data set made from them, then the rows; readRows fills a
    // table that has been prepared this way.
    reader->defineFields(table, 0);
    table.createDataSet();
    CountingProgress progress;
    // The range starts at record 1 and, with its flag off, has no end, so the progress object is
    // all that can cut this read short.
    EXPECT_EQ(reader->readRows(table, 0, {1, 0, false}, &progress), ReadStatus::Cancelled);
    EXPECT_LT(table.recordCount(), 5000);
    // The same reader is used again with a fresh table. It must start from the first record and
    // not from where the cancelled read stopped, which the full count of 5000 shows.
    MemTable whole;
    reader->defineFields(whole, 0);
    whole.createDataSet();
    EXPECT_EQ(reader->readRows(whole, 0, {1, 0, false}), ReadStatus::Complete);
    EXPECT_EQ(whole.recordCount(), 5000);
}

} // namespace

namespace {

// A workbook of one sheet, "Data", written here: a header row (Code, Value) and one row whose B2
// is the cell given, over the shared strings and the number formats given (cellXfs 1 to 4: the
// custom "[h]:mm:ss", the built-in elapsed 46, the custom "[mm]:ss" and the custom "h:mm:ss";
// cellXfs 5: the built-in date 14).
QString oneCellWorkbook(const QString &path, const QByteArray &cell, const QByteArray &sharedItems, bool date1904)
{
    // The relationship types all begin with this prefix; without its last slash it is the
    // namespace of the r:id attribute, hence chopped(1) below.
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // There is no _rels/.rels entry, so the workbook part has to be found by its usual path. A
    // cell's s attribute counts the cellXfs from 0: s="1" is format 164. With no shared items the
    // shared strings part is still there but empty, so index 0 is already out of range.
    return makeZip(
        path,
        {{QStringLiteral("xl/workbook.xml"), "<workbook " + main + " xmlns:r=\"" + type.chopped(1) + "\">"
                                                 + (date1904 ? "<workbookPr date1904=\"1\"/>" : "")
                                                 + "<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {QStringLiteral("xl/_rels/workbook.xml.rels"),
          "<Relationships><Relationship Id=\"rId1\" Type=\"" + type + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
              + "<Relationship Id=\"rId2\" Type=\"" + type + "styles\" Target=\"styles.xml\"/>"
              + "<Relationship Id=\"rId3\" Type=\"" + type + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
         {QStringLiteral("xl/styles.xml"),
          "<styleSheet " + main + "><numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"[h]:mm:ss\"/>"
              + "<numFmt numFmtId=\"165\" formatCode=\"[mm]:ss\"/><numFmt numFmtId=\"166\" formatCode=\"h:mm:ss\"/></numFmts>"
              + "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"46\"/><xf numFmtId=\"165\"/>"
              + "<xf numFmtId=\"166\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
         {QStringLiteral("xl/sharedStrings.xml"), "<sst " + main + ">" + sharedItems + "</sst>"},
         {QStringLiteral("xl/worksheets/sheet1.xml"),
          "<worksheet " + main + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Code</t></is></c>"
              + "<c r=\"B1\" t=\"inlineStr\"><is><t>Value</t></is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is>"
              + "<t>X</t></is></c>" + cell + "</row></sheetData></worksheet>"}});
}

} // namespace

// A cell arrives as the spreadsheet program shows it, or the sheet is refused naming the cell:
// elapsed times keep their days, dates stop at 31/12/9999 in either date system, and half of a
// surrogate pair is no text, escaped inline or in a shared string.
TEST(WorkbookReader, CellsArriveAsTheyShowOrTheSheetIsRefusedNamingTheCell)
{
    struct Case
    {
        // Used in the trace and as the name of the workbook file, so it has to be unique and fit
        // for a file name.
        const char *name;
        QByteArray cell;
        QString expected; // B2's text, or the refusal
        QByteArray shared = {};
        bool date1904 = false;
    };
    const QString notUtf8 = QStringLiteral("The sheet \"Data\" is damaged: cell B2 holds text that is not UTF-8.");
    const QString pastTheCalendar =
        QStringLiteral("The sheet \"Data\" cannot be read: cell B2 holds the date serial %1, which is past 31/12/9999.");
    // The elapsed values are days: 10.632060185185185 is 240 hours plus 15:10:10, and -0.0625 is
    // an hour and a half below zero. The last day, 31/12/9999, is serial 2958465 in the 1900
    // system and 1462 less, 2957003, in the 1904 one, so the refused serials are each one past the
    // end.
    const Case cases[] = {
        {"elapsed_hours", "<c r=\"B2\" s=\"1\"><v>10.632060185185185</v></c>", QStringLiteral("255:10:10")},
        {"elapsed_builtin", "<c r=\"B2\" s=\"2\"><v>1.5</v></c>", QStringLiteral("36:00:00")},
        {"elapsed_minutes", "<c r=\"B2\" s=\"3\"><v>0.041678240740740745</v></c>", QStringLiteral("01:00:01")},
        {"elapsed_negative", "<c r=\"B2\" s=\"1\"><v>-0.0625</v></c>", QStringLiteral("-01:30:00")},
        {"time_of_day_drops_the_days", "<c r=\"B2\" s=\"4\"><v>10.632060185185185</v></c>", QStringLiteral("15:10:10")},
        {"last_day_1904", "<c r=\"B2\" s=\"5\"><v>2957003</v></c>", QStringLiteral("31/12/9999"), {}, true},
        {"past_the_calendar_1904", "<c r=\"B2\" s=\"5\"><v>2957004</v></c>", pastTheCalendar.arg(2957004), {}, true},
        {"past_the_calendar_1900", "<c r=\"B2\" s=\"5\"><v>2958466</v></c>", pastTheCalendar.arg(2958466)},
        {"surrogate_pair_inline", "<c r=\"B2\" t=\"inlineStr\"><is><t>a_xD83D__xDE00_</t></is></c>",
         QStringLiteral("a\U0001F600")},
        {"half_a_pair_inline", "<c r=\"B2\" t=\"inlineStr\"><is><t>a_xD83D_</t></is></c>", notUtf8},
        {"half_a_pair_shared", "<c r=\"B2\" t=\"s\"><v>0</v></c>", notUtf8, "<si><t>a_xDE00_</t></si>"},
        {"half_a_pair_formula_text", "<c r=\"B2\" t=\"str\"><f>A2</f><v>_xD83D_b</v></c>", notUtf8},
        {"shared_index_one_past_the_end", "<c r=\"B2\" t=\"s\"><v>1</v></c>",
         QStringLiteral("The workbook is damaged: a cell refers to shared string 1, which does not exist."),
         "<si><t>only</t></si>"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = oneCellWorkbook(dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".xlsx")), c.cell,
                                             c.shared, c.date1904);
        try {
            auto table = loadTable(path);
            ASSERT_EQ(table->recordCount(), 1);
            // One expected text serves both outcomes. If a sheet that should be refused loads, its
            // cell text does not equal the message and this comparison fails; if one that should
            // load is refused, the comparison in the handler fails.
            EXPECT_EQ(table->cellText(0, 1).toStdString(), c.expected.toStdString());
        } catch (const AppError &error) {
            EXPECT_EQ(error.message().toStdString(), c.expected.toStdString());
        }
    }
}

// Data below an empty first row have no column names to go under: the load says what it found
// rather than end with no rows. A sheet that is empty throughout has nothing to say.
TEST(WorkbookReader, AnEmptyFirstRowAboveDataIsNamed)
{
    struct Case
    {
        const char *name;
        QString file;
        QByteArray bytes;
        QString message; // empty: no fields and no refusal
    };
    const QByteArray main = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    const QByteArray row3 = "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Code</t></is></c></row>"
                            "<row r=\"4\"><c r=\"A4\" t=\"inlineStr\"><is><t>X1</t></is></c></row>";
    const Case cases[] = {
        {"rows_left_out", QStringLiteral("data.xlsx"), main + row3 + "</sheetData></worksheet>",
         QStringLiteral("The first row of the sheet \"Data\" is empty: no column names (the first cells are in row 3).")},
        {"rows_of_empty_cells", QStringLiteral("data.xlsx"),
         main + "<row r=\"1\"><c r=\"A1\" s=\"0\"/><c r=\"B1\" t=\"inlineStr\"><is><t></t></is></c></row>" + row3
             + "</sheetData></worksheet>",
         QStringLiteral("The first row of the sheet \"Data\" is empty: no column names (the first cells are in row 3).")},
        {"empty_sheet", QStringLiteral("data.xlsx"), main + "<row r=\"1\"><c r=\"A1\" s=\"0\"/></row></sheetData></worksheet>",
         QString()},
        {"text_lines", QStringLiteral("list.csv"), "\r\n\r\nCode,Name\r\nX1,one\r\n",
         QStringLiteral("The first line of the text file list is empty: no column names (the first values are on line 3).")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, because three of them write a file of the same name.
        QTemporaryDir dir;
        const QString path = dir.filePath(c.file);
        if (c.file.endsWith(QLatin1String(".csv")))
            writeFile(path, c.bytes);
        else
            makeZip(path, {{QStringLiteral("xl/workbook.xml"), "<workbook><sheets><sheet name=\"Data\"/></sheets></workbook>"},
                           {QStringLiteral("xl/worksheets/sheet1.xml"), c.bytes}});
        auto reader = TableReader::open(path, c.file.endsWith(QLatin1String(".csv")) ? QStringLiteral(",") : QString());
        MemTable table;
        try {
            // The refusal is expected here, when the names are read, before any data set is made
            // or any row is asked for.
            reader->defineFields(table, 0);
            // Fails when a case that expects a message gets this far. For the empty sheet it
            // passes, and the table must then have no fields.
            EXPECT_TRUE(c.message.isEmpty()) << "no refusal";
            EXPECT_EQ(table.fieldCount(), 0);
        } catch (const AppError &error) {
            EXPECT_EQ(error.message().toStdString(), c.message.toStdString());
        }
    }
}
