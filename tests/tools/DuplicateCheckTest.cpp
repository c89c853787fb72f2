/*
 * Tests the search for rows that share a key, both in the SQL text it is built from and through a
 * TfmDuplicate window. A file is opened through the readers or directly, and the get-data step
 * then fills cdsData with the rows, each numbered in Seq, and cdsSource with the columns on offer.
 * setKey ticks key columns in cdsSource, and the verify step replaces the rows in cdsData with the
 * repeated ones. A completed check therefore uses up the loaded rows, and checking the same file
 * with another key needs a new load first.
 */
#include "DataToolFixture.h"
#include "DuplicateRows.h"
#include "SourceLoad.h"
#include "TableReader.h"
#include "TestPaths.h"
#include "TfmDuplicate.h"
#include "TfrSpinEditFromTo.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test a window of its own on the fixture's host, ready to load a file.
class DuplicateCheckTest : public DataToolTest<>
{
protected:
    // The base comes first, so that message boxes are caught before a window exists. The caption
    // is set before the construction, and WindowListAndSize expects it as the window's title.
    void SetUp() override
    {
        DataToolTest::SetUp();
        host.caption = QStringLiteral("Check Duplicate Records...");
        window = std::make_unique<TfmDuplicate>(host);
        // The window belongs to the unique_ptr, so closing it must not delete it as well.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // The two steps of a load: the first opens the planted file, the second reads its rows. Tests
    // of a failing open call the first step alone.
    void loadThroughReaders(const QString &file)
    {
        chooseFile(*window, file);
        window->actGetFile2Click();
        window->cxBtnGetDataClick();
    }

    // The rows as "Seq:value of column" in grid order.
    QStringList rows(const QString &column) const
    {
        QStringList out;
        const MemTable &data = window->cdsData;
        for (int row = 0; row < data.recordCount(); ++row)
            out << data.cellText(row, data.fieldIndex(QStringLiteral("Seq"))) + QLatin1Char(':') + data.cellText(row, data.fieldIndex(column));
        return out;
    }

    // As a member of the derived class it is destroyed before the base's host, which it was
    // constructed on.
    std::unique_ptr<TfmDuplicate> window;
};

TEST_F(DuplicateCheckTest, StatementsQuoteTheKeyColumnsInTheirOrder)
{
    // HAVING keeps the key values that occur in more than one row, and each of them comes out
    // once. Quoting lets a name with blanks or an SQL word stand as a column.
    EXPECT_EQ(DuplicateRows::groupStatement({QStringLiteral("NAME"), QStringLiteral("PHONE")}),
              QStringLiteral("SELECT \"NAME\",\"PHONE\" FROM Main GROUP BY \"NAME\",\"PHONE\" HAVING Count(*) > 1 "));
    // The join leads from the repeated key values back to the full rows of Main. Every key column
    // has to match, and since an SQL comparison with Null is not true, a row with an empty key
    // column drops out here.
    EXPECT_EQ(DuplicateRows::joinStatement({QStringLiteral("NAME"), QStringLiteral("PHONE")}),
              QStringLiteral("SELECT A.* FROM Main A INNER JOIN DTL2 B  ON (A.\"NAME\"= B.\"NAME\" AND A.\"PHONE\"= B.\"PHONE\")"));
}

TEST(SourceLoadNames, BracketsLeaveTheNamesOfADirectLoad)
{
    // Only the brackets go at this point, and the blank in "Amount RM" stays. The field that
    // finally appears in the table is shorter still, as AKeyNamedLikeAnSqlWordWorks shows with
    // AMOUNTRM.
    const QList<QPair<QString, QString>> cases = {{QStringLiteral("Amount (RM)"), QStringLiteral("Amount RM")},
                                                  {QStringLiteral("(Qty)"), QStringLiteral("Qty")},
                                                  {QStringLiteral("Code"), QStringLiteral("Code")}};
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(SourceLoad::directColumnName(name), expected) << name.toStdString();
}

TEST_F(DuplicateCheckTest, ListsEveryRowOfARepeatedKeyWithItsLoadPlace)
{
    const QString file = path(QStringLiteral("people.xlsx"));
    // Ann with 111 stands in rows 1, 3 and 7. Row 4 shares only the name, and the two Cat rows are
    // alike but have no phone.
    SampleFiles::workbook(file, {QStringLiteral("NAME"), QStringLiteral("PHONE"), QStringLiteral("CITY")},
                          {{QStringLiteral("Ann"), QStringLiteral("111"), QStringLiteral("Ipoh")},
                           {QStringLiteral("Bob"), QStringLiteral("222"), QStringLiteral("Ipoh")},
                           {QStringLiteral("Ann"), QStringLiteral("111"), QStringLiteral("Kuantan")},
                           {QStringLiteral("Ann"), QStringLiteral("999"), QStringLiteral("Ipoh")},
                           {QStringLiteral("Cat"), {}, QStringLiteral("Ipoh")},
                           {QStringLiteral("Cat"), {}, QStringLiteral("Ipoh")},
                           {QStringLiteral("Ann"), QStringLiteral("111"), QStringLiteral("Ipoh")}});
    loadThroughReaders(file);
    ASSERT_EQ(window->cdsData.recordCount(), 7);
    EXPECT_EQ(window->lbCount->text(), QStringLiteral("Record Count : 7"));
    EXPECT_TRUE(window->cxBtnVerify->isEnabled());
    // The field list: the file's columns; the window's own Seq is no key to offer.
    QStringList offered;
    // cdsSource has one row per column on offer, with the column's name in SourceField.
    for (int row = 0; row < window->cdsSource.recordCount(); ++row)
        offered << window->cdsSource.cellText(row, window->cdsSource.fieldIndex(QStringLiteral("SourceField")));
    EXPECT_EQ(offered, QStringList({QStringLiteral("NAME"), QStringLiteral("PHONE"), QStringLiteral("CITY")}));

    // Both columns together form the key. With NAME alone, row 4 and the two Cat rows would be
    // found too.
    window->setKey(QStringLiteral("NAME"), true);
    window->setKey(QStringLiteral("PHONE"), true);
    window->cxBtnVerifyClick();
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    // Three rows share Ann/111; Cat's rows have no phone, and Null equals nothing.
    QStringList found = rows(QStringLiteral("CITY"));
    // The join has no ORDER BY, so the order of its rows is not promised. Sorting the texts is
    // enough while the places have one digit.
    found.sort();
    EXPECT_EQ(found, QStringList({QStringLiteral("1:Ipoh"), QStringLiteral("3:Kuantan"), QStringLiteral("7:Ipoh")}));
    EXPECT_EQ(window->lbCount->text(), QStringLiteral("Record Count : 3"));
    // The loaded rows have been replaced by the result, so another check waits for a new load.
    EXPECT_FALSE(window->cxBtnVerify->isEnabled());

    // A new load starts again from every row, with no key ticked.
    window->cxBtnGetDataClick();
    EXPECT_EQ(window->cdsData.recordCount(), 7);
    EXPECT_TRUE(DuplicateRows::keyColumns(window->cdsSource).isEmpty());
}

TEST_F(DuplicateCheckTest, TheResultExportsWithSeqFirst)
{
    const QString file = path(QStringLiteral("export.csv"));
    // A1 and A3 share Ipoh and are the expected result. A2 is alone in Muar.
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("CITY")},
                      {{QStringLiteral("A1"), QStringLiteral("Ipoh")}, {QStringLiteral("A2"), QStringLiteral("Muar")}, {QStringLiteral("A3"), QStringLiteral("Ipoh")}});
    loadThroughReaders(file);
    window->setKey(QStringLiteral("CITY"), true);
    window->cxBtnVerifyClick();
    const QString out = path(QStringLiteral("dups.xls"));
    // Besides giving the path, the planted prompt checks that the format passed to exportGrid
    // arrives as the matching filter and extension.
    window->prompts.saveFile = [out](const QString &, const QString &filter, const QString &extension) {
        EXPECT_EQ(extension, QStringLiteral("xls"));
        EXPECT_EQ(filter, QStringLiteral("Excel 97 - 2003 File (*.xls)|*.xls"));
        return out;
    };
    window->exportGrid(QStringLiteral("xls"));
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    MemTable written;
    // Reads the exported file back through the same readers that load files. The fields have to be
    // defined and the dataset created before rows are read.
    auto reader = TableReader::open(out);
    reader->defineFields(written, 0);
    written.createDataSet();
    reader->readRows(written, 0, RowRange{});
    EXPECT_EQ(written.fieldNames(), QStringList({QStringLiteral("SEQ"), QStringLiteral("CODE"), QStringLiteral("CITY")}));
    QStringList codes;
    // Column 1 is CODE, after SEQ. The codes are sorted below because the check does not promise
    // an order.
    for (int row = 0; row < written.recordCount(); ++row)
        codes << written.cellText(row, 1);
    codes.sort();
    EXPECT_EQ(codes, QStringList({QStringLiteral("A1"), QStringLiteral("A3")}));
}

