#include "MainWindowFixture.h"

#include "WindowGeometry.h"

#include <QAction>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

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
