// The header-detail merge: the plain merge over real files, and the dialog driven through its handlers.
#include "HeaderDetailMerge.h"
#include "HostedWindowTest.h"
#include "MessageLayer.h"
#include "OptionStore.h"
#include "SampleFiles.h"
#include "TestPaths.h"
#include "TfmDoubleFile.h"

#include "AppError.h"
#include "MemTable.h"
#include "TableReader.h"
#include "WorkbookRowWriter.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace {

using Rows = SampleFiles::Rows;

// Holds the column names and cell texts of a loaded result. The names are those the reader gives
// the columns, not the typed ones: a typed "Line Note" comes back as LINENOTE.
struct Sheet
{
    QStringList header;
    Rows rows;
};

// A written workbook as the project's readers load it.
Sheet readBack(const QString &path)
{
    // The reader fills the table in a fixed order: defineFields sets up the columns, createDataSet
    // opens the table on them, and only then can readRows add rows.
    MemTable table;
    std::unique_ptr<TableReader> reader = TableReader::open(path);
    reader->defineFields(table, 0);
    table.createDataSet();
    Sheet sheet{table.fieldNames(), {}};
    // A sheet that names no column has nothing to hold cells, so the function returns before
    // reading rows and the caller gets an empty header and no rows.
    if (sheet.header.isEmpty())
        return sheet;
    RowRange all;
    all.from = -1;
    reader->readRows(table, 0, all);
    // Rows and cells are copied in table order, so the tests compare positions as well as
    // contents: a merge that wrote the right rows in another order would fail.
    for (int r = 0; r < table.recordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < table.fieldCount(); ++f)
            row << table.cellText(r, f);
        sheet.rows << row;
    }
    return sheet;
}

// Runs the merge without any dialog. The base class supplies the host, whose readers do the
// loading, and path(), which names files for the test. DoubleFileTest builds on this class, so the
// dialog tests share the same helpers.
class MergeTest : public HostedWindowTest
{
protected:
    // Builds a fresh merge object for each call, so no state carries over between runs in one
    // test. The outcome arrives in two ways: a finished or cancelled run returns a ReadStatus,
    // while a failed one throws, which the failure tests catch. Progress may be left out.
    ReadStatus merge(const HeaderDetailMerge::Side &header, const HeaderDetailMerge::Side &detail, const QString &result,
                     const HeaderDetailMerge::Progress &progress = {})
    {
        return HeaderDetailMerge(HeaderDetailMerge::Readers::of(host)).run(header, detail, result, progress);
    }
};

// --- the merge ---------------------------------------------------------------------------------

TEST_F(MergeTest, TextFilesSharingColumnNamesKeepBothUnderDistinctNames)
{
    // Codes A002 and A004 have no price and A009 no item: only the pairs are kept.
    const QString result = path("items-prices.xlsx");
    // A Side is written as file, delimiter, sheet index and key column. The key is given as CODE,
    // the name the reader uses.
    ASSERT_EQ(merge({TestPaths::fixture("services/items.csv"), ",", 0, "CODE"},
                    {TestPaths::fixture("services/prices.csv"), ",", 0, "CODE"}, result),
              ReadStatus::Complete);
    const Sheet sheet = readBack(result);
    EXPECT_EQ(sheet.header, QStringList({"CODE", "NAME", "QTY", "PRICE", "CODE_1", "PRICE_1"}));
    // A result row is the whole header row followed by the whole detail row. Both files have CODE
    // and PRICE, so the detail's copies become CODE_1 and PRICE_1, and A001 shows both prices:
    // 1.50 from the items and 1.75 from the price list.
    EXPECT_EQ(sheet.rows, Rows({{"A001", "Pen", "10", "1.50", "A001", "1.75"}, {"A003", "Ruler", "5", "2.00", "A003", "2.25"}}));
}

