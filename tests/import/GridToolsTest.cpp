/*
 * Drives the single-table import window through its click handlers and checks the rows, message
 * boxes, clipboard and exported files that result. The window tests start from the same three-row
 * file, loaded in the fixture's set-up: a test makes a cell current, calls a handler that works on
 * that cell, its column or the marked rows, and reads the table back. Exported workbooks are
 * loaded again through the project's readers, which ties writing and reading together. The last
 * test needs no window and calls the row filter directly on a table in memory.
 */
#include "WindowTestSupport.h"

#include "AppError.h"
#include "ControlColumnDelegates.h"
#include "GridTools.h"
#include "MemTable.h"
#include "ImportGridView.h"
#include "SampleFiles.h"
#include "TableReader.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>

// Holds one open window per test, together with the answer its input prompt will give. Tests
// change the window's table directly where the file's values do not fit, so each test gets a newly
// loaded window.
class GridToolsWindowTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        const QString file = path(QStringLiteral("tools.csv"));
        // The three rows are chosen for the tools: a packed date, a dashed one and an empty one; a
        // positive, a zero and a negative amount; and names both longer and shorter than the
        // length they are cut to.
        SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DOCDATE"), QStringLiteral("AMOUNT"), QStringLiteral("NAME")},
                          {{QStringLiteral("G1"), QStringLiteral("20250131"), QStringLiteral("5"), QStringLiteral("ABCDEF")},
                           {QStringLiteral("G2"), QStringLiteral("2025-02-28"), QStringLiteral("0"), QStringLiteral("xy")},
                           {QStringLiteral("G3"), QString(), QStringLiteral("-2"), QStringLiteral("Long name")}});
        w = window(QStringLiteral("AGENT"));
        w->openFile(file);
        // The prompt reads the answer when it is called, so a test may set it just before each
        // click. Without a value it acts as Cancel, which is also how every test begins.
        w->inputPrompt = [this](const QString &, const QString &, const QString &) { return answer; };
    }

    // The tools take their column from the grid's current cell, so this must run before a handler
    // that needs one. The grid's columns are numbered like the table's fields, whatever order they
    // are shown in.
    void focus(const QString &field, int row = 0)
    {
        w->DBTV->setCurrentIndex(w->DBTV->model()->index(row, w->cdsData.fieldIndex(field)));
    }

    // Reads the rows the table currently offers. While a filter is on, those are the filtered rows
    // alone, and the marking test relies on this.
    QStringList values(const QString &field)
    {
        QStringList out;
        for (int row = 0; row < w->cdsData.recordCount(); ++row)
            out << column(*w, field, row);
        return out;
    }

    std::unique_ptr<TfmTableSingle> w;
    std::optional<QString> answer;
};

TEST_F(GridToolsWindowTest, PopupCarriesTheSingleTableWindowsTools)
{
    // Separators are left out, and the captions are compared as a list, so their order counts as
    // well.
    QStringList captions;
    const QList<QAction *> actions = w->PopupMenu1->actions();
    for (QAction *action : actions)
        if (!action->isSeparator())
            captions << action->text();
    EXPECT_EQ(captions, (QStringList {QStringLiteral("Mark Highlighted"), QStringLiteral("Clear Highlighted"), QStringLiteral("Mark All"),
                                      QStringLiteral("Clear All"), QStringLiteral("Show Checked Only"), QStringLiteral("Show UnChecked Only"),
                                      QStringLiteral("Show All"), QStringLiteral("* -1 All Data..."),
                                      QStringLiteral("Convert YYYYMMDD to DD/MM/YYYY..."), QStringLiteral("Truncate String..."),
                                      QStringLiteral("Copy Cell Value..."), QStringLiteral("Grid Export...")}));
}

