/*
 * Checks the table cell delegates against a real model over two rows in memory. Edits run from the
 * delegate through the model into the rows, and the tests read the rows back to see what was
 * stored. The delegates differ in how they edit: the check box changes its cell in place, action
 * and memo create an editor widget, and the label does not edit at all.
 */
#include "CheckBoxItemDelegate.h"
#include "ImportActionItemDelegate.h"
#include "LabelItemDelegate.h"
#include "MemoItemDelegate.h"

#include "MemTable.h"
#include "MemTableModel.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// Loaded rows with the control columns the import windows append.
class ItemDelegatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order of the fields gives the column numbers used in the tests: 0 code, 1 check
        // mark, 2 status, 3 action. Fields are added before the data set is created, and records
        // after it.
        rows.addField(QStringLiteral("CODE"), FieldType::String, 20);
        rows.addField(QStringLiteral("Checked"), FieldType::String, 1);
        rows.addField(QStringLiteral("Status"), FieldType::Blob);
        rows.addField(QStringLiteral("Action"), FieldType::String, 2);
        rows.createDataSet();
        rows.appendRecord({QStringLiteral("A01"), QStringLiteral("T"), QByteArray("Ok"), QStringLiteral("IM")});
        rows.appendRecord({QStringLiteral("A02"), QStringLiteral("F"), QByteArray("Code exists\nNo name"), QStringLiteral("RR")});
        // The tests write through the model, so it has to accept changes.
        model.setEditable(true);
        view.setModel(&model);
    }
    // The model holds a pointer to the rows and the view one to the model. Members are destroyed
    // in reverse order, so this order keeps both pointers valid to the end.
    MemTable rows;
    MemTableModel model{&rows};
    QTableView view;
};

} // namespace

TEST_F(ItemDelegatesTest, CheckBoxTogglesBetweenTAndF)
{
    CheckBoxItemDelegate delegate;
    QStyleOptionViewItem option;
    const QModelIndex first = model.index(0, 1);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(CheckBoxItemDelegate::isChecked(first));
    // The key event goes straight to the delegate, so no window has to be shown or have the focus.
    // The result tells whether the event was used.
    EXPECT_TRUE(delegate.editorEvent(&space, &model, option, first));
    EXPECT_EQ(rows.cellText(0, 1), QStringLiteral("F"));
    EXPECT_TRUE(delegate.editorEvent(&space, &model, option, first));
    EXPECT_EQ(rows.cellText(0, 1), QStringLiteral("T"));
    // Without an editor, editorEvent is the way to change the cell.
    EXPECT_EQ(delegate.createEditor(&view, option, first), nullptr);

    // The name matches the field Checked in spite of its case. The key press is then refused and
    // the T stays.
    model.setReadOnlyFields({QStringLiteral("CHECKED")});
    EXPECT_FALSE(delegate.editorEvent(&space, &model, option, first));
    EXPECT_EQ(rows.cellText(0, 1), QStringLiteral("T"));
}

TEST_F(ItemDelegatesTest, ActionShowsImportOrReplaceAndStoresTheCode)
{
    ImportActionItemDelegate delegate;
    EXPECT_EQ(delegate.displayText(QStringLiteral("IM"), QLocale()), QStringLiteral("Import"));
    EXPECT_EQ(delegate.displayText(QStringLiteral("RR"), QLocale()), QStringLiteral("Replace"));
    // An unknown code is shown as it is rather than hidden.
    EXPECT_EQ(delegate.displayText(QStringLiteral("XX"), QLocale()), QStringLiteral("XX"));

    const QModelIndex action = model.index(0, 3);
    QWidget *editor = delegate.createEditor(&view, QStyleOptionViewItem(), action);
    auto *combo = qobject_cast<QComboBox *>(editor);
    ASSERT_NE(combo, nullptr);
    delegate.setEditorData(editor, action);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Import"));
    // Entry 1 is Replace; what reaches the rows is its code RR, not the text shown.
    combo->setCurrentIndex(1);
    delegate.setModelData(editor, &model, action);
    EXPECT_EQ(rows.cellText(0, 3), QStringLiteral("RR"));
    // No view opened this editor, so the test deletes it itself.
    delete editor;
}

TEST_F(ItemDelegatesTest, MemoShowsOneLineAndEditsAllLines)
{
    MemoItemDelegate delegate;
    const QModelIndex status = model.index(1, 2);
    // The line break becomes a blank for display only; the editor below still gets both lines.
    EXPECT_EQ(delegate.displayText(status.data(Qt::EditRole), QLocale()), QStringLiteral("Code exists No name"));
    QWidget *editor = delegate.createEditor(&view, QStyleOptionViewItem(), status);
    delegate.setEditorData(editor, status);
    auto *text = qobject_cast<QPlainTextEdit *>(editor);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Code exists\nNo name"));
    text->setPlainText(QStringLiteral("Ok"));
    delegate.setModelData(editor, &model, status);
    // The status is a blob field, so the text comes back as UTF-8 bytes.
    EXPECT_EQ(QString::fromUtf8(rows.cell(1, 2).toByteArray()), QStringLiteral("Ok"));
    delete editor;
}

TEST_F(ItemDelegatesTest, LabelNeverEdits)
{
    LabelItemDelegate delegate;
    // The model is editable and this column is not read-only, so the refusal comes from the
    // delegate itself.
    EXPECT_EQ(delegate.createEditor(&view, QStyleOptionViewItem(), model.index(0, 0)), nullptr);
}
