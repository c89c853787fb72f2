/*
 * Creates import windows for several business types, drives them by calling their handlers
 * directly, and checks geometry, label text, start folders and warnings. Folders reach a window
 * through the host's option file, so the folder tests write an option or open a file first and
 * then create a new window to see the effect. The last test needs no window: it asks the action
 * manager for objects it cannot create and follows the warning to a box or to the log.
 */
#include "WindowTestSupport.h"

#include "EngineWarnings.h"
#include "OptionStore.h"
#include "ImportGridView.h"
#include "SampleFiles.h"
#include "TImportActionManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>

// What a user sees of a window: its size rule, the mapping list read whole, the Status of a row
// without hovering, the folders its dialogs open at, and the engine's warning.
class WindowLayoutTest : public WindowTest
{
};

TEST_F(WindowLayoutTest, BelowItsMinimumTheWindowScrollsInsteadOfSqueezing)
{
    auto w = window(QStringLiteral("AGENT"));
    EXPECT_EQ(w->contentMinimumSize(), QSize(800, 480));
    EXPECT_LT(w->minimumSize().width(), 800); // a tiled main window may make it smaller
    auto *scroll = w->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    ASSERT_NE(scroll, nullptr);
    struct Case
    {
        const char *name;
        QSize size;
        bool scrolls;
    };
    // The default case sits exactly on the minimum, where no bar may appear yet. The small case is
    // below it in both directions, 600 < 800 and 360 < 480, so both bars are expected.
    const Case cases[] = {{"default", QSize(800, 480), false}, {"large", QSize(1366, 768), false}, {"small", QSize(600, 360), true}};
    w->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w->resize(c.size);
        // Layout and scroll bars follow a resize through events; without this the checks could
        // read the geometry of the previous case.
        QCoreApplication::processEvents();
        EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), c.scrolls);
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), c.scrolls);
        // Holds in the small case too: in a window 600 wide the content keeps its 800 and is
        // scrolled.
        EXPECT_GE(w->cxSplitter1->width(), 800);
    }
}

TEST_F(WindowLayoutTest, MappingListAndStatusAreReadableWithoutHovering)
{
    const QString taken = ImportTestCompany::uniqueCode(QStringLiteral("LY"));
    // Saved before the file is verified, so the file's second row is a duplicate while its first
    // row carries a fresh code.
    saveRecord(QStringLiteral("AGENT"), {{QStringLiteral("Code"), taken}});
    const QString file = path(QStringLiteral("layout.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")},
                          {{ImportTestCompany::uniqueCode(QStringLiteral("LY")), QStringLiteral("fresh")}, {taken, QStringLiteral("again")}});
    for (const char *bizType : {"AR_DP", "AGENT"}) {
        SCOPED_TRACE(bizType);
        auto w = window(QLatin1String(bizType));
        w->resize(800, 480);
        w->show();
        QCoreApplication::processEvents();
        for (const char *field : {"TargetField", "DefaultValue"}) {
            SCOPED_TRACE(field);
            // The column is looked up by field name, and the same index serves both the data and
            // the grid. Every row's text must be strictly narrower than its column, measured in
            // the grid's own font at the window's smallest unscrolled size.
            const int column = w->cdsTarget.fieldIndex(QLatin1String(field));
            const QFontMetrics metrics(w->cxGridTarget->font());
            for (int row = 0; row < w->cdsTarget.recordCount(); ++row)
                EXPECT_LT(metrics.horizontalAdvance(w->cdsTarget.cellText(row, column)), w->cxGridTarget->columnWidth(column))
                    << w->cdsTarget.cellText(row, column).toStdString();
        }
        // Both types have their mapping list measured, but the file holds agents, so only AGENT
        // goes on to verify it.
        if (QLatin1String(bizType) != QLatin1String("AGENT"))
            continue;
        w->openFile(file);
        w->cxBtnVerifyClick();
        // Model rows count from 0 and the label counts from 1, so index 1 is announced as row 2.
        w->DBTV->setCurrentIndex(w->DBTV->model()->index(1, w->cdsData.fieldIndex(QStringLiteral("CODE"))));
        EXPECT_TRUE(w->lbStatusDetail->isVisible());
        EXPECT_EQ(w->lbStatusDetail->text(), QStringLiteral("Status of row 2: Duplicate Code - ") + taken);
        // No check reads these pictures, and the result of save is ignored, so a failed write does
        // not fail the test.
        w->grab().save(QStringLiteral("/tmp/import-window-800x480.png"));
        w->resize(1366, 768);
        QCoreApplication::processEvents();
        w->grab().save(QStringLiteral("/tmp/import-window-1366x768.png"));
    }
}

