/*
 * Drives TfmOptions, a window which edits an option file as a table, and checks its effect on that
 * file. A test gives lDBXMLFile a path, calls LoadOptions or shows the window, then changes cells
 * through the model, the view or an action. ReadOption takes the path rather than the window, so
 * reading a value back with it shows that the change has reached the file without a separate save.
 * The fixture gives each test its own copy of the options in a temporary folder, and keeps
 * messages in shown.
 */
#include "TfmOptions.h"

#include "MessageLayer.h"
#include "OptionStore.h"
#include "OptionsModel.h"
#include "TestPaths.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class TfmOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("ProjOptions"));
        QFile::copy(TestPaths::fixture(QStringLiteral("app/Common/ProjOptions")), path);
        // QFile::copy carries the permissions over, so a read-only fixture would give a copy that
        // can't be written to.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        MessageLayer::setPresenter([this](QWidget *, const MessageRequest &r) {
            shown << r.text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override { MessageLayer::setPresenter({}); }
    // Scans for the first row with this DESCRIPTION and returns its zero-based number, or -1 when
    // none has it. The texts must match exactly, case included.
    int rowOf(TfmOptions &w, const QString &description)
    {
        const int column = w.cdsOptions.fieldIndex(QStringLiteral("DESCRIPTION"));
        for (int r = 0; r < w.cdsOptions.recordCount(); ++r) {
            if (w.cdsOptions.cellText(r, column) == description)
                return r;
        }
        return -1;
    }
    QTemporaryDir dir;
    QString path;
    QStringList shown;
};

} // namespace

TEST_F(TfmOptionsTest, MissingFileIsCreatedWithAnEmptyTable)
{
    TfmOptions w;
    w.lDBXMLFile = dir.filePath(QStringLiteral("New/ProjOptions"));
    QDir().mkpath(dir.filePath(QStringLiteral("New")));
    w.LoadOptions();
    EXPECT_TRUE(QFile::exists(w.lDBXMLFile));
    EXPECT_EQ(w.cdsOptions.recordCount(), 0);
    EXPECT_EQ(w.cdsOptions.fieldNames(), QStringList({QStringLiteral("SEQ"), QStringLiteral("TYPE"),
                                                      QStringLiteral("DESCRIPTION"), QStringLiteral("CONTENT")}));
    // A key which isn't there reads as an empty text, not as an error; QString compares null and
    // empty as equal, so this doesn't tell the two apart.
    EXPECT_EQ(ReadOption(w.lDBXMLFile, QStringLiteral("Anything")), QString());
}

TEST_F(TfmOptionsTest, AppendedRowTakesTheSmallestFreeSeqAndIsWrittenAtOnce)
{
    DeleteOption(path, QStringLiteral("PostLog")); // SEQ 1, 2, 4, 5 remain
    TfmOptions w;
    w.lDBXMLFile = path;
    w.LoadOptions();
    w.AppendRow();
    // recNo counts from 1 and cellText from 0. The cursor is on the appended row, which fills the
    // gap at 3 before 6 is used.
    const int row = w.cdsOptions.recNo() - 1;
    EXPECT_EQ(w.cdsOptions.cellText(row, w.cdsOptions.fieldIndex(QStringLiteral("SEQ"))), QStringLiteral("3"));
    EXPECT_EQ(w.cdsOptions.cellText(row, w.cdsOptions.fieldIndex(QStringLiteral("TYPE"))), QStringLiteral("String"));

    w.model->setData(w.model->index(row, w.cdsOptions.fieldIndex(QStringLiteral("DESCRIPTION"))), QStringLiteral("NewKey"));
    w.model->setData(w.model->index(row, w.model->contentColumn()), QStringLiteral("new value"));
    EXPECT_EQ(ReadOption(path, QStringLiteral("NewKey")), QStringLiteral("new value"));
}

