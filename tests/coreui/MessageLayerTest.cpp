/*
 * Checks that a message goes to a presenter callback in interactive mode, and to a log sink with
 * an answer chosen by MessageLayer when the run is unattended. The fixture puts recording lambdas
 * in both places, so no real box opens and the tests compare the two lists, shown and logged. The
 * mode and both callbacks are static state of MessageLayer, so SetUp sets them before each test
 * and TearDown clears them for whichever test runs next.
 */
#include "MessageLayer.h"

#include "AppError.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

class MessageLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageLayer::setUnattended(false);
        // Both lambdas capture this, so they must be gone before the fixture is destroyed;
        // TearDown replaces them with empty functions.
        MessageLayer::setLogSink([this](const QString &line) { logged << line; });
        MessageLayer::setPresenter([this](QWidget *, const MessageRequest &r) {
            shown << r.text;
            return answer;
        });
    }
    void TearDown() override
    {
        MessageLayer::setUnattended(false);
        MessageLayer::setLogSink({});
        MessageLayer::setPresenter({});
    }
    QStringList logged;
    QStringList shown;
    // What the presenter hands back. No differs from Yes, the unattended answer to the same kind
    // of question, so the two modes can't be mistaken for each other.
    QMessageBox::StandardButton answer = QMessageBox::No;
};

} // namespace

TEST_F(MessageLayerTest, InteractiveShowsTheBoxAndReturnsTheUsersAnswer)
{
    MessageLayer::information(nullptr, QStringLiteral("Done..."));
    EXPECT_EQ(MessageLayer::question(nullptr, QStringLiteral("Delete?")), QMessageBox::No);
    EXPECT_EQ(shown, QStringList({QStringLiteral("Done..."), QStringLiteral("Delete?")}));
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(MessageLayerTest, UnattendedLogsTheTextAndGoesOnAsIfConfirmed)
{
    MessageLayer::setUnattended(true);
    MessageLayer::information(nullptr, QStringLiteral("Please Login the Kestrix First"));
    MessageLayer::error(nullptr, QStringLiteral("Bad file"));
    EXPECT_EQ(MessageLayer::question(nullptr, QStringLiteral("Go on?")), QMessageBox::Yes);
    // Yes is not among these buttons, so Ok counts as the confirmation, ahead of the default
    // Cancel.
    EXPECT_EQ(MessageLayer::question(nullptr, QStringLiteral("Save?"), QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Cancel),
              QMessageBox::Ok);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(logged, QStringList({QStringLiteral("Please Login the Kestrix First"), QStringLiteral("Error : Bad file"),
                                   QStringLiteral("Go on?"), QStringLiteral("Save?")}));
}

// The log of an unattended run must tell a failure from a notice.
TEST_F(MessageLayerTest, UnattendedErrorLinesKeepTheErrorMarker)
{
    MessageLayer::setUnattended(true);
    MessageLayer::warning(nullptr, QStringLiteral("Nothing to import"));
    // The marker is added once: a text which already begins with it is logged as it stands, while
    // "Bad file" in the test above gains it.
    MessageLayer::error(nullptr, QStringLiteral("Error : Already marked"));
    MessageLayer::runAction(nullptr, [] { throw AppError(QStringLiteral("The specified path was not found")); });
    MessageLayer::runAction(nullptr, [] { throw std::runtime_error("plain failure"); });
    EXPECT_EQ(logged, QStringList({QStringLiteral("Nothing to import"), QStringLiteral("Error : Already marked"),
                                   QStringLiteral("Error : The specified path was not found"),
                                   QStringLiteral("Error : plain failure")}));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(MessageLayerTest, UnattendedAnswerFallsBackToTheDefaultButton)
{
    // Neither Yes nor Ok is offered, so nothing can stand for a confirmation and the default,
    // Abort, is the answer.
    MessageRequest r{MessageRequest::Kind::Confirmation, QStringLiteral("x"), QMessageBox::Retry | QMessageBox::Abort,
                     QMessageBox::Abort};
    EXPECT_EQ(MessageLayer::unattendedAnswer(r), QMessageBox::Abort);
}

TEST_F(MessageLayerTest, RunActionShowsAnEscapingErrorAsTheStandardErrorBox)
{
    EXPECT_TRUE(MessageLayer::runAction(nullptr, [] {}));
    EXPECT_FALSE(MessageLayer::runAction(nullptr, [] { throw AppError(QStringLiteral("Cannot open file")); }));
    EXPECT_FALSE(MessageLayer::runAction(nullptr, [] { throw std::runtime_error("plain failure"); }));
    EXPECT_EQ(shown, QStringList({QStringLiteral("Cannot open file"), QStringLiteral("plain failure")}));
}
