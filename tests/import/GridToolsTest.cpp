#include "WindowTestSupport.h"

#include "ImportGridView.h"
#include "SampleFiles.h"
#include "TableReader.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QMenu>

class GridToolsWindowTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        const QString file = path(QStringLiteral("tools.csv"));
        SampleFiles::text(file, {QStringLiteral("CODE"), QStringLiteral("DOCDATE"), QStringLiteral("AMOUNT"), QStringLiteral("NAME")},
                          {{QStringLiteral("G1"), QStringLiteral("20250131"), QStringLiteral("5"), QStringLiteral("ABCDEF")},
                           {QStringLiteral("G2"), QStringLiteral("2025-02-28"), QStringLiteral("0"), QStringLiteral("xy")},
                           {QStringLiteral("G3"), QString(), QStringLiteral("-2"), QStringLiteral("Long name")}});
        w = window(QStringLiteral("AGENT"));
        w->openFile(file);
        w->inputPrompt = [this](const QString &, const QString &, const QString &) { return answer; };
    }

    void focus(const QString &field, int row = 0)
    {
        w->DBTV->setCurrentIndex(w->DBTV->model()->index(row, w->cdsData.fieldIndex(field)));
    }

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
    focus(QStringLiteral("DOCDATE"));
    w->actConvertDateClick();
    EXPECT_EQ(values(QStringLiteral("DOCDATE")), (QStringList {QStringLiteral("31/01/2025"), QStringLiteral("28/02/2025"), QStringLiteral("//")}));
    EXPECT_EQ(boxes.last(), QStringLiteral("Done"));

    focus(QStringLiteral("NAME"));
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
    EXPECT_DOUBLE_EQ(reversed.at(0).toDouble(), -5);
    EXPECT_DOUBLE_EQ(reversed.at(2).toDouble(), 2);
    w->actRevAllClick();
    EXPECT_DOUBLE_EQ(values(QStringLiteral("AMOUNT")).at(0).toDouble(), 5);

    focus(QStringLiteral("CODE"), 1);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    w->actCellCopyClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("G2"));
    focus(QStringLiteral("DOCDATE"), 2);
    w->cdsData.setCell(2, w->cdsData.fieldIndex(QStringLiteral("DOCDATE")), QVariant());
    w->actCellCopyClick(); // a Null cell copies nothing
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("G2"));
}

TEST_F(GridToolsWindowTest, MarkingAndFiltersFollowTheRows)
{
    w->ClearAll1Click();
    EXPECT_EQ(values(QStringLiteral("Checked")), (QStringList {QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("F")}));
    w->DBTV->selectionModel()->select(w->DBTV->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->DBTV->setCurrentIndex(w->DBTV->model()->index(2, 0));
    w->MarkHighlighted1Click();
    EXPECT_EQ(values(QStringLiteral("Checked")), (QStringList {QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("T")}));
    w->ShowCheckedOnly1Click();
    EXPECT_EQ(values(QStringLiteral("CODE")), QStringList {QStringLiteral("G3")});
    w->ShowUnCheckedOnly1Click();
    EXPECT_EQ(values(QStringLiteral("CODE")), (QStringList {QStringLiteral("G1"), QStringLiteral("G2")}));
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
        ASSERT_EQ(back.recordCount(), 3);
        EXPECT_EQ(back.cellText(2, back.fieldIndex(QStringLiteral("CODE"))), QStringLiteral("G3"));
        EXPECT_EQ(back.cellText(0, back.fieldIndex(QStringLiteral("NAME"))), QStringLiteral("ABCDEF"));
        EXPECT_EQ(back.cellText(1, back.fieldIndex(QStringLiteral("CHECKED"))), QStringLiteral("T"));
    }
}

TEST_F(GridToolsWindowTest, WindowRendersWithItsRowsAndMapping)
{
    w->resize(1000, 640);
    w->show();
    w->cdsData.setCell(1, w->cdsData.fieldIndex(QStringLiteral("CODE")), QStringLiteral("----")); // every company has it
    w->cxBtnVerifyClick();
    EXPECT_EQ(column(*w, QStringLiteral("Checked"), 1), QStringLiteral("F"));
    w->grab().save(QStringLiteral("/tmp/import-window.png"));
    EXPECT_EQ(w->DBTV->horizontalHeader()->visualIndex(w->cdsData.fieldIndex(QStringLiteral("Checked"))), 0);
    EXPECT_EQ(w->DBTV->horizontalHeader()->visualIndex(w->cdsData.fieldIndex(QStringLiteral("Action"))), 1);
    EXPECT_TRUE(w->DBTV->isColumnHidden(w->cdsData.fieldIndex(QStringLiteral("DocKey"))));
    EXPECT_TRUE(w->DBTV->isColumnHidden(w->cdsData.fieldIndex(QStringLiteral("_CoCode"))));
    EXPECT_EQ(w->DBTV->model()->headerData(w->cdsData.fieldIndex(QStringLiteral("Checked")), Qt::Horizontal).toString(), QStringLiteral(" "));
}