TEST_F(DuplicateCheckTest, KeysWithoutRepeatsFindNothingAndSaySo)
{
    const QString file = path(QStringLiteral("codes.csv"));
    SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("CITY")},
                      {{QStringLiteral("A1"), QStringLiteral("Ipoh")}, {QStringLiteral("A2"), QStringLiteral("Ipoh")}, {QStringLiteral("A3"), QStringLiteral("Muar")}});
    // The columns to tick, the number of rows the check should leave, and the messages it should
    // show.
    struct Case
    {
        QStringList keys;
        int rows;
        QStringList boxes;
    };
    // CODE differs in every row, so adding CITY to it cannot make a repeat either. CITY alone
    // finds the two Ipoh rows, and a check with a result shows no message.
    const QList<Case> cases = {{{QStringLiteral("CODE")}, 0, {QStringLiteral("No duplicate records found.")}},
                               {{QStringLiteral("CODE"), QStringLiteral("CITY")}, 0, {QStringLiteral("No duplicate records found.")}},
                               {{QStringLiteral("CITY")}, 2, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys.join(QLatin1Char(',')).toStdString());
        boxes.clear();
        // Each turn loads the file again, because the check before it has replaced the rows and
        // ticked keys would carry over.
        loadThroughReaders(file);
        ASSERT_EQ(window->cdsData.recordCount(), 3);
        for (const QString &key : c.keys)
            window->setKey(key, true);
        window->cxBtnVerifyClick();
        EXPECT_EQ(window->cdsData.recordCount(), c.rows);
        EXPECT_EQ(window->lbCount->text(), QStringLiteral("Record Count : %1").arg(c.rows));
        EXPECT_EQ(boxes, c.boxes);
    }
}

