/*
 * Checks the about box in two ways: by building TfmAbout and reading its widgets, and through
 * ShowAboutBox, which takes a history path and a program folder and runs the box modally. A
 * presenter lambda answers Ok and keeps the message texts in shown, so a failed load can be
 * checked without a message box waiting for a click. TearDown removes the lambda, since it
 * captures the fixture.
 */
#include "TfmAbout.h"

#include "MessageLayer.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class TfmAboutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageLayer::setPresenter([this](QWidget *, const MessageRequest &r) {
            shown << r.text;
            return QMessageBox::Ok;
        });
    }
    void TearDown() override { MessageLayer::setPresenter({}); }
    QStringList shown;
};

} // namespace

TEST_F(TfmAboutTest, ShowsTitleVersionMachineFactsAndHistory)
{
    TfmAbout box;
    box.loadHistory(TestPaths::fixture(QStringLiteral("app/Common/History.rtf")));
    EXPECT_EQ(box.lbAppName->text(), QStringLiteral("Drovalenk V5"));
    EXPECT_EQ(box.lbAppName->toolTip(), QStringLiteral("Drovalenk V5"));
    EXPECT_EQ(box.edHistory->toolTip(), QStringLiteral("Drovalenk V5 History"));
    EXPECT_TRUE(box.edHistory->isReadOnly());
    EXPECT_TRUE(box.edHistory->toPlainText().startsWith(QStringLiteral("Drovalenk V5 History")));
    EXPECT_FALSE(box.edHistory->toPlainText().contains(QStringLiteral("Tahoma")));
    EXPECT_TRUE(box.lbAbout->text().startsWith(QStringLiteral("Version ")));
    EXPECT_TRUE(box.PhysMem->text().endsWith(QStringLiteral(" KB"))) << box.PhysMem->text().toStdString();
    EXPECT_FALSE(box.OS->text().isEmpty());
    EXPECT_TRUE(box.edIPAdd->isReadOnly());
    EXPECT_EQ(box.BtnOk->text(), QStringLiteral("&Ok"));
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));
    box.show();
    EXPECT_TRUE(box.grab().save(QDir::temp().filePath(QStringLiteral("kx-about-box.png"))));
}

TEST_F(TfmAboutTest, MissingHistoryShowsTheFileErrorAndNoBox)
{
    QTemporaryDir dir;
    // Makes bin but no Common beside it, so ..\Common\History.rtf leads to a file which doesn't
    // exist.
    QDir(dir.path()).mkpath(QStringLiteral("bin"));
    ShowAboutBox(QStringLiteral("..\\Common\\History.rtf"), dir.filePath(QStringLiteral("bin")));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Cannot open file \""))) << shown.first().toStdString();
    // The path in the message has forward slashes though the argument had backslashes, so the
    // separators are converted on the way.
    EXPECT_TRUE(shown.first().contains(QStringLiteral("Common/History.rtf")));
}

TEST_F(TfmAboutTest, HistoryPathIsTakenRelativeToTheProgramFolder)
{
    const QString programDir = TestPaths::fixture(QStringLiteral("app/bin"));
    bool opened = false;
    // ShowAboutBox doesn't return until the box is closed, so this must be queued beforehand; the
    // zero timer fires once the modal event loop runs. Without the click the test would wait there
    // for good.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<TfmAbout *>(QApplication::activeModalWidget())) {
            opened = box->edHistory->toPlainText().contains(QStringLiteral("Version 5.18.17"));
            box->BtnOk->click();
        }
    });
    ShowAboutBox(QStringLiteral("..\\Common\\History.rtf"), programDir);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(opened);
}