TEST_F(TfmOptionsTest, ChangedValueIsReadByTheNextReadOption)
{
    TfmOptions w;
    w.lDBXMLFile = path;
    w.LoadOptions();
    const int row = rowOf(w, QStringLiteral("UserName"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(w.model->data(w.model->index(row, w.model->contentColumn())).toString(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(w.model->setData(w.model->index(row, w.model->contentColumn()), QStringLiteral("CLERK")));
    EXPECT_EQ(ReadOption(path, QStringLiteral("UserName")), QStringLiteral("CLERK"));

    w.DeleteRow(rowOf(w, QStringLiteral("LastDB")));
    EXPECT_EQ(ReadOption(path, QStringLiteral("LastDB")), QString());
    w.show();
    EXPECT_TRUE(w.grab().save(QDir::temp().filePath(QStringLiteral("kx-options.png"))));
}

TEST_F(TfmOptionsTest, IconRowCannotBeChanged)
{
    TfmOptions w;
    w.lDBXMLFile = path;
    w.LoadOptions();
    const int icon = rowOf(w, QStringLiteral("Icon"));
    ASSERT_GE(icon, 0);
    EXPECT_FALSE(w.model->flags(w.model->index(icon, w.model->contentColumn())) & Qt::ItemIsEditable);
    // setData refuses on its own account too, so a caller which ignores the flags can't change the
    // cell either.
    EXPECT_FALSE(w.model->setData(w.model->index(icon, w.model->contentColumn()), QStringLiteral("9")));

    QFile picture(dir.filePath(QStringLiteral("pic.bin")));
    picture.open(QIODevice::WriteOnly);
    picture.write("\x01\x02");
    picture.close();
    w.LoadContentFromFile(icon, picture.fileName());
    EXPECT_EQ(ReadOption(path, QStringLiteral("Icon")), QStringLiteral("0"));

    const int user = rowOf(w, QStringLiteral("UserName"));
    EXPECT_TRUE(w.model->flags(w.model->index(user, w.model->contentColumn())) & Qt::ItemIsEditable);
    // The same file goes into an ordinary row, which shows that the Icon row kept its 0 because of
    // the row and not because the file failed to load.
    w.LoadContentFromFile(user, picture.fileName());
    EXPECT_EQ(ReadOption(path, QStringLiteral("UserName")).toUtf8(), QByteArray("\x01\x02"));
}

TEST_F(TfmOptionsTest, EditorFollowsTheRowType)
{
    // Type names are matched with case: String has its editor, but string falls to Plain like the
    // names with no editor of their own, such as Bitmap and JPG.
    const struct {
        QString type;
        TfmOptions::ContentEditor editor;
    } cases[] = {
        {QStringLiteral("Integer"), TfmOptions::ContentEditor::Integer},
        {QStringLiteral("Date"), TfmOptions::ContentEditor::Date},
        {QStringLiteral("String"), TfmOptions::ContentEditor::String},
        {QStringLiteral("Memo"), TfmOptions::ContentEditor::Memo},
        {QStringLiteral("Icon"), TfmOptions::ContentEditor::Blob},
        {QStringLiteral("Blob"), TfmOptions::ContentEditor::Blob},
        {QStringLiteral("Bitmap"), TfmOptions::ContentEditor::Plain},
        {QStringLiteral("JPG"), TfmOptions::ContentEditor::Plain},
        {QStringLiteral("string"), TfmOptions::ContentEditor::Plain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        EXPECT_EQ(TfmOptions::editorFor(c.type), c.editor);
    }

    TfmOptions w;
    w.lDBXMLFile = path;
    w.LoadOptions();
    const int row = rowOf(w, QStringLiteral("LastDB"));
    // The type has to change first, as it decides which editor edit() opens for the content cell.
    w.model->setData(w.model->index(row, w.model->typeColumn()), QStringLiteral("Date"));
    const QModelIndex cell = w.model->index(row, w.model->contentColumn());
    w.cxTVOptions->setCurrentIndex(cell);
    w.cxTVOptions->edit(cell);
    QWidget *editor = w.cxTVOptions->findChild<QWidget *>(QStringLiteral("cxEditRepositoryDate"));
    ASSERT_NE(editor, nullptr);

    // Today's button, then the editor is posted (F3): the cell holds today as dd/MM/yyyy.
    editor->findChild<QToolButton *>(QStringLiteral("Today"))->click();
    editor->setFocus();
    w.findChild<QAction *>(QStringLiteral("navPost"))->trigger();
    EXPECT_EQ(ReadOption(path, QStringLiteral("LastDB")), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));

    // Views dispose of editors with deleteLater, and no event loop runs here to carry that out.
    // Left alive, the old editor could be the one findChild returns, since both have the same
    // object name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the posted editor goes
    w.cxTVOptions->edit(cell);
    editor = w.cxTVOptions->findChild<QWidget *>(QStringLiteral("cxEditRepositoryDate"));
    ASSERT_NE(editor, nullptr);
    editor->findChild<QToolButton *>(QStringLiteral("Clear"))->click();
    editor->setFocus();
    w.findChild<QAction *>(QStringLiteral("navPost"))->trigger();
    EXPECT_EQ(ReadOption(path, QStringLiteral("LastDB")), QString());
}

TEST_F(TfmOptionsTest, UnreadableFileIsShownAndNeverOverwritten)
{
    QFile bad(path);
    bad.open(QIODevice::WriteOnly | QIODevice::Truncate);
    bad.write("<not a packet");
    bad.close();
    {
        // The block ends the window's life before the file is read again, so a write made on
        // closing or destruction would be noticed too.
        TfmOptions w;
        w.lDBXMLFile = path;
        // Showing the window is enough to start the load; LoadOptions isn't called here.
        w.show();
        EXPECT_FALSE(w.loaded());
        EXPECT_EQ(shown.size(), 1);
        w.AppendRow();
        w.close();
    }
    QFile again(path);
    again.open(QIODevice::ReadOnly);
    EXPECT_EQ(again.readAll(), QByteArray("<not a packet"));
}

TEST_F(TfmOptionsTest, EnterMovesToTheNextCell)
{
    TfmOptions w;
    w.lDBXMLFile = path;
    w.LoadOptions();
    const int last = w.model->columnCount() - 1;
    // Enter goes one column to the right, and from the last column it wraps to column 0 of the row
    // below, from (0, last) to (1, 0).
    const struct {
        const char *label;
        QModelIndex from;
        QModelIndex to;
    } cases[] = {
        {"next column", w.model->index(0, 0), w.model->index(0, 1)},
        {"last column to next row", w.model->index(0, last), w.model->index(1, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        w.cxTVOptions->setCurrentIndex(c.from);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(w.cxTVOptions, &enter);
        EXPECT_EQ(w.cxTVOptions->currentIndex(), c.to);
    }
}

TEST_F(TfmOptionsTest, HeaderMenuShowsAndHidesColumns)
{
    TfmOptions w;
    w.lDBXMLFile = path;
    w.LoadOptions();
    QHeaderView *header = w.cxTVOptions->horizontalHeader();
    ASSERT_EQ(header->actions().size(), 4);
    // The header's actions stand in column order, so a column number also picks its action.
    QAction *type = header->actions().at(w.model->typeColumn());
    EXPECT_EQ(type->text(), QStringLiteral("TYPE"));
    type->toggle();
    EXPECT_TRUE(w.cxTVOptions->isColumnHidden(w.model->typeColumn()));
    type->toggle();
    EXPECT_FALSE(w.cxTVOptions->isColumnHidden(w.model->typeColumn()));
}
