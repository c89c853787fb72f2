#include "UserRegistry.h"

#include "AppError.h"

#include <QSettings>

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
    m_settings = std::make_unique<QSettings>(m_organisation, m_application);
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
