/*
 * Looks up installation settings by key, first in the environment and then in the [Installation]
 * section of a settings file. Value builds the variable name with EnvironmentName and parses the
 * file only when the environment gives nothing. Nothing is cached, so each lookup that reaches the
 * file reads it afresh and can throw AppError for a malformed line, even one unrelated to the key
 * asked for.
 */
#include "InstallConfig.h"

#include "AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace {

const QString kSection = QStringLiteral("installation");

AppError unreadable(const QString &file, int line, const QString &why)
{
    // The line itself is never quoted: it may hold a secret.
    return AppError(QStringLiteral("The installation settings %1 cannot be read: line %2 %3.")
                        .arg(QDir::toNativeSeparators(file))
                        .arg(line)
                        .arg(why));
}

// The keys (lower case) and values of the [Installation] section, each value exactly as written
// after its "=". A general INI reader is no use here: it takes ";" for a comment, "\" for an
// escape and "@Variant(" for a type, and so alters a secret.
QHash<QString, QString> readInstallationSection(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("The installation settings %1 cannot be read: %2")
                           .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    QString text = QString::fromUtf8(file.readAll());
    // A leading byte order mark would otherwise stick to the first line, and a "[" there would not
    // be recognised as a section header.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QHash<QString, QString> values;
    bool inSection = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return that a CRLF file leaves at the end after the
        // split at the line feed.
        const QString line = lines.at(i).trimmed();
        const int number = i + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                throw unreadable(fileName, number, QStringLiteral("opens a [section] without closing it"));
            // Each header switches collecting on or off, so a section that appears twice adds to
            // the same map.
            inSection = line.mid(1, line.size() - 2).trimmed().toLower() == kSection;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            throw unreadable(fileName, number, QStringLiteral("is not \"key=value\", a [section] or a comment"));
        const QString key = line.left(equals).trimmed();
        if (key.isEmpty())
            throw unreadable(fileName, number, QStringLiteral("has a value without a key"));
        // Checked only after the syntax tests above, so a malformed line in another section is an
        // error too, while its well-formed keys are ignored.
        if (!inSection)
            continue;
        // Keys differing only in case count as the same key; a repeat is an error rather than one
        // value silently winning.
        if (values.contains(key.toLower()))
            throw unreadable(fileName, number, QStringLiteral("gives %1 a second time").arg(key));
        // Only the first "=" splits the line, so "Key = a=b;c" gives "a=b;c", without the blanks
        // around it.
        values.insert(key.toLower(), line.mid(equals + 1).trimmed());
    }
    return values;
}

} // namespace

InstallConfig::InstallConfig(const QString &settingsFile)
    : m_settingsFile(settingsFile)
{
}

QString InstallConfig::FileNameBeside(const QString &optionFile)
{
    return QFileInfo(optionFile).absoluteDir().filePath(QStringLiteral("Install.ini"));
}

QString InstallConfig::EnvironmentName(const QString &key)
{
    if (key == DcfPassPhraseKey)
        return QStringLiteral("KX_DCF_PASSPHRASE");
    if (key == OtpSecretKey)
        return QStringLiteral("KX_OTP_SECRET");
    QString name = QStringLiteral("KX_");
    for (int i = 0; i < key.size(); ++i) {
        // An underscore goes only where a capital follows a small letter: "ServerPort" gives
        // KX_SERVER_PORT, but "DBName" gives KX_DBNAME.
        if (i > 0 && key.at(i).isUpper() && key.at(i - 1).isLower())
            name += QLatin1Char('_');
        name += key.at(i).toUpper();
    }
    return name;
}

QString InstallConfig::Value(const QString &key) const
{
    const QString fromEnvironment = qEnvironmentVariable(EnvironmentName(key).toLocal8Bit().constData());
    // A variable that is set but empty counts as not set and lets the file answer.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // A missing file just yields an empty value, whereas one that exists but cannot be opened
    // throws from the reader.
    if (m_settingsFile.isEmpty() || !QFileInfo::exists(m_settingsFile))
        return {};
    return readInstallationSection(m_settingsFile).value(key.toLower());
}

QString InstallConfig::RequireOtpSecret() const
{
    const QString secret = Value(OtpSecretKey);
    // An absent key and a blank value look alike here; both are refused, so a returned secret has
    // at least one character.
    if (secret.isEmpty())
        throw AppError(QStringLiteral("The one-time password is not set up for this installation "
                                      "(%1 in %2). Please ask the administrator to set it up.")
                           .arg(OtpSecretKey, QDir::toNativeSeparators(m_settingsFile)));
    return secret;
}
