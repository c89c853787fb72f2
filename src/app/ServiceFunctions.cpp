/*
 * Puts two support functions behind a one-time password. A double-click handler calls
 * askOneTimePassword(), which turns a locked gate away, reads the secret, prompts, and lets the
 * gate judge the code; the handler goes on only when the answer is true. The gate keeps the count
 * of failures and the end of the lock in its own fields. Its clock and the prompt are replaceable
 * functions, which the constructors set to the real ones.
 */
#include "ServiceFunctions.h"

#include "InstallConfig.h"
#include "MessageLayer.h"
#include "OptionScrambler.h"
#include "OptionStore.h"
#include "TOTP.h"
#include "TfmMain.h"
#include "WindowFactory.h"

#include <QInputDialog>

bool CheckOneTimePassword(const QString &secret, const QString &entered, qint64 unixTime)
{
    bool isNumber = false;
    // The code is compared as a number, so leading zeros do not matter: "012345" becomes 12345.
    // Letters or an empty text fail here.
    const int number = entered.trimmed().toInt(&isNumber);
    if (!isNumber)
        return false;
    return TOTP::Create(TBase32::Create(secret)).Verify90sAt(number, unixTime);
}

OneTimePasswordGate::OneTimePasswordGate()
    : clock(&TOTP::CurrentUnixTime)
{
}

bool OneTimePasswordGate::locked() const
{
    return secondsLocked() > 0;
}

qint64 OneTimePasswordGate::secondsLocked() const
{
    // Locked at 1000, the gate stays shut until 1300: at 1100 this gives 200, from 1300 on it
    // gives 0.
    return qMax<qint64>(0, m_lockedUntil - clock());
}

bool OneTimePasswordGate::check(const QString &secret, const QString &entered)
{
    // A try during the lock is not counted and does not lengthen it.
    if (locked())
        return false;
    const qint64 now = clock();
    if (CheckOneTimePassword(secret, entered, now)) {
        m_failures = 0;
        return true;
    }
    if (++m_failures >= kMaxFailures) {
        // The count starts afresh with the lock, so five more wrong codes are needed after it
        // before the next one.
        m_failures = 0;
        m_lockedUntil = now + kLockSeconds;
    }
    return false;
}

ServiceFunctions::ServiceFunctions(TfmMain &main)
    : m_main(main)
{
    passwordPrompt = [this](const QString &caption) -> std::optional<QString> {
        bool ok = false;
        const QString text = QInputDialog::getText(&m_main, caption, QStringLiteral("Password :"), QLineEdit::Password, QString(), &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
}

bool ServiceFunctions::askOneTimePassword(const QString &caption)
{
    if (gate.locked()) {
        // Rounded up to whole minutes: 61 seconds give (61 + 59) / 60 = 2, and 1 second still
        // gives 1.
        const qint64 minutes = (gate.secondsLocked() + 59) / 60;
        MessageLayer::warning(&m_main, QStringLiteral("Too many wrong one-time passwords. Please try again in %1 minute(s).").arg(minutes));
        return false;
    }
    // Asked before the box: an installation without a secret says so instead of refusing every code.
    const QString secret = InstallConfig(InstallConfig::FileNameBeside(m_main.sOptionPath)).RequireOtpSecret();
    const std::optional<QString> entered = passwordPrompt(caption);
    // A cancelled box never reaches the gate and so costs no try; an empty text that was confirmed
    // does.
    return entered && gate.check(secret, *entered);
}

void ServiceFunctions::lbPlsBackupDblClick()
{
    if (!askOneTimePassword(QStringLiteral("Enter One Time Password - Patch...")))
        return;
    // Stored before the window is created, because the window gets these values through its host.
    m_main.ATagType = QStringLiteral("APatch");
    m_main.lCaption = QStringLiteral("Patch..");
    m_main.AddChildWindow(WindowFactory::create(WindowMenuItem::Window::DB, m_main.importHost()));
}

void ServiceFunctions::lbWarningDblClick()
{
    if (!askOneTimePassword(QStringLiteral("Enter One Time Password")))
        return;
    resetAutomationOptions();
    MessageLayer::information(&m_main, QStringLiteral("Fixed..."));
}

void ServiceFunctions::resetAutomationOptions()
{
    const QString &path = m_main.sOptionPath;
    const QString off = QStringLiteral("F");
    const QString text = QStringLiteral("String");
    WriteOption(path, QStringLiteral("InclSubFolder"), off, text);
    WriteOption(path, QStringLiteral("GetFromFTP"), off, text);
    WriteOption(path, QStringLiteral("WithDtlCurr"), off, text);
    WriteOption(path, QStringLiteral("UsingFTP"), off, text);
    WriteOption(path, QStringLiteral("FTPHost"), QString(), text);
    WriteOption(path, QStringLiteral("FTPUser"), QString(), text);
    WriteOption(path, QStringLiteral("FTPPass"), ScrambleOptionText(QString()), QStringLiteral("Memo"));
    WriteOption(path, QStringLiteral("AutoReplace"), off, text);
    WriteOption(path, QStringLiteral("AutoKO"), off, text);
    WriteOption(path, QStringLiteral("UsingExp"), off, text);
    WriteOption(path, QStringLiteral("UsingScheduler"), off, text);
    WriteOption(path, QStringLiteral("UsingEMail"), off, text);
    // The values kept for each kind of document go as well, so none of them outlives the general
    // switch just turned off.
    m_main.ClearBizTypeOptions(QStringLiteral("AutoReplace-"));
    m_main.ClearBizTypeOptions(QStringLiteral("AutoKO-"));
}
