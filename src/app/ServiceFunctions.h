#pragma once

#include <QString>

#include <functional>
#include <optional>

class TfmMain;

// True when the entered text reads as a whole number that is the one-time password of the
// secret for the 30-second step of unixTime, the step before or the step after.
bool CheckOneTimePassword(const QString &secret, const QString &entered, qint64 unixTime);

// Guessing six digits is cheap: after kMaxFailures wrong codes in a row every code is refused,
// right or wrong, for kLockSeconds. A right code resets the count.
class OneTimePasswordGate
{
public:
    static constexpr int kMaxFailures = 5;
    static constexpr qint64 kLockSeconds = 300;

    std::function<qint64()> clock; // Unix time in seconds

    OneTimePasswordGate();
    bool locked() const;
    qint64 secondsLocked() const;
    bool check(const QString &secret, const QString &entered);

private:
    int m_failures = 0;
    qint64 m_lockedUntil = 0;
};

// The support staff's functions behind the main window's two warning labels, each opened by a
// one-time password computed from the installation's secret. Neither the secret nor an entered
// code is ever shown or logged; a refused or cancelled code does nothing and says nothing.
class ServiceFunctions
{
public:
    explicit ServiceFunctions(TfmMain &main);

    // The password box (caption, then the text entered, none when cancelled); tests answer here.
    std::function<std::optional<QString>(const QString &caption)> passwordPrompt;
    OneTimePasswordGate gate;

    void lbPlsBackupDblClick(); // the direct database window in patch mode
    void lbWarningDblClick();   // the automation options back to a safe state

private:
    bool askOneTimePassword(const QString &caption);
    void resetAutomationOptions();

    TfmMain &m_main;
};