TEST_F(DuplicateCheckTest, ACheckWithoutKeyKeepsTheRows)
{
    const QString file = path(QStringLiteral("codes.xlsx"));
    // The two rows are equal, so they are duplicates as soon as CODE is ticked.
    SampleFiles::workbook(file, {QStringLiteral("CODE")}, {{QStringLiteral("A1")}, {QStringLiteral("A1")}});
    loadThroughReaders(file);
    window->cxBtnVerifyClick();
    // A missing key is answered with one message, and the rows are left as loaded. That is why the
    // check further down needs no new load.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(window->cdsData.recordCount(), 2);
    // The same rows can then be checked with a key.
    window->setKey(QStringLiteral("CODE"), true);
    window->cxBtnVerifyClick();
    EXPECT_EQ(window->cdsData.recordCount(), 2);
}

// Column names enter the statements quoted, so a name that is an SQL word is a key like any other.
TEST_F(DuplicateCheckTest, AKeyNamedLikeAnSqlWordWorks)
{
    const QString file = path(QStringLiteral("amounts.xlsx"));
    // The first two rows agree in both columns. The third differs only in the amount, so it would
    // be found as well if only the second column were compared.
    SampleFiles::workbook(file, {QStringLiteral("Amount (RM)"), QStringLiteral("select")},
                          {{QStringLiteral("10"), QStringLiteral("x")}, {QStringLiteral("10"), QStringLiteral("x")}, {QStringLiteral("20"), QStringLiteral("x")}});
    window->openDirect(file);
    window->cxBtnGetDataClick();
    // The direct load names the column AMOUNTRM, without brackets or blank and in capitals. A
    // different name stops the test here and lists the fields, before setKey looks for a column
    // that is not there.
    ASSERT_GE(window->cdsData.fieldIndex(QStringLiteral("AMOUNTRM")), 0) << window->cdsData.fieldNames().join(QLatin1Char('|')).toStdString();
    window->setKey(QStringLiteral("AMOUNTRM"), true);
    window->setKey(QStringLiteral("select"), true);
    window->cxBtnVerifyClick();
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(window->cdsData.recordCount(), 2);
}

TEST_F(DuplicateCheckTest, MovingAKeyColumnChangesItsPlaceInTheStatement)
{
    const QString file = path(QStringLiteral("move.csv"));
    SampleFiles::text(file, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}});
    loadThroughReaders(file);
    window->setKey(QStringLiteral("A"), true);
    // B lies between the two ticked columns, so C has to pass it before it can change places with
    // A.
    window->setKey(QStringLiteral("C"), true);
    window->cdsSource.setRecNo(3); // C
    // Record numbers count from 1 and model rows from 0, so record 3 and row 2 are the same line.
    // The dataset and the grid are put on it together.
    window->cxGridSource->setCurrentIndex(window->cxGridSource->model()->index(2, 2));
    // The first move gives A, C, B, which leaves the order of the keys as it was. The second gives
    // C, A, B, and now C comes before A in the statement.
    window->sbUpClick();
    window->sbUpClick();
    EXPECT_EQ(DuplicateRows::keyColumns(window->cdsSource), QStringList({QStringLiteral("C"), QStringLiteral("A")}));
    window->sbUpClick(); // on the first row nothing changes
    EXPECT_EQ(DuplicateRows::keyColumns(window->cdsSource), QStringList({QStringLiteral("C"), QStringLiteral("A")}));
    // C is still the current row after the moves, so one step down gives A, C, B.
    window->sbDownClick();
    EXPECT_EQ(DuplicateRows::keyColumns(window->cdsSource), QStringList({QStringLiteral("A"), QStringLiteral("C")}));
}

