#include "UserRegistry.h"

#include "AppError.h"

#include <QFile>
#include <QFileDevice>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// The values are kept in Qt's own INI text (the files stay what QSettings(organisation,
// application) reads), but written with a check it does not make: QSettings hands its text to a
// buffered QSaveFile whose commit can succeed after the buffer failed to reach a full disk,
// which leaves an empty file. Here the text is flushed and checked before the commit, so a
// failed write keeps the old file and is reported.
QSettings::SettingsMap readMap(const QString &path)
{
    const QSettings ini(path, QSettings::IniFormat);
    QSettings::SettingsMap map;
    for (const QString &key : ini.allKeys())
        map.insert(key, ini.value(key));
    return map;
}

bool readValues(QIODevice &device, QSettings::SettingsMap &map)
{
    QTemporaryDir dir;
    QFile copy(dir.filePath(QStringLiteral("values.conf")));
    const QByteArray text = device.readAll();
    if (!dir.isValid() || !copy.open(QIODevice::WriteOnly) || copy.write(text) != text.size() || !copy.flush())
        return false;
    copy.close();
    map = readMap(copy.fileName());
    return true;
}

bool writeValues(QIODevice &device, const QSettings::SettingsMap &map)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString path = dir.filePath(QStringLiteral("values.conf"));
    {
        QSettings ini(path, QSettings::IniFormat);
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            ini.setValue(it.key(), it.value());
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    // The temporary copy went through the same unchecked writer: it counts only when it reads back
    // as the values it was given.
    if (readMap(path) != map)
        return false;
    QFile text(path);
    if (!map.isEmpty() && !text.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = text.isOpen() ? text.readAll() : QByteArray();
    if (device.write(bytes) != bytes.size())
        return false;
    auto *file = qobject_cast<QFileDevice *>(&device);
    return !file || file->flush();
}

QSettings::Format checkedFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("conf"), readValues, writeValues);
    return format;
}

} // namespace

UserRegistry::UserRegistry(const QString &keyPath)
{
    QStringList parts = QString(keyPath).replace(QLatin1Char('\\'), QLatin1Char('/'))
                            .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (parts.isEmpty())
        throw AppError(QStringLiteral("Invalid registry key: %1").arg(keyPath));
    m_organisation = parts.takeFirst();
    m_application = parts.join(QLatin1Char('/'));
    m_settings = std::make_unique<QSettings>(checkedFormat(), QSettings::UserScope, m_organisation, m_application);
}

UserRegistry::~UserRegistry() = default;

QString UserRegistry::readString(const QString &name) const
{
    return m_settings->value(name).toString();
}

void UserRegistry::writeString(const QString &name, const QString &value)
{
    m_settings->setValue(name, value);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw AppError(QStringLiteral("Failed to set data for '%1'").arg(name));
}
