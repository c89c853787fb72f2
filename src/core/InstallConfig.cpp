#include "InstallConfig.h"

#include "AppError.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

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
        if (i > 0 && key.at(i).isUpper() && key.at(i - 1).isLower())
            name += QLatin1Char('_');
        name += key.at(i).toUpper();
    }
    return name;
}

QString InstallConfig::Value(const QString &key) const
{
    const QString fromEnvironment = qEnvironmentVariable(EnvironmentName(key).toLocal8Bit().constData());
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (m_settingsFile.isEmpty() || !QFileInfo::exists(m_settingsFile))
        return {};
    const QSettings settings(m_settingsFile, QSettings::IniFormat);
    const QVariant value = settings.value(QStringLiteral("Installation/") + key);
    // The INI reader splits an unquoted value at its commas; a secret may well contain one.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

QString InstallConfig::RequireOtpSecret() const
{
    const QString secret = Value(OtpSecretKey);
    if (secret.isEmpty())
        throw AppError(QStringLiteral("The one-time password is not set up for this installation "
                                      "(%1 in %2). Please ask the administrator to set it up.")
                           .arg(OtpSecretKey, QDir::toNativeSeparators(m_settingsFile)));
    return secret;
}