// The Northwind sample's customers: their ids never repeat, their countries do.
TEST_F(DuplicateCheckTest, AccessTableWithAndWithoutDuplicates)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    const QString file = TestPaths::sharedFixture(QStringLiteral("access/nwind.mdb"));
    window->openDirect(file);
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    const int customers = window->cxCBTable->findText(QStringLiteral("Customers"));
    // findText gives -1 for a missing name, which would leave the combo box without a choice.
    ASSERT_GE(customers, 0);
    window->cxCBTable->setCurrentIndex(customers);
    window->cxBtnGetDataClick();
    const int loaded = window->cdsData.recordCount();
    // Makes sure a real table was read, since the counts below would also agree on an empty one.
    ASSERT_GT(loaded, 50);
    // The expected number is worked out from the loaded rows, and this has to happen before the
    // check replaces them.
    QMap<QString, int> perCountry;
    const int country = window->cdsData.fieldIndex(QStringLiteral("Country"));
    for (int row = 0; row < loaded; ++row)
        ++perCountry[window->cdsData.cellText(row, country)];
    // Adds up the rows of the countries that occur more than once. Counts of 3, 1 and 2 would give
    // 3 + 2 = 5.
    int repeated = 0;
    for (int count : perCountry)
        repeated += count > 1 ? count : 0;

    window->setKey(QStringLiteral("CustomerID"), true);
    window->cxBtnVerifyClick();
    EXPECT_EQ(window->cdsData.recordCount(), 0);
    EXPECT_EQ(window->lbCount->text(), QStringLiteral("Record Count : 0"));
    EXPECT_EQ(boxes, QStringList({QStringLiteral("No duplicate records found.")}));
    // Without this the message of the first check would still be in the list at the end of the
    // test.
    boxes.clear();

    // The first check left no rows, so the table is read again, which also unticks CustomerID.
    window->cxBtnGetDataClick();
    window->setKey(QStringLiteral("Country"), true);
    window->cxBtnVerifyClick();
    EXPECT_EQ(window->cdsData.recordCount(), repeated);
    // Collects the load places in a set. If the join listed a row twice, the set would be smaller
    // than the number of rows.
    QSet<int> places;
    for (int row = 0; row < window->cdsData.recordCount(); ++row) {
        // The field index was taken before the check and still holds, as the result has the same
        // columns as the loaded table.
        EXPECT_GT(perCountry.value(window->cdsData.cellText(row, country)), 1);
        places << window->cdsData.cellText(row, window->cdsData.fieldIndex(QStringLiteral("Seq"))).toInt();
    }
    EXPECT_EQ(places.size(), repeated);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DuplicateCheckTest, ADirectLoadRefusesOtherFilesAndKeepsTheRows)
{
    const QString file = path(QStringLiteral("keep.csv"));
    SampleFiles::text(file, {QStringLiteral("CODE")}, {{QStringLiteral("A1")}});
    loadThroughReaders(file);
    chooseFile(*window, file);
    // This button is the direct load, which does not take a .csv file. The refusal names the file
    // and comes before the table is cleared, unlike a failed open through the readers.
    window->btnGetFileClick();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("keep.csv")));
    EXPECT_EQ(window->cdsData.recordCount(), 1);
}

// A file the readers cannot open has already cleared the rows: nothing of the earlier file stays
// offered, neither its sheets nor its count nor a check of rows no longer there.
TEST_F(DuplicateCheckTest, AnUnreadableFileThroughTheReadersWithdrawsTheSteps)
{
    const QString good = path(QStringLiteral("good.csv"));
    SampleFiles::text(good, {QStringLiteral("CODE")}, {{QStringLiteral("A1")}, {QStringLiteral("A1")}});
    loadThroughReaders(good);
    // The check has to be on offer before the failing open, so that its withdrawal can be seen.
    ASSERT_TRUE(window->cxBtnVerify->isEnabled());
    const QString bad = unreadableWorkbook();
    chooseFile(*window, bad);
    // Only the opening step is run, since it fails and leaves nothing to read.
    window->actGetFile2Click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(window->cxCBTable->count(), 0);
    EXPECT_FALSE(window->cxCBTable->isEnabled());
    EXPECT_FALSE(window->cxBtnGetData->isEnabled());
    EXPECT_FALSE(window->cxBtnVerify->isEnabled());
    EXPECT_EQ(window->lbCount->text(), QString());
}