TEST_F(MergeTest, EachFileIsReadWithItsOwnDelimiterIntoEitherWorkbookFormat)
{
    // A real workbook, workbooks of our writers and text split at ";" or a tab, merged both ways.
    SampleFiles::text(path("lines.csv"), {"Item", "Line Note"}, {{"2", "ripe"}, {"1", "red"}, {"2", "green"}, {"7", "none"}},
                      QLatin1Char(';'));
    SampleFiles::text(path("docs.txt"), {"DocNo", "Customer"}, {{"D1", "Ann"}, {"D2", "Bob"}, {"D3", "Cy"}}, QLatin1Char('\t'));
    // The two workbooks hold the same rows in different formats, so one expected docLines serves
    // both cases. D2 comes first in them, yet D1 leads the result because header order decides,
    // and D3 disappears for want of a line.
    SampleFiles::workbook(path("doclines.xls"), {"DocNo", "Item"}, {{"D2", "X"}, {"D1", "Y"}, {"D2", "Z"}});
    SampleFiles::workbook(path("doclines.xlsx"), {"DocNo", "Item"}, {{"D2", "X"}, {"D1", "Y"}, {"D2", "Z"}});
    // The lines stand in another order than the rows of the header sheet, and celsius matches none
    // of them. The result must follow the sheet: something first, then else.
    SampleFiles::text(path("readings.txt"), {"Label", "Unit"}, {{"else", "F"}, {"celsius", "C"}, {"something", "K"}}, QLatin1Char('|'));
    const Rows fruitLines{{"1", "Apple", "50", "1", "red"}, {"2", "Banana", "200", "2", "ripe"}, {"2", "Banana", "200", "2", "green"}};
    const Rows docLines{{"D1", "Ann", "D1", "Y"}, {"D2", "Bob", "D2", "X"}, {"D2", "Bob", "D2", "Z"}};
    // Each case names its own delimiter per side, with an empty or blank one for workbooks. The
    // result format also alternates, so neither side's format can decide what is written.
    const struct
    {
        const char *name;
        HeaderDetailMerge::Side header;
        HeaderDetailMerge::Side detail;
        const char *result;
        QStringList columns;
        Rows rows;
    } cases[] = {
        {"real workbook with semicolon text", {TestPaths::sharedFixture("sheets/inventory-table.xlsx"), "", 0, "ITEM"},
         {path("lines.csv"), ";", 0, "ITEM"}, "fruit.xls", {"ITEM", "TYPE", "QUANTITY", "ITEM_1", "LINENOTE"}, fruitLines},
        {"tab text with xls workbook", {path("docs.txt"), "\t", 0, "DOCNO"}, {path("doclines.xls"), "", 0, "DOCNO"},
         "docs.xlsx", {"DOCNO", "CUSTOMER", "DOCNO_1", "ITEM"}, docLines},
        {"tab text with xlsx workbook, blank delimiter as none", {path("docs.txt"), "\t", 0, "DOCNO"},
         {path("doclines.xlsx"), "  ", 0, "DOCNO"}, "docs.xls", {"DOCNO", "CUSTOMER", "DOCNO_1", "ITEM"}, docLines},
        {"second sheet of a real workbook", {TestPaths::sharedFixture("sheets/temperature-table.xlsx"), "", 1, "LABEL2"},
         {path("readings.txt"), "|", 0, "LABEL"}, "readings.xlsx", {"LABEL2", "VALUE2", "LABEL", "UNIT"},
         {{"something", "12.5", "something", "K"}, {"else", "64", "else", "F"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the cases whose header comes from the shared fixtures are passed over when those
        // are absent. The loop continues instead of skipping the test, so the cases built from
        // generated files still run. Checking the header is enough, since the detail files here
        // are all written by the test.
        if (c.header.fileName.startsWith(TestPaths::sharedFixturesDir()) && !TestPaths::sharedFixturesMissing().isEmpty()) {
            std::cout << c.name << " skipped: " << TestPaths::sharedFixturesMissing().toStdString() << '\n';
            continue;
        }
        const QString result = path(c.result);
        // An ASSERT ends the test here, because reading back a result that was not completed would
        // only add misleading failures.
        ASSERT_EQ(merge(c.header, c.detail, result), ReadStatus::Complete);
        const Sheet sheet = readBack(result);
        EXPECT_EQ(sheet.header, c.columns);
        EXPECT_EQ(sheet.rows, c.rows);
    }
}

TEST_F(MergeTest, EveryHeaderRowPairsWithEveryDetailRowOfItsKey)
{
    // Two header rows share a key: each gets both of its lines, in header order, then line order.
    SampleFiles::text(path("h.csv"), {"K", "H"}, {{"b", "h1"}, {"a", "h2"}, {"b", "h3"}, {"", "h4"}});
    // The last row of each file has an empty key. Two empty keys do not count as equal, so h4 and
    // d5 must not be paired.
    SampleFiles::text(path("d.csv"), {"K", "D"}, {{"b", "d1"}, {"a", "d2"}, {"c", "d3"}, {"b", "d4"}, {"", "d5"}});
    const QString result = path("pairs.xlsx");
    ASSERT_EQ(merge({path("h.csv"), ",", 0, "K"}, {path("d.csv"), ",", 0, "K"}, result), ReadStatus::Complete);
    // Traced: h1 has key b and takes d1 and d4, h2 has key a and takes d2, and h3 has key b again
    // and takes d1 and d4 once more. That makes five rows. d3 has key c, which no header row
    // carries, and is dropped.
    const Rows expected{{"b", "h1", "b", "d1"}, {"b", "h1", "b", "d4"}, {"a", "h2", "a", "d2"},
                        {"b", "h3", "b", "d1"}, {"b", "h3", "b", "d4"}};
    EXPECT_EQ(readBack(result).rows, expected);
}

TEST_F(MergeTest, KeysThatMatchNoRowGiveTheHeaderRowOnly)
{
    // Both sides have one row, with keys A and B, so the merge completes with no pair at all. That
    // is not an error: the file is still written with its columns, and the detail's Code is still
    // renamed to CODE_1.
    SampleFiles::text(path("h.csv"), {"Code", "Name"}, {{"A", "x"}});
    SampleFiles::workbook(path("d.xlsx"), {"Code", "Qty"}, {{"B", "1"}});
    for (const char *name : {"none.xls", "none.xlsx"}) {
        SCOPED_TRACE(name);
        const QString result = path(name);
        ASSERT_EQ(merge({path("h.csv"), ",", 0, "CODE"}, {path("d.xlsx"), "", 0, "CODE"}, result), ReadStatus::Complete);
        const Sheet sheet = readBack(result);
        EXPECT_EQ(sheet.header, QStringList({"CODE", "NAME", "CODE_1", "QTY"}));
        EXPECT_TRUE(sheet.rows.isEmpty());
    }
}

TEST_F(MergeTest, KeyNamesAndValuesNeverBecomeStatementText)
{
    // A header name and values that would end a quoted name or text in a pasted statement.
    const QStringList header{"Key'];DROP TABLE Dtl;--", "Note"};
    // The values cover a single quote, a double quote and letters outside ASCII. The detail rows
    // come in another order than the header rows, so each match has to be found by value and not
    // by position.
    SampleFiles::text(path("h.csv"), header, {{"O'Neil", "h"}, {"x\"y", "q"}, {"Ünïcødé 日期", "u"}});
    SampleFiles::text(path("d.csv"), header, {{"Ünïcødé 日期", "v"}, {"O'Neil", "d"}, {"x\"y", "e"}});
    // The readers give the column the name the key list shows.
    MemTable fields;
    // The delimiter is passed only in this call, so it comes before the field definitions are
    // asked for.
    host.GetNewXlsSheet(path("h.csv"), ",");
    host.GetNewXlsFldDef(path("h.csv"), fields, 0);
    // The key is taken from the reader because the reader may change a heading on loading. Writing
    // the typed heading here would make the test depend on how such characters are treated.
    const QString key = fields.fieldDef(0).name;
    const QString result = path("quoted.xlsx");
    ASSERT_EQ(merge({path("h.csv"), ",", 0, key}, {path("d.csv"), ",", 0, key}, result), ReadStatus::Complete);
    EXPECT_EQ(readBack(result).rows,
              Rows({{"O'Neil", "h", "O'Neil", "d"}, {"x\"y", "q", "x\"y", "e"}, {"Ünïcødé 日期", "u", "Ünïcødé 日期", "v"}}));
}

TEST_F(MergeTest, AMissingKeyOrUnreadableFileFailsWithoutAFile)
{
    SampleFiles::text(path("h.csv"), {"Code"}, {{"A"}});
    // A null message means that only the kind of error is checked, not its wording. In the second
    // case both sides are the same one-column file, so NAME exists in neither, and the message
    // must name the detail file.
    const struct
    {
        const char *name;
        HeaderDetailMerge::Side header;
        HeaderDetailMerge::Side detail;
        const char *message;
    } cases[] = {
        {"no header key chosen", {path("h.csv"), ",", 0, ""}, {path("h.csv"), ",", 0, "CODE"}, "Choose the key field of the header file."},
        {"detail key not a column", {path("h.csv"), ",", 0, "CODE"}, {path("h.csv"), ",", 0, "NAME"}, "The detail file has no column NAME."},
        {"missing detail file", {path("h.csv"), ",", 0, "CODE"}, {path("gone.csv"), ",", 0, "CODE"}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString result = path("failed.xlsx");
        // A merge that returns normally reaches ADD_FAILURE. An exception of another type is not
        // caught here and fails the test as well, so each case must end in an AppError.
        try {
            merge(c.header, c.detail, result);
            ADD_FAILURE() << "no error";
        } catch (const AppError &e) {
            if (c.message) {
                EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.message));
            }
        }
        // Every case uses the same result path, so a file left behind by one of them would also
        // disturb the next.
        EXPECT_FALSE(QFile::exists(result));
    }
}

// A sheet whose first row names no column is refused in the user's words, not the table's.
TEST_F(MergeTest, ASheetWithoutColumnsSaysSo)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    SampleFiles::text(path("d.csv"), {"Code"}, {{"A"}});
    const QString empty = TestPaths::sharedFixture("sheets/empty_sheet.xlsx");
    const QString result = path("nothing.xlsx");
    try {
        // The header side names CODE as its key, yet the complaint must be about the sheet having
        // no columns, not about CODE being absent from it.
        merge({empty, QString(), 0, "CODE"}, {path("d.csv"), ",", 0, "CODE"}, result);
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        // The message starts with the full file path, so the user can tell which of the two files
        // is meant.
        EXPECT_EQ(QString::fromUtf8(e.what()), empty + QStringLiteral(" has no columns to read: the first row of the chosen sheet names none."));
    }
    EXPECT_FALSE(QFile::exists(result));
}

TEST_F(MergeTest, ProgressNamesEachStageAndCanStopTheMerge)
{
    Rows header;
    Rows detail;
    // Each of the 3,000 documents gets two lines, which makes 6,000 detail rows and 6,000 pairs.
    // The merging and exporting stages thus pass the 4,096-row mark that the stops below rely on,
    // while the header's 3,000 rows do not.
    for (int i = 0; i < 3000; ++i) {
        header << QStringList{QString::number(i), QStringLiteral("doc %1").arg(i)};
        detail << QStringList{QString::number(i), QStringLiteral("line a")} << QStringList{QString::number(i), QStringLiteral("line b")};
    }
    SampleFiles::text(path("h.csv"), {"Doc", "Name"}, header);
    SampleFiles::text(path("d.csv"), {"Doc", "Line"}, detail);
    const HeaderDetailMerge::Side h{path("h.csv"), ",", 0, "DOC"};
    const HeaderDetailMerge::Side d{path("d.csv"), ",", 0, "DOC"};

    QStringList stages;
    qint64 exported = 0;
    // A count of zero marks the start of a stage, so only those calls add a name to the list. The
    // callback returns true to let the merge go on, and the last count given while exporting is
    // kept.
    ASSERT_EQ(merge(h, d, path("all.xlsx"),
                    [&](HeaderDetailMerge::Stage stage, qint64 rows) {
                        if (rows == 0)
                            stages << HeaderDetailMerge::stageText(stage);
                        if (stage == HeaderDetailMerge::Stage::Exporting)
                            exported = rows;
                        return true;
                    }),
              ReadStatus::Complete);
    // The full list is compared, so a stage that is announced twice, left out or out of order
    // fails.
    EXPECT_EQ(stages, QStringList({"Get Header Record(s)...", "Get Detail Record(s)...", "Merging Record(s)...",
                                   "Preparing Export Record(s)..."}));
    // Shows that exporting also reports from within its rows, not just with the zero at its start.
    EXPECT_GT(exported, 0);
    EXPECT_EQ(readBack(path("all.xlsx")).rows.size(), 6000);

    // Stopped as a stage begins or within its rows (every 4,096), the merge leaves no file.
    const std::pair<HeaderDetailMerge::Stage, qint64> stops[] = {
        {HeaderDetailMerge::Stage::Header, 0}, {HeaderDetailMerge::Stage::Merging, 4096}, {HeaderDetailMerge::Stage::Exporting, 4096}};
    for (const auto &[stop, atRows] : stops) {
        SCOPED_TRACE(HeaderDetailMerge::stageText(stop).toStdString());
        const QString result = path("stopped.xlsx");
        // The callback refuses only once both the stage and the count are reached. For Merging at
        // 4,096, the header and detail stages pass, the call with zero rows passes, and the call
        // at 4,096 returns false.
        EXPECT_EQ(merge(h, d, result, [&](HeaderDetailMerge::Stage stage, qint64 rows) { return !(stage == stop && rows >= atRows); }),
                  ReadStatus::Cancelled);
        EXPECT_FALSE(QFile::exists(result));
    }
}

TEST(MergedWorkbook, AnXlsResultBeyondItsRowLimitIsRefusedWithoutAFile)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("big.xls"));
    {
        // The inner block ends the writer's life before the file is looked for, so whatever its
        // destructor does to the file is part of what is tested.
        auto writer = WorkbookRowWriter::create(file, {QStringLiteral("N")});
        const std::vector<QString> row{QStringLiteral("x")};
        // An .xls sheet has 65,536 rows and the column names take the first. The loop adds 65,535
        // rows, from r = 1 to 65,535, which fills the sheet exactly, and the next addRow must
        // throw.
        for (int r = 1; r < 65536; ++r)
            writer->addRow(row);
        try {
            writer->addRow(row);
            ADD_FAILURE() << "row 65,536 taken";
        } catch (const AppError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("65535 rows"))) << e.what();
        }
    }
    EXPECT_FALSE(QFile::exists(file));
}

