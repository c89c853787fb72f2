/*
 * Tests how one column's text is spread over several numbered columns, first on the bare
 * ColumnSplit functions and then through a TfmSRToColumns window. A typical window test makes a
 * window for a menu caption, which sets its mode, writes a small workbook, lets the window load it
 * through a planted file prompt, sets the number of columns and runs the step. The result is read
 * from cdsData, the labels and the enabled state of the buttons. Message boxes end up in the
 * fixture's boxes list, so an empty list there means the step ran without a refusal.
 */
#include "ColumnSplit.h"
#include "DataToolFixture.h"
#include "MessageLayer.h"
#include "OptionStore.h"
#include "SampleFiles.h"
#include "TableReader.h"
#include "TestPaths.h"
#include "TfmSRToColumns.h"

#include <QComboBox>

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Makes items of an exact length, since in the packing cases only the length decides where a
// column is full.
QString repeat(QChar c, int n)
{
    return QString(n, c);
}

TEST(ColumnSplitRules, MemoLines)
{
    // Lines that are empty or hold only blanks are left out, so two lines remain of the four. The
    // list is then filled up with empty strings to the 4 asked for.
    EXPECT_EQ(ColumnSplit::memoLines(QStringLiteral("first\r\n\r\n   \r\nsecond"), 4),
              QStringList({QStringLiteral("first"), QStringLiteral("second"), QString(), QString()}));
    // The blanks in front of a kept line stay. With room for 2, the third line "c" is dropped
    // without a sign.
    EXPECT_EQ(ColumnSplit::memoLines(QStringLiteral("  indented\nb\nc"), 2), QStringList({QStringLiteral("  indented"), QStringLiteral("b")}));
    // An empty memo still gives one entry per column, so the length of the result depends on the
    // count alone.
    EXPECT_EQ(ColumnSplit::memoLines(QString(), 2), QStringList({QString(), QString()}));
}

TEST(ColumnSplitRules, CommaItems)
{
    // A comma inside quotes does not separate, and the quotes themselves go: "C,D" is one item.
    // Blanks around an unquoted item are kept at this stage, as " B " shows.
    EXPECT_EQ(ColumnSplit::commaItems(QStringLiteral("A, B ,\"C,D\",E")),
              QStringList({QStringLiteral("A"), QStringLiteral(" B "), QStringLiteral("C,D"), QStringLiteral("E")}));
    // A comma at the end opens one more item, which is empty.
    EXPECT_EQ(ColumnSplit::commaItems(QStringLiteral("A,")), QStringList({QStringLiteral("A"), QString()}));
    // An empty text has no items at all, unlike the text after a closing comma, which counts as
    // one.
    EXPECT_TRUE(ColumnSplit::commaItems(QString()).isEmpty());
}

