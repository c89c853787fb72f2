#pragma once

#include <QString>

// Values of the installation that are neither settings of the user nor part of the code: the pass
// phrase of Kestrix's database-list passwords, the one-time-password secret of the hidden service
// functions, the addresses of the web pages. They live in an INI file beside the option file; an
// environment variable (KX_ + the key in upper case, e.g. KX_DCF_PASSPHRASE) takes precedence, so
// tests and service accounts need no file. Secrets read here are never logged nor shown.
// A value is read verbatim: whatever follows the first "=" of its line, without the blanks around
// it (a secret may hold any character, quotes, ";" and "\" included). A line that is neither
// "key=value", a [section], a comment (";" or "#" first) nor blank makes the file refused with a
// message naming its line, and so does a key given twice in [Installation].
class InstallConfig
{
public:
    static inline const QString DcfPassPhraseKey = QStringLiteral("DCFPassPhrase");
    static inline const QString OtpSecretKey = QStringLiteral("OTPSecret");
    static inline const QString UserGuideUrlKey = QStringLiteral("UserGuideUrl");
    static inline const QString ExampleTemplatesUrlKey = QStringLiteral("ExampleTemplatesUrl");

    explicit InstallConfig(const QString &settingsFile);

    // "Install.ini" in the option file's folder.
    static QString FileNameBeside(const QString &optionFile);

    QString SettingsFile() const { return m_settingsFile; }

    // A value of the [Installation] section, or of its environment variable; empty when unset.
    // Keys are matched without regard to case. Throws AppError for a file that cannot be read.
    QString Value(const QString &key) const;

    // May be empty: the database list can be shown without it; only its passwords need it.
    QString DcfPassPhrase() const { return Value(DcfPassPhraseKey); }
    // Throws AppError when the installation has no one-time-password secret.
    QString RequireOtpSecret() const;

    static QString EnvironmentName(const QString &key); // "DCFPassPhrase" -> "KX_DCF_PASSPHRASE"

private:
    QString m_settingsFile;
};