TEST_F(GridToolsWindowTest, ConvertTruncateAndReverseWorkOnTheFocusedColumn)
{
    // The packed 20250131 becomes 31/01/2025 and the dashed 2025-02-28 becomes 28/02/2025. For the
    // empty cell only the two separators remain.
    focus(QStringLiteral("DOCDATE"));
    w->actConvertDateClick();
    EXPECT_EQ(values(QStringLiteral("DOCDATE")), (QStringList {QStringLiteral("31/01/2025"), QStringLiteral("28/02/2025"), QStringLiteral("//")}));
    EXPECT_EQ(boxes.last(), QStringLiteral("Done"));

    focus(QStringLiteral("NAME"));
    // Cutting to three characters turns ABCDEF into ABC and "Long name" into Lon, while xy is
    // shorter and stays whole.
    answer = QStringLiteral("3");
    w->actTruncStrClick();
    EXPECT_EQ(values(QStringLiteral("NAME")), (QStringList {QStringLiteral("ABC"), QStringLiteral("xy"), QStringLiteral("Lon")}));
    answer = std::nullopt; // Cancel changes nothing
    w->actTruncStrClick();
    EXPECT_EQ(values(QStringLiteral("NAME")).first(), QStringLiteral("ABC"));

    focus(QStringLiteral("AMOUNT"));
    ASSERT_EQ(w->focusedColumnName(), QStringLiteral("AMOUNT"));
    w->actRevAllClick();
    const QStringList reversed = values(QStringLiteral("AMOUNT"));
    // The amounts are compared as numbers, so the test does not fix how the window writes them.
    // Reversing twice must lead back to 5.
    EXPECT_DOUBLE_EQ(reversed.at(0).toDouble(), -5);
    EXPECT_DOUBLE_EQ(reversed.at(2).toDouble(), 2);
    w->actRevAllClick();
    EXPECT_DOUBLE_EQ(values(QStringLiteral("AMOUNT")).at(0).toDouble(), 5);

    focus(QStringLiteral("CODE"), 1);
    // The clipboard is given a known text first, so G2 can only have come from the copy.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    w->actCellCopyClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("G2"));
    focus(QStringLiteral("DOCDATE"), 2);
    // The conversion above left separators in this cell, so it is set to Null explicitly. The
    // clipboard must then still hold G2.
    w->cdsData.setCell(2, w->cdsData.fieldIndex(QStringLiteral("DOCDATE")), QVariant());
    w->actCellCopyClick(); // a Null cell copies nothing
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("G2"));
}