TEST_F(WindowLayoutTest, EachKindOfWindowRemembersTheFolderOfItsLastFile)
{
    // The folder has to exist before the workbook is written into it.
    QDir(host.folder()).mkpath(QStringLiteral("agents"));
    const QString file = QDir(path(QStringLiteral("agents"))).filePath(QStringLiteral("list.xlsx"));
    SampleFiles::workbook(file, {QStringLiteral("CODE")}, {{QStringLiteral("F1")}});
    {
        auto w = window(QStringLiteral("AGENT"));
        EXPECT_EQ(w->startFolder(), QStringLiteral("."));
        // Takes the place of the file dialog and answers with the path at once. It holds file by
        // reference, which works because the window ends with the inner block, before file does.
        w->openFilePrompt = [&file](const QString &, const QString &, const QString &) { return file; };
        w->btnGetFileClick();
        EXPECT_TRUE(w->cdsData.active());
    }
    // The first window is gone by now, so the folder must come from what was kept outside it.
    EXPECT_EQ(window(QStringLiteral("AGENT"))->startFolder(), QFileInfo(file).absolutePath());
    // A kind without a file of its own starts at the last folder of any kind.
    EXPECT_EQ(window(QStringLiteral("AREA"))->startFolder(), QFileInfo(file).absolutePath());
}

TEST_F(WindowLayoutTest, WithoutALastFolderTheDialogsStartInThePendingFolder)
{
    const QString pending = path(QStringLiteral("waiting"));
    QDir().mkpath(pending);
    WriteOption(host.sOptionPath(), QStringLiteral("PendingFolder"), pending, QStringLiteral("Memo"));
    EXPECT_EQ(window(QStringLiteral("AREA"))->startFolder(), pending);
    // a folder that is gone is passed over
    WriteOption(host.sOptionPath(), QStringLiteral("LastFolder"), path(QStringLiteral("gone")), QStringLiteral("Memo"));
    EXPECT_EQ(window(QStringLiteral("AREA"))->startFolder(), pending);
    // Both options still name a folder, but neither exists on disk any more, which leaves the
    // current directory.
    QDir(pending).removeRecursively();
    EXPECT_EQ(window(QStringLiteral("AREA"))->startFolder(), QStringLiteral("."));
}

TEST_F(WindowLayoutTest, TheEnginesWarningGoesThroughTheMessageLayer)
{
    InstallEngineWarnings();
    // A filled list shows that the null result below comes from the unknown name and not from an
    // empty registry.
    EXPECT_FALSE(ImportActionManager().ImportActionList().isEmpty()); // registrations made
    EXPECT_EQ(ImportActionManager().CreateImportAction(nullptr, &host.server(), QStringLiteral("NO_SUCH_OBJECT")), nullptr);
    EXPECT_EQ(boxes, QStringList {QStringLiteral("Unsupported Business Objects.")});

    // unattended, the same warning is a log line and nobody waits for a box
    QStringList logged;
    MessageLayer::setPresenter({});
    MessageLayer::setUnattended(true);
    // The sink holds logged by reference, so it has to be taken out again before this test
    // returns.
    MessageLayer::setLogSink([&logged](const QString &line) { logged << line; });
    ImportActionManager().CreateImportAction(nullptr, &host.server(), QString());
    // Both settings are put back before the ASSERT below, because a failing ASSERT leaves the test
    // at once and would carry them into later tests.
    MessageLayer::setUnattended(false);
    MessageLayer::setLogSink({});
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains(QStringLiteral("Unsupported Business Objects.")));
}