TEST(MergeColumns, NamesMetBeforeGetTheFirstFreeNumber)
{
    // Names are taken in order, header first, and compared without regard to case. In "numbered
    // name taken" the detail's CODE finds CODE and CODE_1 in use and becomes CODE_2; its CODE_1 is
    // then taken too and becomes CODE_1_1. A name repeated within the header itself is numbered as
    // well: K, K gives K, K_1, and the detail's K gets K_2.
    const struct
    {
        const char *name;
        QStringList header;
        QStringList detail;
        QStringList result;
    } cases[] = {
        {"distinct", {"A", "B"}, {"C"}, {"A", "B", "C"}},
        {"shared", {"CODE", "NAME"}, {"CODE", "QTY", "NAME"}, {"CODE", "NAME", "CODE_1", "QTY", "NAME_1"}},
        {"letter case", {"Code"}, {"CODE"}, {"Code", "CODE_1"}},
        {"numbered name taken", {"CODE", "CODE_1"}, {"CODE", "CODE_1"}, {"CODE", "CODE_1", "CODE_2", "CODE_1_1"}},
        {"same file twice", {"K", "K"}, {"K"}, {"K", "K_1", "K_2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HeaderDetailMerge::resultColumns(c.header, c.detail), c.result);
    }
}

// --- the dialog --------------------------------------------------------------------------------

class DoubleFileTest : public MergeTest
{
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        dialog = std::make_unique<TfmDoubleFile>(host);
        // Answers are used up one per prompt, header before detail. An empty queue gives an empty
        // path, which the dialog takes as Cancel, so a test cancels a prompt simply by queueing
        // fewer paths.
        dialog->openFilePrompt = [this](const QString &title, const QString &, const QString &extension, const QString &start) {
            openTitles << title;
            openStarts << start;
            EXPECT_EQ(extension, QStringLiteral("xls"));
            return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
        };
        // No value stands for Cancel, unlike an empty string, which would be a delimiter answer.
        // The offered start value is recorded so that tests can see which delimiter was
        // remembered.
        dialog->inputPrompt = [this](const QString &title, const QString &label, const QString &initial) -> std::optional<QString> {
            EXPECT_EQ(title, QStringLiteral("Enter Your Delimiter Value..."));
            EXPECT_EQ(label, QStringLiteral("Delimiter Value :"));
            delimiterInitials << initial;
            return delimiterAnswers.isEmpty() ? std::nullopt : delimiterAnswers.takeFirst();
        };
        // One path serves every save prompt until a test changes it, and an empty one means
        // Cancel.
        dialog->saveFilePrompt = [this](const QString &title, const QString &, const QString &extension) {
            EXPECT_EQ(title, QStringLiteral("Save Merge Microsoft Excel File"));
            EXPECT_EQ(extension, QStringLiteral("xls"));
            return saveAnswer;
        };
    }

    static QStringList items(const QComboBox *list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    }

    // True only when the button and all four lists are enabled. False says merely that at least
    // one is off, so the tests for disabled controls ask each control by itself.
    bool choicesEnabled() const
    {
        return dialog->cxBtnGetData->isEnabled() && dialog->cxCBMasterTbl->isEnabled() && dialog->cxCBDetailTbl->isEnabled()
            && dialog->cxCBMasterFld->isEnabled() && dialog->cxCBDetailFld->isEnabled();
    }

    std::unique_ptr<TfmDoubleFile> dialog;
    QStringList openAnswers;
    QStringList openTitles;
    QStringList openStarts;
    QList<std::optional<QString>> delimiterAnswers;
    QStringList delimiterInitials;
    QString saveAnswer;
};

TEST_F(DoubleFileTest, AWorkbookHeaderStaysAWorkbookBesideACsvDetail)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    // The heading of the second column is left empty to see what the key list makes of it.
    SampleFiles::text(path("lines.csv"), {"Item", "", "Line Note"}, {{"2", "", "ripe"}, {"1", "", "red"}}, QLatin1Char(';'));
    // Stores a comma first, so that the prompt's start value and its replacement by the semicolon
    // can be told apart.
    WriteOption(host.sOptionPath(), QStringLiteral("CSVChar"), QStringLiteral(","), QStringLiteral("Memo"));
    openAnswers = {TestPaths::sharedFixture("sheets/inventory-table.xlsx"), path("lines.csv")};
    delimiterAnswers = {QStringLiteral(";")};
    dialog->btnGetFileClick();

    EXPECT_EQ(openTitles, QStringList({"Open Microsoft Excel File - Header", "Open Microsoft Excel File - Detail"}));
    // The first prompt starts in the current folder and the second at the header file just chosen.
    EXPECT_EQ(openStarts, QStringList({QDir::currentPath(), TestPaths::sharedFixture("sheets/inventory-table.xlsx")}));
    // Only the text file asks for its delimiter, starting from the stored one, which it replaces.
    EXPECT_EQ(delimiterInitials, QStringList({","}));
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("CSVChar")), QStringLiteral(";"));
    // A workbook side keeps an empty delimiter, even though the text file beside it was given one.
    EXPECT_EQ(dialog->xCharMaster, QString());
    EXPECT_EQ(dialog->xCharDetail, QStringLiteral(";"));
    EXPECT_EQ(items(dialog->cxCBMasterTbl).size(), 1);
    EXPECT_EQ(items(dialog->cxCBDetailTbl).size(), 1);
    EXPECT_EQ(items(dialog->cxCBMasterFld), QStringList({"ITEM", "TYPE", "QUANTITY"}));
    // A column whose first-row cell is empty is no key.
    EXPECT_EQ(items(dialog->cxCBDetailFld), QStringList({"ITEM", "LINENOTE"}));
    EXPECT_EQ(dialog->cxCBDetailFld->currentText(), QStringLiteral("ITEM"));
    EXPECT_TRUE(choicesEnabled());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(DoubleFileTest, TwoTextFilesEachAskForTheirOwnDelimiter)
{
    SampleFiles::text(path("h.txt"), {"Doc", "Who"}, {{"1", "Ann"}}, QLatin1Char('\t'));
    SampleFiles::text(path("d.csv"), {"Doc", "What"}, {{"1", "pen"}}, QLatin1Char('|'));
    openAnswers = {path("h.txt"), path("d.csv")};
    delimiterAnswers = {QStringLiteral("\t"), QStringLiteral("|")};
    dialog->btnGetFileClick();
    EXPECT_EQ(delimiterInitials.size(), 2);
    // The second prompt starts from the answer to the first, because each answer is stored as soon
    // as it is given.
    EXPECT_EQ(delimiterInitials.value(1), QStringLiteral("\\t")); // a kept tab is offered as \t
    EXPECT_EQ(items(dialog->cxCBMasterFld), QStringList({"DOC", "WHO"}));
    EXPECT_EQ(items(dialog->cxCBDetailFld), QStringList({"DOC", "WHAT"}));

    saveAnswer = path("merged.xlsx");
    // The handler runs the whole merge before it returns, so the result, path and status can be
    // checked at once. The status label keeps the text of the last stage.
    dialog->cxBtnGetDataClick();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->AXlsPath(), saveAnswer);
    EXPECT_EQ(dialog->lbStatus->text(), QStringLiteral("Preparing Export Record(s)..."));
    EXPECT_EQ(readBack(saveAnswer).rows, Rows({{"1", "Ann", "1", "pen"}}));
    // The picture is taken only when the environment names a folder for it, and it has no effect
    // on the outcome of the test.
    if (qEnvironmentVariableIsSet("KX_GRAB_DIR"))
        dialog->grab().save(QDir(qEnvironmentVariable("KX_GRAB_DIR")).filePath("double-file-merged.png"));
}