TEST_F(GridToolsWindowTest, MarkingAndFiltersFollowTheRows)
{
    // Rows are loaded as marked, so all marks are cleared first. Otherwise marking the third row
    // would change nothing that could be seen.
    w->ClearAll1Click();
    EXPECT_EQ(values(QStringLiteral("Checked")), (QStringList {QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("F")}));
    w->DBTV->selectionModel()->select(w->DBTV->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->DBTV->setCurrentIndex(w->DBTV->model()->index(2, 0));
    w->MarkHighlighted1Click();
    EXPECT_EQ(values(QStringLiteral("Checked")), (QStringList {QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("T")}));
    w->ShowCheckedOnly1Click();
    EXPECT_EQ(values(QStringLiteral("CODE")), QStringList {QStringLiteral("G3")});
    // This filter replaces the one before it. If the two were combined, no row could be both
    // checked and unchecked and the list would be empty.
    w->ShowUnCheckedOnly1Click();
    EXPECT_EQ(values(QStringLiteral("CODE")), (QStringList {QStringLiteral("G1"), QStringLiteral("G2")}));
    // All rows are shown again before they are marked, so that the three values read afterwards
    // cover the whole table.
    w->ShowAll1Click();
    w->MarkAll1Click();
    EXPECT_EQ(values(QStringLiteral("Checked")), (QStringList {QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("T")}));
}

TEST_F(GridToolsWindowTest, ExportsReadBackThroughTheReaders)
{
    for (const char *suffix : {"xls", "xlsx"}) {
        SCOPED_TRACE(suffix);
        const QString file = path(QStringLiteral("export.") + QLatin1String(suffix));
        w->saveFilePrompt = [file](const QString &title, const QString &, const QString &extension) {
            EXPECT_EQ(title, QStringLiteral("Export Grid"));
            return file;
        };
        // Each format has its own handler but both use the same prompt title, and the path decides
        // where the file goes.
        if (QLatin1String(suffix) == QLatin1String("xls"))
            w->actExcel1997DataClick();
        else
            w->actExcel2007DataClick();
        MemTable back;
        auto reader = TableReader::open(file);
        reader->defineFields(back, 0);
        back.createDataSet();
        RowRange all;
        reader->readRows(back, 0, all);
        // The row count is asserted because the cells checked below go up to the third row.
        ASSERT_EQ(back.recordCount(), 3);
        EXPECT_EQ(back.cellText(2, back.fieldIndex(QStringLiteral("CODE"))), QStringLiteral("G3"));
        EXPECT_EQ(back.cellText(0, back.fieldIndex(QStringLiteral("NAME"))), QStringLiteral("ABCDEF"));
        // The mark column is exported like a data column, and its heading reads back in capitals.
        // T is the mark every row has after loading.
        EXPECT_EQ(back.cellText(1, back.fieldIndex(QStringLiteral("CHECKED"))), QStringLiteral("T"));
    }
}

TEST_F(GridToolsWindowTest, WindowRendersWithItsRowsAndMapping)
{
    w->resize(1000, 640);
    w->show();
    w->cdsData.setCell(1, w->cdsData.fieldIndex(QStringLiteral("CODE")), QStringLiteral("----")); // every company has it
    w->cxBtnVerifyClick();
    // The code put into the second row exists already, so verifying must take away its mark.
    EXPECT_EQ(column(*w, QStringLiteral("Checked"), 1), QStringLiteral("F"));
    w->grab().save(QStringLiteral("/tmp/import-window.png"));
    // Here the place on screen is checked, not the field number: the control columns come after
    // the file's columns in the table but are shown in front of them.
    EXPECT_EQ(w->DBTV->horizontalHeader()->visualIndex(w->cdsData.fieldIndex(QStringLiteral("Checked"))), 0);
    EXPECT_EQ(w->DBTV->horizontalHeader()->visualIndex(w->cdsData.fieldIndex(QStringLiteral("Action"))), 1);
    // Both fields stay in the table for the window's own use and are merely hidden from view.
    EXPECT_TRUE(w->DBTV->isColumnHidden(w->cdsData.fieldIndex(QStringLiteral("DocKey"))));
    EXPECT_TRUE(w->DBTV->isColumnHidden(w->cdsData.fieldIndex(QStringLiteral("_CoCode"))));
    EXPECT_EQ(w->DBTV->model()->headerData(w->cdsData.fieldIndex(QStringLiteral("Checked")), Qt::Horizontal).toString(), QStringLiteral(" "));
}

// The grid is arranged again at every reset of its rows; a file of other columns moves the control
// columns to other places, and their editors must follow them.
TEST_F(GridToolsWindowTest, ControlColumnEditorsFollowTheirColumnsFromFileToFile)
{
    // Goes through every column, not just the three with editors. An editor left at a place where
    // a control column used to be would show up on a data column, which must have none.
    const auto check = [this](const char *label) {
        SCOPED_TRACE(label);
        for (int column = 0; column < w->cdsData.fieldCount(); ++column) {
            const QString name = w->cdsData.fieldDef(column).name;
            QAbstractItemDelegate *editor = w->DBTV->itemDelegateForColumn(column);
            if (name == QLatin1String("Checked"))
                EXPECT_TRUE(qobject_cast<CheckBoxDelegate *>(editor)) << qPrintable(name);
            else if (name == QLatin1String("Status"))
                EXPECT_TRUE(qobject_cast<MemoDelegate *>(editor)) << qPrintable(name);
            else if (name == QLatin1String("Action"))
                EXPECT_TRUE(qobject_cast<ActionDelegate *>(editor)) << qPrintable(name);
            else
                EXPECT_EQ(editor, nullptr) << qPrintable(name);
        }
        QHeaderView *header = w->DBTV->horizontalHeader();
        EXPECT_EQ(header->visualIndex(w->cdsData.fieldIndex(QStringLiteral("Checked"))), 0);
        EXPECT_EQ(header->visualIndex(w->cdsData.fieldIndex(QStringLiteral("Action"))), 1);
        EXPECT_EQ(header->visualIndex(w->cdsData.fieldIndex(QStringLiteral("Status"))), 2);
    };
    check("four columns");
    const QString narrow = path(QStringLiteral("narrow.csv"));
    // The control columns stood behind four data columns and now stand behind one, so each moves
    // to a lower number. The third file has six data columns and pushes them higher than at the
    // start.
    SampleFiles::text(narrow, {QStringLiteral("CODE")}, {{QStringLiteral("N1")}});
    w->openFile(narrow);
    check("one column");
    // Verifying changes the rows without loading a file, and the editors must be in place after
    // that as well.
    w->cxBtnVerifyClick();
    check("verified");
    const QString wide = path(QStringLiteral("wide.csv"));
    SampleFiles::text(wide, {QStringLiteral("CODE"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                             QStringLiteral("E")},
                      {{QStringLiteral("W1"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                        QStringLiteral("5")}});
    w->openFile(wide);
    check("six columns");
}

TEST_F(GridToolsWindowTest, ReverseSignChangesOnlyNumbersAndCountsTheRest)
{
    const int name = w->cdsData.fieldIndex(QStringLiteral("NAME"));
    // The sign is changed in the text itself, so the separator and decimals of 1,000.50 and the
    // leading zeros of 007 survive. N/A is not a number and stays as it is.
    w->cdsData.setCell(0, name, QStringLiteral("1,000.50"));
    w->cdsData.setCell(1, name, QStringLiteral("N/A"));
    w->cdsData.setCell(2, name, QStringLiteral("007"));
    focus(QStringLiteral("NAME"));
    boxes.clear();
    w->actRevAllClick();
    EXPECT_EQ(values(QStringLiteral("NAME")), (QStringList {QStringLiteral("-1,000.50"), QStringLiteral("N/A"), QStringLiteral("-007")}));
    // the single-table window has no "Done" box: only the cells left alone are told
    EXPECT_EQ(boxes, QStringList {QStringLiteral("1 cell(s) of NAME hold no number and were left as they were.")});

    // empty cells stay empty, and a column of numbers turns back without a message
    w->cdsData.setCell(1, name, QString());
    boxes.clear();
    w->actRevAllClick();
    EXPECT_EQ(values(QStringLiteral("NAME")), (QStringList {QStringLiteral("1,000.50"), QString(), QStringLiteral("007")}));
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(GridToolsWindowTest, ControlColumnsKeepTheirOrderAndTheUsersLayoutIsWhatTheExportWrites)
{
    // The table holds the control fields as Checked, Status, Action, but they are shown as
    // Checked, Action, Status, so neither order can be derived from the other.
    const QStringList fields = w->cdsData.fieldNames();
    EXPECT_EQ(fields.mid(fields.size() - 5), (QStringList {QStringLiteral("Checked"), QStringLiteral("Status"), QStringLiteral("Action"),
                                                           QStringLiteral("_CoCode"), QStringLiteral("DocKey")}));
    QHeaderView *header = w->DBTV->horizontalHeader();
    // The position is looked up on every call, because moving a column shifts those it passes.
    const auto visual = [&](const char *name) { return header->visualIndex(w->cdsData.fieldIndex(QLatin1String(name))); };
    EXPECT_EQ(visual("Checked"), 0);
    EXPECT_EQ(visual("Action"), 1);
    EXPECT_EQ(visual("Status"), 2);

    // the user hides NAME through the quick customisation and drags AMOUNT before CODE
    QMenu *menu = w->columnCustomisationMenu();
    // Each menu entry carries its field name as object name, which is how it is found here.
    QAction *nameItem = menu->findChild<QAction *>(QStringLiteral("NAME"));
    ASSERT_NE(nameItem, nullptr);
    EXPECT_EQ(menu->findChild<QAction *>(QStringLiteral("DocKey")), nullptr); // kept hidden by the window
    nameItem->setChecked(false);
    // Both arguments are places on screen. AMOUNT takes the place of CODE, and CODE and DOCDATE
    // each move one to the right.
    header->moveSection(visual("AMOUNT"), visual("CODE"));
    w->MarkAll1Click(); // rewrites the rows: the layout stays
    EXPECT_TRUE(w->DBTV->isColumnHidden(w->cdsData.fieldIndex(QStringLiteral("NAME"))));
    EXPECT_LT(visual("AMOUNT"), visual("CODE"));

    const QString file = path(QStringLiteral("layout.xlsx"));
    w->exportGrid(file);
    MemTable back;
    auto reader = TableReader::open(file);
    // Defining the fields is enough here, since only the column names are compared and no row is
    // read.
    reader->defineFields(back, 0);
    QStringList written;
    for (const QString &field : back.fieldNames())
        written << field.toUpper();
    // The file holds the visible columns in their order on screen: NAME, hidden by the user, is
    // absent, and so are the two fields the window hides itself.
    EXPECT_EQ(written, (QStringList {QStringLiteral("CHECKED"), QStringLiteral("ACTION"), QStringLiteral("STATUS"), QStringLiteral("AMOUNT"),
                                     QStringLiteral("CODE"), QStringLiteral("DOCDATE")}));

    // a new file starts from the window's own layout
    w->openFile(path(QStringLiteral("tools.csv")));
    EXPECT_FALSE(w->DBTV->isColumnHidden(w->cdsData.fieldIndex(QStringLiteral("NAME"))));
}

TEST_F(GridToolsWindowTest, AnExportedWorkbookLoadsAgainWithItsControlColumnsRenamed)
{
    const QString file = path(QStringLiteral("again.xlsx"));
    w->exportGrid(file);
    // The log is emptied after the export, so the lines found below must come from loading the
    // file again.
    host.log.clear();
    w->openFile(file);
    ASSERT_TRUE(w->cdsData.active());
    EXPECT_EQ(w->cdsData.recordCount(), 3);
    for (const char *name : {"CHECKED", "ACTION", "STATUS"}) {
        SCOPED_TRACE(name);
        // The exported headings clash with the window's own control columns. The file's columns
        // give way and get a number, so CHECKED becomes CHECKED_1 and its old marks can be read
        // beside the new Checked column.
        const QString renamed = QLatin1String(name) + QStringLiteral("_1");
        EXPECT_GE(w->cdsData.fieldIndex(renamed), 0);
        EXPECT_TRUE(std::any_of(host.log.begin(), host.log.end(), [&](const QString &line) {
            return line.contains(QLatin1String(name)) && line.endsWith(QStringLiteral("loaded as ") + renamed);
        })) << host.log.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(column(*w, QStringLiteral("CHECKED_1"), 0), QStringLiteral("T"));
    EXPECT_EQ(column(*w, QStringLiteral("Checked"), 0), QStringLiteral("T"));
    EXPECT_EQ(column(*w, QStringLiteral("CODE"), 2), QStringLiteral("G3"));

    // two source columns of one name still stop the load
    const QString twice = path(QStringLiteral("twice.csv"));
    // The clash here is between two columns of the file itself. Neither is renamed: loading must
    // fail with an error.
    SampleFiles::text(twice, {QStringLiteral("CODE"), QStringLiteral("CODE")}, {{QStringLiteral("a"), QStringLiteral("b")}});
    try {
        w->openFile(twice);
        FAIL() << "a file with two CODE columns was loaded";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("Duplicate field name"))) << error.message().toStdString();
    }
}

TEST_F(GridToolsWindowTest, TheNavigatorsDeleteTheCurrentRow)
{
    auto *dataDelete = w->findChild<QToolButton *>(QStringLiteral("DBTVNavigatorDelete"));
    auto *mappingDelete = w->findChild<QToolButton *>(QStringLiteral("cxGridTargetNavigatorDelete"));
    // Both buttons are clicked further down, so a null pointer has to end the test here.
    ASSERT_NE(dataDelete, nullptr);
    ASSERT_NE(mappingDelete, nullptr);
    EXPECT_NE(w->findChild<QToolButton *>(QStringLiteral("DBTVNavigatorColumns")), nullptr); // the quick customisation
    focus(QStringLiteral("CODE"), 1);
    boxes.clear();
    dataDelete->click();
    // The question is recorded and the deletion goes ahead, so the box must have been answered
    // with yes. G2 was the current row and is the one that disappears.
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Delete record?")});
    EXPECT_EQ(values(QStringLiteral("CODE")), (QStringList {QStringLiteral("G1"), QStringLiteral("G3")}));

    // The number of mapping rows is noted beforehand, so the test does not depend on how many
    // targets the window offers.
    const int targets = w->cdsTarget.recordCount();
    w->cxGridTarget->setCurrentIndex(w->cxGridTarget->model()->index(0, 1));
    mappingDelete->click();
    EXPECT_EQ(w->cdsTarget.recordCount(), targets - 1);
}

TEST(GridTools, SignedRowsGoOnlyWhenTheCellIsANumber)
{
    // Name and cell of each row; which rows each filter removes.
    const QList<std::pair<QString, QVariant>> rows = {
        {"thousands", QStringLiteral("1,000")},  {"minus", QStringLiteral("-5")},     {"zero", QStringLiteral("0")},
        {"text", QStringLiteral("abc")},         {"null", QVariant()},                {"padded", QStringLiteral(" 2.5 ")},
        {"small", QStringLiteral("-0.01")},      {"exponent", QStringLiteral("1e3")}, {"empty", QString()},
        {"blanks", QStringLiteral("   ")},       {"zeros", QStringLiteral("0.00")},   {"grouped", QStringLiteral("1,234.50")},
        {"minus_zero", QStringLiteral("-0")},    {"leading", QStringLiteral(" 7")},   {"infinite", QStringLiteral("inf")},
        {"not_a_number", QStringLiteral("nan")}, {"negative_text", QStringLiteral("-x")},
    };
    const struct
    {
        bool positive;
        QStringList removed;
    } cases[] = {
        {true, {"thousands", "padded", "exponent", "grouped", "leading"}},
        {false, {"minus", "small"}},
    };
    // Each filter gets its own table, because the rows are deleted in place. Of the 17 rows, the
    // positive filter removes 5 and leaves 12, and the negative one removes 2 and leaves 15.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.positive ? "positive" : "negative");
        MemTable table;
        table.addField(QStringLiteral("Name"), FieldType::WideString, 40);
        table.addField(QStringLiteral("Amount"), FieldType::WideString, 40);
        table.createDataSet();
        QStringList kept;
        for (const auto &[name, amount] : rows) {
            table.appendRecord({name, amount});
            if (!c.removed.contains(name))
                kept << name;
        }
        // The function returns how many rows it removed. The column is passed as "amount" although
        // the field is called Amount, so the name must be found regardless of case.
        EXPECT_EQ(GridTools::removeSignedRows(table, QStringLiteral("amount"), c.positive), c.removed.size());
        QStringList left;
        for (int row = 0; row < table.recordCount(); ++row)
            left << table.cellText(row, 0);
        // The remaining names are compared in order, which shows that the right rows went and the
        // others kept their sequence.
        EXPECT_EQ(left, kept);
        // An unknown column is an error, not a filter that happens to remove nothing.
        EXPECT_THROW(GridTools::removeSignedRows(table, QStringLiteral("Nope"), c.positive), AppError);
    }
}