TEST(ColumnSplitRules, CommaListsPackUnderSixtyCharacters)
{
    // The lengths are chosen around the limit. a30, b25 and their commas make 30 + 1 + 25 + 1 = 57
    // characters, and c10 would bring that to 67. a30, a comma and d29 make exactly 60, which is
    // already too many for one column.
    const QString a30 = repeat(QLatin1Char('a'), 30);
    const QString b25 = repeat(QLatin1Char('b'), 25);
    const QString c10 = repeat(QLatin1Char('c'), 10);
    const QString d29 = repeat(QLatin1Char('d'), 29);
    // Longer than a whole column may be, so no packing can make it fit beside another item.
    const QString long70 = repeat(QLatin1Char('L'), 70);
    // One text, the number of columns it is spread over, and the expected content with one entry
    // per column.
    struct Case
    {
        QString value;
        int n;
        QStringList expected;
    };
    // A column followed by further items keeps its closing comma, and the one that takes the last
    // item has none. Joining the columns in order therefore gives the list back, apart from
    // trimmed blanks and dropped items. Columns with nothing left to hold are empty, as the three
    // after "A,B,C" are.
    const QList<Case> cases = {
        {QStringLiteral("A,B,C"), 4, {QStringLiteral("A,B,C"), {}, {}, {}}},
        {a30 + u',' + b25 + u',' + c10, 2, {a30 + u',' + b25 + u',', c10}},
        {a30 + u',' + d29, 2, {a30 + u',', d29}},
        {QStringLiteral("  A , B,C"), 1, {QStringLiteral("A, B,C")}},
        // blanks around a column's first item go, later ones stay
        {a30 + u',' + b25 + QStringLiteral(",  C ,D"), 2, {a30 + u',' + b25 + u',', QStringLiteral("C,D")}},
        // more items than fit: the rest is dropped and the last column ends with a comma
        {a30 + u',' + b25 + u',' + a30 + u',' + b25 + u',' + c10, 2, {a30 + u',' + b25 + u',', a30 + u',' + b25 + u','}},
        // an item too long for a column takes one of its own
        {QStringLiteral("A,") + long70 + QStringLiteral(",B"), 3, {QStringLiteral("A,"), long70 + u',', QStringLiteral("B")}},
        {QString(), 2, {{}, {}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColumnSplit::commaColumns(c.value, c.n), c.expected) << c.value.toStdString();
}

// Adds what the column tests share to the data tool fixture: a window made for a caption, rows
// loaded into it, and its table read back as text.
class ColumnToolsTest : public DataToolTest<>
{
protected:
    // Builds a window the way a menu entry would: the caption goes to the host before
    // construction, and the mode is then worked out from the same caption.
    std::unique_ptr<TfmSRToColumns> window(const QString &caption)
    {
        host.caption = caption;
        auto made = std::make_unique<TfmSRToColumns>(host);
        // The returned unique_ptr owns the window. If closing deleted it too, it would be
        // destroyed twice.
        made->setAttribute(Qt::WA_DeleteOnClose, false);
        made->GetParameters(caption, TfmSRToColumns::modeForCaption(caption));
        return made;
    }

    // Goes through a real file: the workbook is written to the host's folder, planted as the
    // answer of the next file prompt, and read when the button's handler asks for it. The prompt
    // has to be planted before the click.
    void load(TfmSRToColumns &w, const QStringList &header, const SampleFiles::Rows &rows)
    {
        chooseFile(w, workbook(QStringLiteral("rows"), header, rows));
        w.btnGetFileClick(); // one sheet: the rows load at once
    }

    // Every row as its cells joined by "|".
    static QStringList table(const MemTable &data)
    {
        // Nothing is escaped. An empty cell leaves two bars side by side, or a bar at the end of
        // the row, and line breaks inside a memo stay in the text.
        QStringList out;
        for (int row = 0; row < data.recordCount(); ++row) {
            QStringList cells;
            for (int f = 0; f < data.fieldCount(); ++f)
                cells << data.cellText(row, f);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

};

TEST_F(ColumnToolsTest, ModesFromTheMenuCaptions)
{
    // The caption alone selects the mode, and the mode decides the text of the execute button. The
    // split captions share "Split..." in their wording, so a changed caption has to be changed in
    // modeForCaption's tests as well.
    auto memo = window(QStringLiteral("Split Memo to Columns..."));
    EXPECT_EQ(memo->FType, ColumnSplit::Mode::SplitMemo);
    EXPECT_EQ(memo->cxBtnExecute->text(), QStringLiteral("&5. Split..."));
    auto convert = window(QStringLiteral("Convert Rows to Columns..."));
    EXPECT_EQ(convert->FType, ColumnSplit::Mode::RowsToColumns);
    EXPECT_EQ(convert->cxBtnExecute->text(), QStringLiteral("&5. Convert..."));
    EXPECT_EQ(convert->lbStep4->text(), QStringLiteral("<==  &4. Select the Column                 to Convert..."));
    EXPECT_EQ(convert->windowTitle(), QStringLiteral("Convert Rows to Columns..."));
    auto split = window(QStringLiteral("Split String to Columns..."));
    EXPECT_EQ(split->FType, ColumnSplit::Mode::SplitString);
    EXPECT_EQ(split->minimumSize(), QSize(800, 480));
    // The three windows are still alive here, because their owners last until the end of the test,
    // and each has entered itself in the host's list.
    EXPECT_EQ(host.windows.size(), 3);
}

TEST_F(ColumnToolsTest, SplitMemoPutsTheNumberedColumnsAfterTheColumn)
{
    auto w = window(QStringLiteral("Split Memo to Columns..."));
    // The first address has four lines, of which the two in the middle are blank. The second row
    // has no address, to show that an empty memo does not disturb its neighbours.
    load(*w, {QStringLiteral("CODE"), QStringLiteral("ADDRESS"), QStringLiteral("CITY")},
         {{QStringLiteral("C1"), QStringLiteral("1 Jalan A\n\n   \nTaman B"), QStringLiteral("Ipoh")}, {QStringLiteral("C2"), {}, QStringLiteral("Muar")}});
    ASSERT_EQ(w->cdsData.recordCount(), 2);
    EXPECT_TRUE(w->cxBtnExecute->isEnabled());
    w->seColumns->setValue(3);
    w->execute(QStringLiteral("ADDRESS"));
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    // The new fields take the column's name with a number from 1 and stand right behind it, so
    // CITY moves from third to sixth place.
    EXPECT_EQ(w->cdsData.fieldNames(), QStringList({QStringLiteral("CODE"), QStringLiteral("ADDRESS"), QStringLiteral("ADDRESS1"),
                                                    QStringLiteral("ADDRESS2"), QStringLiteral("ADDRESS3"), QStringLiteral("CITY")}));
    // "1 Jalan A" and "Taman B" fill ADDRESS1 and ADDRESS2, and ADDRESS3 stays empty. The memo
    // column itself keeps its full text.
    EXPECT_EQ(table(w->cdsData), QStringList({QStringLiteral("C1|1 Jalan A\n\n   \nTaman B|1 Jalan A|Taman B||Ipoh"), QStringLiteral("C2|||||Muar")}));
    EXPECT_TRUE(w->btnExport->isEnabled());

    // The export writes the result as the grid shows it.
    const QString out = path(QStringLiteral("out.xlsx"));
    w->prompts.saveFile = [out](const QString &, const QString &, const QString &) { return out; };
    w->btnExportClick();
    MemTable written;
    auto reader = TableReader::open(out);
    // The order matters: the reader defines the fields from the sheet, createDataSet makes the
    // table from them, and only then can rows be read into it.
    reader->defineFields(written, 0);
    written.createDataSet();
    reader->readRows(written, 0, RowRange{});
    EXPECT_EQ(written.fieldNames().size(), 6);
    // Field 2 is ADDRESS1, after CODE and ADDRESS.
    EXPECT_EQ(written.cellText(0, 2), QStringLiteral("1 Jalan A"));
}

TEST_F(ColumnToolsTest, SplitStringThroughTheWindow)
{
    auto w = window(QStringLiteral("Split String to Columns..."));
    load(*w, {QStringLiteral("CODE"), QStringLiteral("TAGS")}, {{QStringLiteral("A"), QStringLiteral("x, y,\"z,w\"")}});
    w->seColumns->setValue(2);
    w->execute(QStringLiteral("TAGS"));
    // The items x, " y" and "z,w" come to 8 characters with their commas, so all fit in TAGS1 and
    // TAGS2 stays empty. The quotes are gone from the result, while TAGS keeps them.
    EXPECT_EQ(table(w->cdsData), QStringList({QStringLiteral("A|x, y,\"z,w\"|x, y,z,w|")}));
}

TEST_F(ColumnToolsTest, ConvertRowsGroupsByTheSecondColumn)
{
    auto w = window(QStringLiteral("Convert Rows to Columns..."));
    // A row with an empty KEY belongs to the last key above it: b to K1, d and e to K2. Row z has
    // no key above it, so its x0 appears nowhere in the result.
    load(*w, {QStringLiteral("NO"), QStringLiteral("KEY"), QStringLiteral("VAL")},
         {{QStringLiteral("z"), {}, QStringLiteral("x0")},
          {QStringLiteral("a"), QStringLiteral("K1"), QStringLiteral("x1")},
          {QStringLiteral("b"), {}, QStringLiteral("x2")},
          {QStringLiteral("c"), QStringLiteral("K2"), QStringLiteral("x3")},
          {QStringLiteral("d"), {}, QStringLiteral("x4")},
          {QStringLiteral("e"), {}, QStringLiteral("x5")},
          {QStringLiteral("f"), QStringLiteral("K1"), QStringLiteral("x6")}});
    // One column more than the longest group needs: K1 has x1, x2 and x6, K2 has x3, x4 and x5, so
    // the fourth stays empty.
    w->seColumns->setValue(4);
    w->execute(QStringLiteral("VAL"));
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    // A row before the first key is no head; a key that comes again gets every value of the key.
    EXPECT_EQ(table(w->cdsData), QStringList({QStringLiteral("a|K1|x1|x1|x2|x6|"), QStringLiteral("c|K2|x3|x3|x4|x5|"),
                                              QStringLiteral("f|K1|x6|x1|x2|x6|")}));
}

// The grid's count line follows the step's rows, not the rows the step started from.
TEST_F(ColumnToolsTest, AStepMakesTheFirstResultRowCurrent)
{
    auto w = window(QStringLiteral("Convert Rows to Columns..."));
    load(*w, {QStringLiteral("NO"), QStringLiteral("KEY"), QStringLiteral("VAL")},
         {{QStringLiteral("a"), QStringLiteral("K1"), QStringLiteral("x1")},
          {QStringLiteral("b"), {}, QStringLiteral("x2")},
          {QStringLiteral("c"), QStringLiteral("K2"), QStringLiteral("x3")},
          {QStringLiteral("d"), {}, QStringLiteral("x4")}});
    // Selects the last of four rows, in the VAL column. Only two rows are left after the step, so
    // this position would lie past the end if it were kept.
    w->DBTV->setCurrentIndex(w->DBTV->model()->index(3, 2));
    EXPECT_EQ(w->lbCount->text(), QStringLiteral("Record 4 of 4 "));
    // Run through the button, which takes the column from the grid's current cell instead of from
    // a name.
    w->cxBtnExecuteClick();
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(w->cdsData.recordCount(), 2);
    EXPECT_EQ(w->DBTV->currentIndex().row(), 0);
    EXPECT_EQ(w->lbCount->text(), QStringLiteral("Record 1 of 2 "));
}

// A file the readers cannot open has already cleared the rows: no step, export or count of the
// earlier file stays offered.
TEST_F(ColumnToolsTest, AnUnreadableFileWithdrawsTheSteps)
{
    auto w = window(QStringLiteral("Split Memo to Columns..."));
    load(*w, {QStringLiteral("CODE"), QStringLiteral("NOTE")}, {{QStringLiteral("A"), QStringLiteral("x\ny")}});
    // A finished step comes first so that the export is enabled; otherwise its withdrawal below
    // would prove nothing.
    w->execute(QStringLiteral("NOTE"));
    ASSERT_TRUE(w->btnExport->isEnabled());
    const QString bad = unreadableWorkbook();
    chooseFile(*w, bad);
    w->btnGetFileClick();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(w->cxCBTable->count(), 0);
    // The widgets are of different classes, and a braced list in a range loop needs one common
    // type, hence the casts.
    for (QWidget *step : {static_cast<QWidget *>(w->cxCBTable), static_cast<QWidget *>(w->cxBtnGetData),
                          static_cast<QWidget *>(w->seColumns), static_cast<QWidget *>(w->cxBtnExecute),
                          static_cast<QWidget *>(w->btnExport)})
        EXPECT_FALSE(step->isEnabled()) << step->objectName().toStdString();
    EXPECT_EQ(w->lbCount->text(), QString());
}

// A sheet whose first row names no column is refused in the user's words, not the table's.
TEST_F(ColumnToolsTest, ASheetWithoutColumnsSaysSo)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    auto w = window(QStringLiteral("Split Memo to Columns..."));
    const QString file = TestPaths::sharedFixture(QStringLiteral("sheets/empty_sheet.xlsx"));
    chooseFile(*w, file);
    // With a single sheet the rows load on this click, so the refusal comes here and not on a
    // later button.
    w->btnGetFileClick();
    EXPECT_EQ(boxes, QStringList({file + QStringLiteral(" has no columns to read: the first row of the chosen sheet names none.")}));
    EXPECT_FALSE(w->cxBtnExecute->isEnabled());
}

// Each refusal comes before the table changes: the loaded rows stay as they were.
TEST_F(ColumnToolsTest, RefusalsKeepTheLoadedRows)
{
    // What is loaded, the column the step is asked for, and whether the step has already run once
    // on it.
    struct Case
    {
        QString caption;
        QStringList header;
        QString column;
        bool splitTwice;
    };
    // The first two are refused on a second run, when the numbered columns of the first are
    // already there. The third has no second column to group by, and the last names a column the
    // table does not have.
    const QList<Case> cases = {
        {QStringLiteral("Split Memo to Columns..."), {QStringLiteral("CODE"), QStringLiteral("NOTE")}, QStringLiteral("NOTE"), true},
        {QStringLiteral("Split String to Columns..."), {QStringLiteral("CODE"), QStringLiteral("NOTE")}, QStringLiteral("NOTE"), true},
        {QStringLiteral("Convert Rows to Columns..."), {QStringLiteral("NOTE")}, QStringLiteral("NOTE"), false},
        {QStringLiteral("Split Memo to Columns..."), {QStringLiteral("CODE"), QStringLiteral("NOTE")}, QStringLiteral("MISSING"), false},
    };
    for (const Case &c : cases) {
        boxes.clear();
        auto w = window(c.caption);
        // The row has to have as many cells as the header. "a,b" can be split in either split
        // mode.
        SampleFiles::Rows rows = {c.header.size() == 1 ? QStringList{QStringLiteral("a,b")} : QStringList{QStringLiteral("K"), QStringLiteral("a,b")}};
        load(*w, c.header, rows);
        if (c.splitTwice)
            w->execute(c.column);
        // Taken after the first split where there is one, so the comparison is with the table just
        // before the refused step.
        const QStringList before = table(w->cdsData);
        const QStringList fields = w->cdsData.fieldNames();
        w->DBTV->setCurrentIndex(w->DBTV->model()->index(0, 0));
        // Drops whatever loading and the first run may have shown, so that the count below is of
        // the refusal alone.
        boxes.clear();
        // The step as the button runs it, on the named column.
        MessageLayer::runAction(w.get(), [&] { w->execute(c.column); });
        EXPECT_EQ(boxes.size(), 1) << c.caption.toStdString() << " " << c.column.toStdString();
        EXPECT_EQ(table(w->cdsData), before) << c.caption.toStdString();
        EXPECT_EQ(w->cdsData.fieldNames(), fields);
    }
}

TEST_F(ColumnToolsTest, ATextFileAsksItsDelimiterAndKeepsIt)
{
    auto w = window(QStringLiteral("Split String to Columns..."));
    const QString file = path(QStringLiteral("tags.txt"));
    // Written with semicolons while the TAGS value holds a comma, so the row is only read
    // correctly with the delimiter that is asked for.
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("TAGS")}, {{QStringLiteral("A"), QStringLiteral("x,y")}}, QLatin1Char(';'));
    chooseFile(*w, file);
    QString asked;
    // Notes what the prompt shows and answers with the file's delimiter.
    w->prompts.input = [&asked](const QString &title, const QString &label, const QString &) -> std::optional<QString> {
        asked = title + QLatin1Char('|') + label;
        return QStringLiteral(";");
    };
    w->actGetFile2Click();
    EXPECT_EQ(asked, QStringLiteral("Enter Your Delimiter Value...|Delimiter Value :"));
    // The answer is kept under CSVChar in the host's options, beyond this one load.
    EXPECT_EQ(ReadOption(host.sOptionPath(), QStringLiteral("CSVChar")), QStringLiteral(";"));
    ASSERT_EQ(w->cdsData.recordCount(), 1);
    // Read with a comma as delimiter, this value would have been cut in two.
    EXPECT_EQ(w->cdsData.cellText(0, w->cdsData.fieldIndex(QStringLiteral("TAGS"))), QStringLiteral("x,y"));
    w->DBTV->setCurrentIndex(w->DBTV->model()->index(0, 0));
    EXPECT_EQ(w->lbCount->text(), QStringLiteral("Record 1 of 1 "));
}

// An Access database is read straight from the file and waits for the table to be chosen.
TEST_F(ColumnToolsTest, AnAccessTableLoadsWhenChosen)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    auto w = window(QStringLiteral("Split Memo to Columns..."));
    // The path is given directly, so no file prompt has to be planted.
    w->openFile(TestPaths::sharedFixture(QStringLiteral("access/nwind.mdb")));
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w->AType, 0);
    // Opening only offers the tables. The dataset stays closed until one is chosen and
    // cxBtnGetDataClick reads it.
    EXPECT_FALSE(w->cdsData.active());
    w->cxCBTable->setCurrentIndex(w->cxCBTable->findText(QStringLiteral("Customers")));
    w->cxBtnGetDataClick();
    ASSERT_EQ(w->cdsData.recordCount(), 91);
    w->seColumns->setValue(2);
    w->execute(QStringLiteral("Address"));
    // The number is added to the field's name as the database spells it: Address gives Address1.
    EXPECT_EQ(w->cdsData.cellText(0, w->cdsData.fieldIndex(QStringLiteral("Address1"))), QStringLiteral("Obere Str. 57"));
}

TEST_F(ColumnToolsTest, NoColumnSelectedAsksForOne)
{
    auto w = window(QStringLiteral("Split Memo to Columns..."));
    load(*w, {QStringLiteral("CODE")}, {{QStringLiteral("A")}});
    // An invalid index clears the current cell, so the button has no column to take.
    w->DBTV->setCurrentIndex(QModelIndex());
    w->cxBtnExecuteClick();
    EXPECT_EQ(boxes, QStringList({QStringLiteral("Please select your Column in the Grid.")}));
    // The table still has its one column, so the refusal came before any field was added.
    EXPECT_EQ(w->cdsData.fieldNames(), QStringList({QStringLiteral("CODE")}));
}

} // namespace