TEST_F(DoubleFileTest, CancelledOpenPromptsLeaveGetDataDisabled)
{
    SampleFiles::text(path("h.csv"), {"Code"}, {{"A"}});
    // The first round cancels the header prompt and the second the detail prompt. For the empty
    // list, value(0) yields an empty string, so a single check of the header path fits both
    // rounds.
    for (const QStringList &answers : {QStringList(), QStringList({path("h.csv")})}) {
        SCOPED_TRACE(answers.size());
        dialog = std::make_unique<TfmDoubleFile>(host);
        // The round's answers are copied into the function, and mutable lets it use them up
        // without touching the list being looped over. A new dialog does not have the prompts that
        // SetUp installed.
        dialog->openFilePrompt = [&, left = answers](const QString &, const QString &, const QString &, const QString &) mutable {
            return left.isEmpty() ? QString() : left.takeFirst();
        };
        dialog->btnGetFileClick();
        EXPECT_EQ(dialog->edMasterPath->text(), answers.value(0));
        EXPECT_TRUE(dialog->edDetailPath->text().isEmpty());
        EXPECT_FALSE(dialog->cxBtnGetData->isEnabled());
        EXPECT_FALSE(dialog->cxCBMasterTbl->isEnabled());
    }
}

// Choosing files again: the lists of the earlier pair no longer belong to the shown header file,
// so the merge waits until the new pair is listed (and stays off when it cannot be read).
TEST_F(DoubleFileTest, ANewHeaderFileWithdrawsTheEarlierChoices)
{
    SampleFiles::text(path("h.csv"), {"Doc", "Who"}, {{"1", "Ann"}});
    SampleFiles::text(path("d.csv"), {"Doc", "What"}, {{"1", "pen"}});
    QFile broken(path("broken.xlsx"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a workbook");
    broken.close();
    // In the first round the new header is picked but the detail prompt finds the queue empty and
    // is cancelled. In the second both files are picked, but the header is plain text under a
    // workbook name and cannot be loaded.
    const QList<QStringList> secondPicks = {{path("d.csv")}, {path("broken.xlsx"), path("d.csv")}};
    for (const QStringList &second : secondPicks) {
        SCOPED_TRACE(second.join(QLatin1Char('+')).toStdString());
        openAnswers = {path("h.csv"), path("d.csv")};
        // Four answers cover both clicks, each of which may ask twice. The queue is set anew each
        // round, so leftovers do not carry over.
        delimiterAnswers = {QStringLiteral(","), QStringLiteral(","), QStringLiteral(","), QStringLiteral(",")};
        dialog->btnGetFileClick();
        ASSERT_TRUE(choicesEnabled());
        openAnswers = second;
        // The unreadable workbook must not let an error escape from this call, or the checks below
        // would not be reached.
        MessageLayer::runAction(dialog.get(), [this] { dialog->btnGetFileClick(); });
        EXPECT_EQ(dialog->edMasterPath->text(), second.first());
        EXPECT_FALSE(dialog->cxBtnGetData->isEnabled());
        EXPECT_FALSE(dialog->cxCBMasterTbl->isEnabled());
        EXPECT_FALSE(dialog->cxCBMasterFld->isEnabled());
    }
}

TEST_F(DoubleFileTest, ACancelledSavePromptReturnsAsCancelled)
{
    SampleFiles::text(path("h.csv"), {"Code"}, {{"A"}});
    openAnswers = {path("h.csv"), path("h.csv")};
    delimiterAnswers = {QStringLiteral(","), QStringLiteral(",")};
    dialog->btnGetFileClick();
    // An empty save path is the cancelled prompt. The dialog then reports no result file, and that
    // is how its caller can tell that nothing was written.
    saveAnswer.clear();
    dialog->cxBtnGetDataClick();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(dialog->AXlsPath().isEmpty());
}

TEST_F(DoubleFileTest, AFailedMergeShowsItsErrorAndKeepsTheDialogOpen)
{
    SampleFiles::text(path("h.csv"), {"Code"}, {{"A"}});
    SampleFiles::text(path("d.csv"), {"Code"}, {{"A"}});
    openAnswers = {path("h.csv"), path("d.csv")};
    delimiterAnswers = {QStringLiteral(","), QStringLiteral(",")};
    dialog->btnGetFileClick();
    ASSERT_TRUE(choicesEnabled());
    dialog->show();
    // The path is changed after the lists were filled, so the controls stay enabled and the
    // failure comes from the merge itself, which goes by the path now shown.
    dialog->edDetailPath->setText(path("gone.csv"));
    saveAnswer = path("failed.xlsx");
    dialog->cxBtnGetDataClick();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->AXlsPath().isEmpty());
    EXPECT_FALSE(QFile::exists(saveAnswer));

    // Mended, the same dialog merges.
    dialog->edDetailPath->setText(path("d.csv"));
    // Nothing is chosen again: the sheets, keys and delimiters survive the failure, and only the
    // path had to be put right. Success closes the dialog.
    dialog->cxBtnGetDataClick();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->AXlsPath(), saveAnswer);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DoubleFileTest, KeyColumnsComeFromTheChosenSheet)
{
    // A chosen sheet lists its own columns; one without any (no cells at all) leaves the key list as
    // it was.
    const QString book = TestPaths::fixture("sheet/key-sheets.xls");
    openAnswers = {book, book};
    dialog->btnGetFileClick();
    ASSERT_EQ(items(dialog->cxCBMasterTbl), (QStringList{"Header", "Blank", "Lines"}));
    ASSERT_EQ(items(dialog->cxCBMasterFld), (QStringList{"CODE", "NAME"}));
    // The order of the steps matters. Index 2 lists the columns of Lines, index 1 is Blank and
    // must leave that list standing, and index 0 must bring back the columns of Header. Each step
    // also differs from the index before it, so the change is noticed every time.
    const QList<QPair<int, QStringList>> cases{
        {2, {"CODE", "LINE", "QTY"}},
        {1, {"CODE", "LINE", "QTY"}},
        {0, {"CODE", "NAME"}},
    };
    for (const auto &[sheet, keys] : cases) {
        SCOPED_TRACE(sheet);
        dialog->cxCBMasterTbl->setCurrentIndex(sheet);
        EXPECT_EQ(items(dialog->cxCBMasterFld), keys);
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(DoubleFileTest, TheFormIsOneWideShortDialog)
{
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Double File Import..."));
    EXPECT_GE(dialog->width(), 1000);
    EXPECT_LE(dialog->height(), 160);
    // The size hint is checked too, because a layout that needs more height would show there.
    EXPECT_LE(dialog->minimumSizeHint().height(), 160);
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dialog->btnGetFile->text(), QStringLiteral("&1. Get File..."));
    EXPECT_EQ(dialog->cxBtnGetData->text(), QStringLiteral("&4. Get Data"));
    // The path boxes take the focus by a click but not by Tab, so the keyboard moves past them.
    EXPECT_EQ(dialog->edMasterPath->focusPolicy(), Qt::ClickFocus);
    for (const char *label : {"Header File :", "Detail File :", "&2. Table (Sheet)", "&3. Key Field"}) {
        SCOPED_TRACE(label);
        bool found = false;
        // A label counts as found only if it is at least as wide as its text needs, so one that is
        // cut off fails too. The ampersands belong to the text because they mark the shortcut
        // keys.
        for (const QLabel *l : dialog->findChildren<QLabel *>())
            found = found || (l->text() == QString::fromUtf8(label) && l->width() >= l->sizeHint().width());
        EXPECT_TRUE(found);
    }
    if (qEnvironmentVariableIsSet("KX_GRAB_DIR"))
        dialog->grab().save(QDir(qEnvironmentVariable("KX_GRAB_DIR")).filePath("double-file.png"));
}

} // namespace
