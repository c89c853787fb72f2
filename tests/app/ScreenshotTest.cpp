/*
 * Opens the main window without a user, saves pictures of it and checks what is visible on it.
 * Each test opens the window through the fixture, sizes and shows it, then lets the event loop run
 * before it looks, because layout and visibility are settled only then. The cases cover a plain
 * start, a start with -Auto and a status bar given a very long log line.
 */
#include "MainWindowFixture.h"

#include "AppTitle.h"

#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>

namespace {

class ScreenshotTest : public MainWindowFixture
{
};

} // namespace

TEST_F(ScreenshotTest, MainWindowOpensOffscreenWithCaptionAndStatusTexts)
{
    TfmMain &w = open();
    w.resize(1024, 700);
    w.show();
    QCoreApplication::processEvents();

    const QPixmap shot = w.grab();
    // The picture stays in the system's temporary folder after the test, and the next run
    // overwrites it.
    const QString png = QDir::temp().filePath(QStringLiteral("kx-main-window.png"));
    ASSERT_TRUE(shot.save(png));
    EXPECT_GE(shot.width(), 1000);
    EXPECT_GE(shot.height(), 600);

    EXPECT_EQ(w.windowTitle(), QStringLiteral("Kestrix Text Import"));
    EXPECT_TRUE(w.statusBar()->isVisible());
    EXPECT_TRUE(w.menuBar()->isVisible());
    EXPECT_EQ(w.edApplicationMessage->text(), AppTitle::title());
    EXPECT_TRUE(w.edApplicationMessage->isVisible());
    EXPECT_TRUE(w.dxbs_Version->isVisible());
    EXPECT_TRUE(w.dxbb_Status->text().contains(QStringLiteral("[Elapsed Time: ")));
    EXPECT_TRUE(w.lbPlsBackup->isVisible());
    EXPECT_TRUE(w.Label2->isVisible());
    EXPECT_EQ(w.Label2->text(), QStringLiteral("This Program Import Data From Excel, Csv, Txt & Json File to Kestrix"));

    // Something is drawn: the picture is not one flat colour.
    const QImage image = shot.toImage();
    const QRgb corner = image.pixel(image.width() / 2, image.height() / 2);
    bool varied = false;
    // Every seventh pixel of every seventh row is compared with the middle one, up to the first
    // difference. A 1024 by 700 picture gives at most 147 x 100 = 14700 comparisons.
    for (int y = 0; y < image.height() && !varied; y += 7)
        for (int x = 0; x < image.width() && !varied; x += 7)
            varied = image.pixel(x, y) != corner;
    EXPECT_TRUE(varied);
}

TEST_F(ScreenshotTest, UnattendedStartShowsTheLogPaneUnderTheChildWindows)
{
    TfmMain &w = open({QStringLiteral("-Auto")});
    auto *child = new QLabel(QStringLiteral("child window"));
    child->setWindowTitle(QStringLiteral("Sales Invoice..."));
    w.AddChildWindow(child)->resize(400, 250);
    w.resize(1024, 700);
    w.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.grab().save(QDir::temp().filePath(QStringLiteral("kx-main-window-auto.png"))));
    EXPECT_TRUE(w.edLog->isVisible());
    EXPECT_GE(w.edLog->height(), 100);
    EXPECT_TRUE(w.edLog->toPlainText().contains(QStringLiteral("] DCF : ")));
    // Nobody is there to close a box in an unattended run, so opening must not raise one.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ScreenshotTest, TheStatusBarKeepsItsPanelsWhereTheyAreWhateverTheLogLine)
{
    TfmMain &w = open();
    w.resize(1366, 700);
    w.show();
    w.AddLog(QStringLiteral("short"));
    QCoreApplication::processEvents();
    const QRect status = w.dxbb_Status->geometry();
    // The parent's place is measured because the date field's own geometry is relative to that
    // parent and would not change if the whole panel moved.
    const QRect date = w.dxbdcWoringDate->parentWidget()->geometry();
    const QString line = QStringLiteral("Verify - SL_IV : Error - ") + QString(300, QLatin1Char('x')) + QStringLiteral(" end");
    w.AddLog(line);
    QCoreApplication::processEvents();
    // The first measurement was taken with a short line already shown, so only the length of the
    // text differs between the two.
    EXPECT_EQ(w.dxbb_Status->geometry(), status);
    EXPECT_EQ(w.dxbdcWoringDate->parentWidget()->geometry(), date);
    // The whole line stays the button's text and its tooltip, with its time stamp first.
    EXPECT_TRUE(w.dxbb_Status->text().endsWith(line + QLatin1Char(' ')));
    EXPECT_TRUE(w.dxbb_Status->text().startsWith(QLatin1Char('[')));
    EXPECT_EQ(w.dxbb_Status->toolTip(), w.dxbb_Status->text());
}
