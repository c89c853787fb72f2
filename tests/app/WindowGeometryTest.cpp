#include "MainWindowFixture.h"

#include "DemoCompany.h"
#include "ImportGridView.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "TestPaths.h"
#include "TfmDB.h"
#include "TfmTableMultiARAPSLPH.h"
#include "WindowGeometry.h"
#include "WindowMenuItems.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QRect kScreen(0, 0, 1366, 768);
const QRect kWork(0, 0, 1366, 728); // a 40-pixel panel at the bottom

} // namespace

TEST(WindowGeometry, PresetsStayInsideTheWorkArea)
{
    const struct {
        const char *label;
        QSize requested;
        QRect screen, work;
        QSize frame;
        QRect expected;
    } cases[] = {
        // the plain rule fits a wide screen as it is
        {"wide screen", {1024, 768}, {0, 0, 2560, 1440}, {0, 0, 2560, 1400}, {0, 0}, {1180, 0, 1024, 728}},
        // 683 - 100 + 1024 would end at 1607: moved left until the window ends at the work area's edge
        {"1024 on 1366", {1024, 768}, kScreen, kWork, {0, 0}, {342, 0, 1024, 728}},
        {"850 on 1366", {850, 700}, kScreen, kWork, {0, 0}, {516, 0, 850, 660}},
        {"frame counted", {1024, 768}, kScreen, kWork, {10, 30}, {332, 0, 1024, 698}},
        // a screen smaller than the preset: as large as the work area allows
        {"800 x 600 screen", {1024, 768}, {0, 0, 800, 600}, {0, 0, 800, 600}, {0, 0}, {0, 0, 800, 600}},
        {"work area off the origin", {850, 700}, kScreen, {0, 30, 1366, 738}, {0, 0}, {516, 30, 850, 670}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QRect place = WindowGeometry::preset(c.requested, c.screen, c.work, c.frame);
        EXPECT_EQ(place, c.expected);
        EXPECT_TRUE(c.work.contains(QRect(place.topLeft(), place.size() + c.frame))) << "inside the work area";
    }
}

TEST(WindowGeometry, TilesKeepEachWindowsMinimumAndStayInTheArea)
{
    const QRect area(0, 0, 1366, 600);
    const struct {
        const char *label;
        Qt::Orientation orientation;
        QList<QSize> minimums;
        QList<QRect> expected;
    } cases[] = {
        {"two small columns", Qt::Vertical, {{100, 100}, {100, 100}}, {{0, 0, 683, 600}, {683, 0, 683, 600}}},
        // 683 is less than 810: the second moves left to stay in the area and overlaps the first
        {"two wide columns", Qt::Vertical, {{810, 500}, {810, 500}}, {{0, 0, 810, 600}, {556, 0, 810, 600}}},
        {"three rows", Qt::Horizontal, {{100, 100}, {100, 100}, {100, 100}}, {{0, 0, 1366, 200}, {0, 200, 1366, 200}, {0, 400, 1366, 200}}},
        {"two tall rows", Qt::Horizontal, {{800, 480}, {800, 480}}, {{0, 0, 1366, 480}, {0, 120, 1366, 480}}},
        {"none", Qt::Vertical, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(WindowGeometry::tile(area, c.minimums, c.orientation), c.expected);
    }
}

namespace {

// On the 1366 x 768 screen of the test's platform configuration (CMake sets it).
class ScreenGeometryTest : public MainWindowFixture
{
protected:
    QRect work() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The main window over the work area as an interactive start shows it, logged in to company.
    void openLoggedIn(const DemoCompany &company)
    {
        const QString options = tree.sharedOptionPath();
        WriteOption(options, QStringLiteral("LastDCF"), company.dcfPath());
        WriteOption(options, QStringLiteral("LastDB"), company.dbName());
        WriteOption(options, QStringLiteral("UserName"), QStringLiteral("ADMIN"));
        WriteOption(options, QStringLiteral("Password"), ScrambleOptionText(company.password), QStringLiteral("Memo"));
        open({QStringLiteral("-Auto")}); // logs in at start without asking
        main->setAAuto(false);
        boxes.clear();
        main->edLog->hide();
        main->setGeometry(work());
        main->show();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(ScreenGeometryTest, PresetsAndTilingKeepWindowsOnTheScreen)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768)) << "the test's screen configuration";
    open();
    main->show();
    for (const char *preset : {"dxbb1024", "dxbb800"}) {
        SCOPED_TRACE(preset);
        main->findChild<QAction *>(QString::fromLatin1(preset))->trigger();
        EXPECT_TRUE(work().contains(main->frameGeometry())) << main->frameGeometry().x() << "," << main->frameGeometry().width();
    }

    main->showMaximized();
    QList<QMdiSubWindow *> subs;
    for (int i = 0; i < 3; ++i) {
        auto *window = new QWidget;
        window->setWindowTitle(QStringLiteral("Window %1").arg(i));
        window->setMinimumSize(800, 480); // an import window's
        subs << main->AddChildWindow(window);
    }
    QCoreApplication::processEvents();
    const QRect area = main->mdiArea->viewport()->rect();
    for (const char *command : {"ileVertically1", "ileHorizontally1"}) {
        SCOPED_TRACE(command);
        main->findChild<QAction *>(QString::fromLatin1(command))->trigger();
        for (QMdiSubWindow *sub : std::as_const(subs)) {
            EXPECT_GE(sub->widget()->width(), 800);
            EXPECT_GE(sub->widget()->height(), qMin(480, area.height()));
            EXPECT_GE(sub->geometry().left(), 0);
            EXPECT_LE(sub->geometry().right(), area.right());
        }
    }
}

namespace {

QWidget *childOf(QSize minimum, QSize hint = {})
{
    auto *window = new QWidget;
    window->setMinimumSize(minimum);
    if (hint.isValid()) {
        auto *layout = new QVBoxLayout(window);
        auto *content = new QWidget(window);
        content->setMinimumSize(hint);
        layout->addWidget(content);
    }
    return window;
}

} // namespace

TEST_F(ScreenGeometryTest, ChildWindowsOpenShowingTheirControlsInsideTheClientArea)
{
    open();
    main->showMaximized();
    QCoreApplication::processEvents();
    const QRect area = main->mdiArea->viewport()->rect();
    ASSERT_GE(area.width(), 1000);
    const struct {
        const char *label;
        QSize minimum;
        QSize content; // what its controls need
        QSize least;   // the window (without its frame) opens at least this large
    } cases[] = {
        {"a small window opens at the import windows' size", {240, 160}, {}, {800, 480}},
        {"a window whose controls need more", {240, 160}, {900, 530}, {900, 530}},
        {"a declared minimum", {815, 530}, {}, {815, 530}},
        {"larger than the client area: clamped to it", {200, 200}, {3000, 3000}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QWidget *window = childOf(c.minimum, c.content);
        QMdiSubWindow *sub = main->AddChildWindow(window);
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(sub->geometry())) << sub->geometry().x() << "," << sub->geometry().y() << " "
                                                   << sub->width() << "x" << sub->height();
        if (c.least.isValid()) {
            EXPECT_GE(window->width(), c.least.width());
            EXPECT_GE(window->height(), c.least.height());
        } else {
            EXPECT_EQ(sub->size(), area.size());
        }
        // The opening size is kept as the least the user can make it, as far as the area allows.
        sub->resize(100, 100);
        EXPECT_GE(sub->width(), qMin(800, area.width()));
        EXPECT_GE(sub->height(), qMin(480, area.height()));
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ScreenGeometryTest, AMaximisedChildFillsTheClientAreaAndFollowsTheMainWindow)
{
    open();
    main->showNormal();
    main->setGeometry(0, 0, 1300, 720);
    main->show();
    QCoreApplication::processEvents();
    QMdiSubWindow *first = main->AddChildWindow(childOf({800, 480}));
    first->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(first->isMaximized()) << "a maximised child would take over the main window's caption";
    EXPECT_EQ(first->geometry(), main->mdiArea->viewport()->rect());

    main->resize(1200, 650);
    QCoreApplication::processEvents();
    EXPECT_EQ(first->geometry(), main->mdiArea->viewport()->rect()) << "follows a smaller main window";
    main->resize(1360, 740);
    QCoreApplication::processEvents();
    EXPECT_EQ(first->geometry(), main->mdiArea->viewport()->rect()) << "follows a larger main window";

    QMdiSubWindow *second = main->AddChildWindow(childOf({800, 480}));
    QCoreApplication::processEvents();
    EXPECT_EQ(first->geometry(), main->mdiArea->viewport()->rect()) << "opening another child leaves it filling the area";
    EXPECT_NE(second->geometry(), main->mdiArea->viewport()->rect());
    main->resize(1250, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(first->geometry(), main->mdiArea->viewport()->rect());

    // Once the user moves it, it is a normal child again and stays where it was put.
    first->move(20, 20);
    QCoreApplication::processEvents();
    const QRect placed = first->geometry();
    main->resize(1300, 720);
    QCoreApplication::processEvents();
    EXPECT_EQ(first->geometry(), placed);
}

namespace {

// The buttons, boxes and labels of window that are shown but cut off by the window's edge or a
// scrolled pane, by object name or text. The controls a running step shows (Cancel, the progress
// bar) are shown for the check.
QStringList cutControls(QWidget *window)
{
    QStringList cut;
    QList<QWidget *> shownForCheck;
    for (auto *running : window->findChildren<QWidget *>()) {
        if ((running->objectName() == QLatin1String("btnCancelStep") || running->objectName() == QLatin1String("cxPB"))
            && running->isHidden() && running->parentWidget()->isVisible()) {
            running->show();
            shownForCheck << running;
        }
    }
    QCoreApplication::processEvents();
    QList<QWidget *> controls;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->inherits("QTableCornerButton"))
            controls << button;
    }
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            controls << label;
    }
    for (QWidget *control : std::as_const(controls)) {
        if (!control->isVisible())
            continue;
        if (control->visibleRegion().boundingRect().size() != control->size()) {
            const auto *button = qobject_cast<QAbstractButton *>(control);
            const auto *label = qobject_cast<QLabel *>(control);
            cut << (!control->objectName().isEmpty() ? control->objectName() : button ? button->text() : label->text());
        }
    }
    for (QWidget *running : std::as_const(shownForCheck))
        running->hide();
    return cut;
}

} // namespace

TEST_F(ScreenGeometryTest, EveryWindowOfTheMenusOpensShowingAllItsControls)
{
    DemoCompany company;
    openLoggedIn(company);
    const QRect area = main->mdiArea->viewport()->rect();
    ASSERT_GE(area.width(), 800);
    ASSERT_GE(area.height(), 480);
    // KX_WINDOW_PICTURES names a folder for a picture of each window (run it on a real display).
    const QString picturesFolder = qEnvironmentVariable("KX_WINDOW_PICTURES");
    const QDir pictures(picturesFolder);
    if (!picturesFolder.isEmpty())
        pictures.mkpath(QStringLiteral("."));
    const auto picture = [&](const QString &name) {
        if (!picturesFolder.isEmpty()) {
            EXPECT_TRUE(main->grab().save(pictures.filePath(name + QStringLiteral(".png"))));
        }
    };
    int opened = 0;
    for (const WindowMenuItem &item : WindowMenuItems::all()) {
        const bool opensWindow = item.command == WindowMenuItem::Command::None || item.command == WindowMenuItem::Command::AutoImport;
        if (item.isSeparator() || !opensWindow || !item.visible)
            continue;
        SCOPED_TRACE(item.name.toStdString());
        auto *action = main->findChild<QAction *>(item.name);
        ASSERT_NE(action, nullptr);
        action->trigger();
        QCoreApplication::processEvents();
        QMdiSubWindow *sub = main->mdiArea->subWindowList(QMdiArea::CreationOrder).value(0);
        ASSERT_NE(sub, nullptr);
        ++opened;
        EXPECT_TRUE(area.contains(sub->geometry()));
        EXPECT_GE(sub->widget()->width(), 800);
        EXPECT_GE(sub->widget()->height(), 480);
        // A window that needs more than the area scrolls its controls into view instead; the step
        // controls along its top still show whole.
        const bool clamped = sub->width() >= area.width() || sub->height() >= area.height();
        if (!clamped) {
            EXPECT_EQ(cutControls(sub->widget()), QStringList());
        } else if (auto *import = qobject_cast<TfmImportWindow *>(sub->widget()); import && sub->width() < area.width()) {
            EXPECT_EQ(cutControls(import->Panel1), QStringList());
        }
        picture(item.name);
        if (auto *db = qobject_cast<TfmDB *>(sub->widget())) {
            // The second page's step controls, Delete Existing Data among them.
            db->dxWCPages->setCurrentIndex(1);
            QCoreApplication::processEvents();
            if (!clamped) {
                EXPECT_EQ(cutControls(db), QStringList()) << "page 2";
            }
            picture(item.name + QStringLiteral("-page2"));
        }
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    EXPECT_GE(opened, 60);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ScreenGeometryTest, TheDocumentWindowShowsADocumentsNumberDateAndRowsAtOnce)
{
    DemoCompany company;
    openLoggedIn(company);
    main->findChild<QAction *>(QStringLiteral("dxbbSL_IV"))->trigger();
    QCoreApplication::processEvents();
    auto *w = qobject_cast<TfmTableMultiARAPSLPH *>(main->mdiArea->subWindowList().value(0)->widget());
    ASSERT_NE(w, nullptr);
    w->openFile(QDir(TestPaths::sourceDir()).filePath(QStringLiteral("demo/samples/SL_IV-sales-invoices.xlsx")));
    w->cxBtnVerifyClick();
    QCoreApplication::processEvents();
    ASSERT_GT(w->cdsData.recordCount(), 0);
    // The file's number and date are in view before any scrolling, with Status beside them.
    const int viewport = w->DBTV->viewport()->width();
    for (const char *column : {"DOCNO", "DOCDATE", "Status"}) {
        SCOPED_TRACE(column);
        const int index = w->cdsData.fieldIndex(QLatin1String(column));
        ASSERT_GE(index, 0);
        EXPECT_GE(w->DBTV->columnViewportPosition(index), 0);
        EXPECT_LE(w->DBTV->columnViewportPosition(index) + w->DBTV->columnWidth(index), viewport);
    }
    // The loaded rows get the larger share of the height, and more than a few lines.
    EXPECT_GT(w->DBTV->height(), w->cxGridTarget->height());
    EXPECT_GE(w->DBTV->viewport()->height() / w->DBTV->verticalHeader()->defaultSectionSize(), 8);
    // The document list and the line mapping list show their names whole.
    EXPECT_GE(w->cxGridDocNo->width(), w->cxGridDocNo->minimumWidth());
    const int target = w->cdsTarget2.fieldIndex(QStringLiteral("TargetField"));
    EXPECT_LE(w->cxGridTarget2->columnViewportPosition(target) + w->cxGridTarget2->columnWidth(target),
              w->cxGridTarget2->viewport()->width());
    const QString picturesFolder = qEnvironmentVariable("KX_WINDOW_PICTURES");
    if (!picturesFolder.isEmpty()) {
        EXPECT_TRUE(main->grab().save(QDir(picturesFolder).filePath(QStringLiteral("dxbbSL_IV-loaded.png"))));
    }
}