// A sheet whose first row names no column is refused in the user's words, not the table's.
TEST_F(DuplicateCheckTest, ADirectLoadOfASheetWithoutColumnsSaysSo)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    const QString file = TestPaths::sharedFixture(QStringLiteral("sheets/empty_sheet.xlsx"));
    chooseFile(*window, file);
    window->btnGetFileClick();
    // Opening directly only offers the sheets and does not look at their columns, so there is no
    // message yet. The refusal comes when the rows are asked for.
    ASSERT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    window->cxBtnGetDataClick();
    EXPECT_EQ(boxes, QStringList({file + QStringLiteral(" has no columns to read: the first row of the chosen sheet names none.")}));
    EXPECT_FALSE(window->cxBtnVerify->isEnabled());
}

TEST_F(DuplicateCheckTest, WindowListAndSize)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Check Duplicate Records..."));
    EXPECT_TRUE(host.windows.contains(window.get()));
    EXPECT_EQ(window->minimumSize(), QSize(800, 480));
    // No file has been opened, so there is nothing to read.
    EXPECT_FALSE(window->cxBtnGetData->isEnabled());
    // Destroying the window takes it out of the host's list, which must not keep a pointer to it.
    window.reset();
    EXPECT_TRUE(host.windows.isEmpty());
}

TEST_F(DuplicateCheckTest, AsAnMdiChildItFillsTheClientAreaWithoutTheOpenCommand)
{
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    // The subwindow becomes the owner, so the unique_ptr has to let go or the window would be
    // deleted twice. From here on the member is null, and the window is reached through its frame.
    QMdiSubWindow *frame = area.addSubWindow(window.release());
    // Taken once the area has its size and is shown, because the window is expected to fill
    // exactly this rectangle.
    host.clientRect = area.viewport()->rect();
    frame->show();
    for (const QAction *action : frame->systemMenu()->actions())
        EXPECT_NE(action->text(), QStringLiteral("Open Selected File..."));
    // A request to maximize ends with a normal window that has the size of the client area. Events
    // are processed so that the change is complete before it is checked.
    frame->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), host.clientRect);
    frame->close();
    QCoreApplication::processEvents();
    // The closed frame is deleted through a deferred delete, which processEvents does not deliver
    // outside an event loop, so it is sent explicitly. The window goes with its frame and leaves
    // the host's list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.windows.isEmpty());
}

// The direct load's record range counts from 1 in the table and numbers the rows it takes from 1.
TEST_F(DuplicateCheckTest, TheSplitRecordRangeOfADirectLoad)
{
    KX_SKIP_WITHOUT_SHARED_FIXTURES();
    // Both ends of the range count: 5 to 7 is 7 - 5 + 1 = 3 rows. A range whose end lies before
    // its start, as 9 to 4, still takes one row.
    const struct {
        int from;
        int to;
        int rows;
    } cases[] = {{5, 7, 3}, {9, 4, 1}};
    for (const auto &c : cases) {
        window->openDirect(TestPaths::sharedFixture(QStringLiteral("access/nwind.mdb")));
        window->cxCBTable->setCurrentIndex(window->cxCBTable->findText(QStringLiteral("Customers")));
        // The from and to values are meant for a load with this box ticked.
        window->frSEFT->SplitRecord->setChecked(true);
        window->frSEFT->setFromValue(c.from);
        window->frSEFT->setToValue(c.to);
        window->cxBtnGetDataClick();
        ASSERT_EQ(window->cdsData.recordCount(), c.rows) << c.from << "-" << c.to;
        // Seq numbers the rows taken, not their places in the table: records 5 to 7 get 1 to 3, so
        // the last one equals the number of rows.
        EXPECT_EQ(window->cdsData.cellText(c.rows - 1, window->cdsData.fieldIndex(QStringLiteral("Seq"))), QString::number(c.rows));
    }
    // The fifth customer of the table comes first.
    window->frSEFT->setFromValue(5);
    // The file, the table and the ticked box remain from the last turn of the loop, so only the
    // range changes before the next load.
    window->frSEFT->setToValue(5);
    window->cxBtnGetDataClick();
    EXPECT_EQ(window->cdsData.cellText(0, window->cdsData.fieldIndex(QStringLiteral("CustomerID"))), QStringLiteral("BERGS"));
}

} // namespace
