#pragma once

#include <QString>

#include <memory>

class QSettings;

// Per-user values kept under a registry-style key path ("Software\Maker\Product"). The first
// part below "Software" becomes the settings organisation, the rest the application, so the
// values live where QSettings keeps that organisation's settings for the current user.
class UserRegistry
{
public:
    explicit UserRegistry(const QString &keyPath);
    ~UserRegistry();

    // The value's text; the empty text when the value does not exist.
    QString readString(const QString &name) const;
    // Raises AppError when the settings store cannot be written.
    void writeString(const QString &name, const QString &value);

    QString organisation() const { return m_organisation; }
    QString application() const { return m_application; }

private:
    QString m_organisation;
    QString m_application;
    std::unique_ptr<QSettings> m_settings;
};
