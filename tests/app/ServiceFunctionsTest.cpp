/*
 * Drives the two functions guarded by a one-time password by double-clicking labels of a real main
 * window: lbPlsBackup opens the patch window, lbWarning resets the automation options. The
 * password box is replaced by a lambda returning a set answer, and the code is judged against the
 * secret in Install.ini at the time the gate's clock gives. That clock reads `now`, so a test
 * moves time by changing the member. Results are read from the child windows, option file,
 * recorded boxes and log. The code check is also tested alone, without a window.
 */
#include "MainWindowFixture.h"

#include "DataPacket.h"
#include "InstallConfig.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "ServiceFunctions.h"
#include "TOTP.h"
#include "TfmDB.h"

#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>

#include <optional>

namespace {

// 128 upper-case letters and digits, as an installation's secret is made.
const QString kSecret = QStringLiteral("K7Q8Q4J5Z6I9J2E2V9R9D9V9S2T8O3I4I5Z5K6T8A1R4W2X1S3L5G7S8P1L9S7B5"
                                       "R4W9Z1N8P5L3H6D0F2C7V4J9G1S8Y5E3U6A0I2O7K4Q9M1X8T5B3R6W0Z2N7P4L9");
// 1800000000 is a multiple of 30, so this time lies 15 seconds into a 30-second step. Adding or
// taking away 30 lands in the middle of a neighbouring step, clear of any boundary.
constexpr qint64 kNow = 1'800'000'015;

int codeAt(qint64 unixTime, const QString &secret = kSecret)
{
    return TOTP::Create(TBase32::Create(secret)).ComputeAt(unixTime, 0, 30);
}

// Pads with zeros on the left, so 1234 becomes 001234.
QString sixDigits(int code)
{
    return QStringLiteral("%1").arg(code, 6, 10, QLatin1Char('0'));
}

// The main window with an installation secret in Install.ini beside the option file; the
// password box answers from `answer` and notes each caption it was shown with.
class ServiceFunctionsTest : public MainWindowFixture
{
protected:
    // The order matters: the window must be open before the install file can be written, since the
    // file's place comes from main->sOptionPath. Boxes raised while opening are dropped so that
    // each test counts only its own.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Cleared before the window opens, so that a value in the environment of the test run
        // cannot play a part.
        qunsetenv("KX_OTP_SECRET");
        open();
        boxes.clear();
        writeInstallFile(QStringLiteral("[Installation]\nOTPSecret=%1\n").arg(kSecret));
        ServiceFunctions &service = main->serviceFunctions();
        service.gate.clock = [this] { return now; };
        service.passwordPrompt = [this](const QString &caption) {
            asked << caption;
            return answer;
        };
    }
    // A failed open ends only this helper, not the test that called it; the failure is still
    // reported.
    void writeInstallFile(const QString &text)
    {
        QFile file(InstallConfig::FileNameBeside(main->sOptionPath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    void answerCode(qint64 unixTime) { answer = sixDigits(codeAt(unixTime)); }
    QList<QWidget *> children() const
    {
        QList<QWidget *> out;
        for (QMdiSubWindow *sub : main->mdiArea->subWindowList())
            out << sub->widget();
        return out;
    }
    // The event is sent straight to the label and handled before this returns. It does not pass
    // through the window system, so it reaches a hidden label too.
    void doubleClick(QWidget *label)
    {
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(label, &event);
    }
    // Nothing of the secret or of an entered code reaches a box or the log.
    void expectNothingSecretShown() const
    {
        const QString log = main->log().text();
        EXPECT_FALSE(log.contains(kSecret.left(16))) << log.toStdString();
        for (const QString &box : boxes)
            EXPECT_FALSE(box.contains(kSecret.left(16))) << box.toStdString();
        // Every string contains the empty one, so a cancelled or empty answer would make the
        // checks below fail for no reason.
        if (!answer || answer->isEmpty())
            return;
        EXPECT_FALSE(log.contains(*answer)) << log.toStdString();
        for (const QString &box : boxes)
            EXPECT_FALSE(box.contains(*answer)) << box.toStdString();
    }

    qint64 now = kNow;
    // No value stands for a cancelled password box, which is also the state a test starts with.
    std::optional<QString> answer;
    QStringList asked;
};

const char *const kResetKeys[] = {"InclSubFolder", "GetFromFTP", "WithDtlCurr", "UsingFTP", "AutoReplace", "AutoKO",
                                  "UsingExp", "UsingScheduler", "UsingEMail"};

} // namespace

TEST(CheckOneTimePassword, AcceptsTheCodeOfTheStepAndOfEitherNeighbourOnly)
{
    const int current = codeAt(kNow);
    // The numbers are entered without padding, so a code with leading zeros arrives shorter than
    // six digits and must still match. The other secret shares the first 127 of its 128 characters
    // with the real one.
    const struct {
        const char *what;
        QString entered;
        bool accepted;
    } cases[] = {
        {"current step", QString::number(current), true},
        {"previous step", QString::number(codeAt(kNow - 30)), true},
        {"next step", QString::number(codeAt(kNow + 30)), true},
        {"two steps old", QString::number(codeAt(kNow - 60)), false},
        {"two steps ahead", QString::number(codeAt(kNow + 60)), false},
        {"leading zeros", QStringLiteral("000") + sixDigits(current), true},
        {"blanks around", QStringLiteral(" %1 ").arg(current), true},
        {"another secret's code", QString::number(codeAt(kNow, kSecret.left(127) + QLatin1Char('A'))), false},
        {"wrong number", QString::number((current + 1) % 1000000), false},
        {"not a number", QStringLiteral("12a456"), false},
        {"empty", QString(), false},
        {"too large for a number", QStringLiteral("99999999999999999999"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckOneTimePassword(kSecret, c.entered, kNow), c.accepted) << c.entered.toStdString();
    }
}

TEST_F(ServiceFunctionsTest, APatchCodeOpensTheDirectDatabaseWindowInPatchMode)
{
    // Both members get values of their own first, to show below that opening the patch window
    // leaves them alone.
    main->lBizType = QStringLiteral("AR_IV");
    main->IsMaster = true;
    // The code of the step before is used, so the tolerance for a neighbouring step is tested
    // through the window as well.
    answerCode(kNow - 30);
    doubleClick(main->lbPlsBackup);

    EXPECT_EQ(asked, QStringList{QStringLiteral("Enter One Time Password - Patch...")});
    ASSERT_EQ(children().size(), 1);
    auto *window = qobject_cast<TfmDB *>(children().first());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Patch.."));
    EXPECT_TRUE(window->patchMode());
    EXPECT_EQ(main->ATagType, QStringLiteral("APatch"));
    EXPECT_EQ(main->lCaption, QStringLiteral("Patch.."));
    EXPECT_EQ(main->lBizType, QStringLiteral("AR_IV"));
    EXPECT_TRUE(main->IsMaster);
    EXPECT_EQ(main->windowList().at(0).caption, QStringLiteral("Patch.."));
    // Every use asks afresh.
    doubleClick(main->lbPlsBackup);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(children().size(), 2);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    expectNothingSecretShown();
}

TEST_F(ServiceFunctionsTest, TheResetPutsTheAutomationOptionsInASafeState)
{
    const QString opt = main->sOptionPath;
    // All switches start at T, so an F afterwards can only come from the reset.
    for (const char *key : kResetKeys)
        WriteOption(opt, QString::fromLatin1(key), QStringLiteral("T"));
    WriteOption(opt, QStringLiteral("FTPHost"), QStringLiteral("ftp.example.test"));
    WriteOption(opt, QStringLiteral("FTPUser"), QStringLiteral("importer"));
    WriteOption(opt, QStringLiteral("FTPPass"), ScrambleOptionText(QStringLiteral("ftp-password")), QStringLiteral("Memo"));
    // The auto post list is stored as a data packet whose BIZOBJ column names the kinds. AR_IV and
    // SL_IV are in it and PH_PO is not, which decides below whose own switches are cleared.
    MemTable list;
    list.addField(QStringLiteral("SEQ"), FieldType::Integer);
    list.addField(QStringLiteral("BIZOBJ"), FieldType::String, 50);
    list.createDataSet();
    list.appendRecord({1, QStringLiteral("AR_IV")});
    list.appendRecord({2, QStringLiteral("SL_IV")});
    WriteOption(opt, QStringLiteral("AutoPostList"), QString::fromUtf8(DataPacket::write(list)), QStringLiteral("Memo"));
    for (const char *key : {"AutoReplace-AR_IV", "AutoKO-AR_IV", "AutoKO-SL_IV", "AutoReplace-PH_PO"})
        WriteOption(opt, QString::fromLatin1(key), QStringLiteral("T"));

    answerCode(kNow);
    doubleClick(main->lbWarning);

    EXPECT_EQ(asked, QStringList{QStringLiteral("Enter One Time Password")});
    for (const char *key : kResetKeys)
        EXPECT_EQ(ReadOption(opt, QString::fromLatin1(key)), QStringLiteral("F")) << key;
    EXPECT_EQ(ReadOption(opt, QStringLiteral("FTPHost")), QString());
    EXPECT_EQ(ReadOption(opt, QStringLiteral("FTPUser")), QString());
    EXPECT_EQ(ReadOption(opt, QStringLiteral("FTPPass")), ScrambleOptionText(QString()));
    EXPECT_EQ(UnscrambleOptionText(ReadOption(opt, QStringLiteral("FTPPass"))), QString());
    // The kinds of the auto post list follow the global switches again; other kinds keep theirs.
    for (const char *key : {"AutoReplace-AR_IV", "AutoKO-AR_IV", "AutoKO-SL_IV"})
        EXPECT_EQ(ReadOption(opt, QString::fromLatin1(key)), QString()) << key;
    // PH_PO is not in the list, so its switch must survive; a reset that cleared every AutoReplace
    // entry would fail here.
    EXPECT_EQ(ReadOption(opt, QStringLiteral("AutoReplace-PH_PO")), QStringLiteral("T"));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Fixed...")});
    EXPECT_TRUE(children().isEmpty());
    expectNothingSecretShown();
}

TEST_F(ServiceFunctionsTest, ARefusedOrCancelledCodeDoesNothingAndSaysNothing)
{
    const QString opt = main->sOptionPath;
    WriteOption(opt, QStringLiteral("UsingFTP"), QStringLiteral("T"));
    // Taken before the first attempt, so that even one added log line shows up as a difference.
    const QString logBefore = main->log().text();
    const struct {
        const char *what;
        std::optional<QString> answer;
    } cases[] = {
        {"cancelled", std::nullopt},
        {"not a number", QStringLiteral("one two")},
        {"two steps old", sixDigits(codeAt(kNow - 60))},
        {"wrong", sixDigits((codeAt(kNow) + 500000) % 1000000)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on its own: the wrong codes together would reach the lock.
        OneTimePasswordGate &gate = main->serviceFunctions().gate;
        // A new gate starts with no failures counted but also without the test's clock, which has
        // to be set again before the next double-click.
        gate = OneTimePasswordGate();
        gate.clock = [this] { return now; };
        answer = c.answer;
        doubleClick(main->lbPlsBackup);
        doubleClick(main->lbWarning);
        EXPECT_TRUE(children().isEmpty());
        EXPECT_EQ(ReadOption(opt, QStringLiteral("UsingFTP")), QStringLiteral("T"));
        EXPECT_TRUE(main->ATagType.isEmpty());
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(main->log().text(), logBefore);
        expectNothingSecretShown();
    }
    // Two labels for each of the four cases make eight questions. Fewer would mean that an attempt
    // was turned away before the code was asked for, and the case had proved nothing.
    EXPECT_EQ(asked.size(), 2 * int(std::size(cases)));
}

TEST_F(ServiceFunctionsTest, FiveWrongCodesLockBothFunctionsForAWhile)
{
    // The remainder keeps the number within six digits: 999999 would turn into 000000.
    const QString wrong = sixDigits((codeAt(kNow) + 1) % 1000000);
    // Fewer wrong codes than the limit, then a good one: the count starts again.
    answer = wrong;
    // Starting at 1 makes one attempt fewer than the limit, so the good code that follows still
    // finds the gate open.
    for (int i = 1; i < OneTimePasswordGate::kMaxFailures; ++i)
        doubleClick(main->lbWarning);
    answerCode(kNow);
    doubleClick(main->lbWarning);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Fixed...")});
    boxes.clear();

    answer = wrong;
    for (int i = 0; i < OneTimePasswordGate::kMaxFailures; ++i)
        doubleClick(main->lbWarning);
    // The failure that sets the lock is as silent as the others; the message appears only at the
    // next double-click.
    EXPECT_TRUE(boxes.isEmpty());
    asked.clear();
    // Locked: not even the right code is asked for, on either label.
    answerCode(kNow);
    doubleClick(main->lbPlsBackup);
    doubleClick(main->lbWarning);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(children().isEmpty());
    // One box for each label, which shows that both share a single lock.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes.first().startsWith(QLatin1String("Too many wrong one-time passwords"))) << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains(QLatin1String("5 minute"))) << boxes.first().toStdString();

    // Tests both sides of the end of the lock: one second before it the gate is still closed, and
    // at exactly kLockSeconds it is open again.
    now += OneTimePasswordGate::kLockSeconds - 1;
    EXPECT_TRUE(main->serviceFunctions().gate.locked());
    now += 1;
    boxes.clear();
    // The code is worked out anew because the clock has moved on and the earlier one no longer
    // fits the time.
    answerCode(now);
    doubleClick(main->lbPlsBackup);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(children().size(), 1);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ServiceFunctionsTest, AnInstallationWithoutASecretSaysWhereItGoesAndAsksNothing)
{
    QFile::remove(InstallConfig::FileNameBeside(main->sOptionPath));
    // The valid code is never used: without a secret the function must stop before the password
    // box.
    answerCode(kNow);
    doubleClick(main->lbPlsBackup);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(children().isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().contains(InstallConfig::OtpSecretKey)) << boxes.first().toStdString();
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("Install.ini"))) << boxes.first().toStdString();
}

TEST_F(ServiceFunctionsTest, AHiddenWarningLabelTakesNoDoubleClick)
{
    // The second double-click is cancelled at the password box, so the test sees only whether the
    // question was asked and no reset follows.
    answer = std::nullopt;
    main->lbWarning->setVisible(false); // the hidden phase of the start-up blink
    doubleClick(main->lbWarning);
    EXPECT_TRUE(asked.isEmpty());
    main->lbWarning->setVisible(true);
    doubleClick(main->lbWarning);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Enter One Time Password")});
}
