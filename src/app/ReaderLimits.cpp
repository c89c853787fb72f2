/*
 * Reads two optional limits from the installation file and hands them to ExtractProcess in one
 * call, starting from the built-in values so that an unusable key changes nothing.
 */
#include "ReaderLimits.h"

#include "ExtractProcess.h"
#include "InstallConfig.h"

#include "AppError.h"

namespace ReaderLimits {

namespace {

bool wholeNumber(const InstallConfig &config, const QString &key, qint64 &value)
{
    QString text;
    try {
        text = config.Value(key);
    } catch (const AppError &) {
        // A damaged Install.ini is reported where its other values are needed; start-up goes on.
        return false;
    }
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    // Text such as "12.5" or "-1" ends here, and value keeps what it held.
    if (!ok || number < 0)
        return false;
    value = number;
    return true;
}

} // namespace

void apply(const QString &installFile)
{
    const InstallConfig config(installFile);
    ExtractProcess::Limits limits;
    qint64 value = 0;
    if (wholeNumber(config, QStringLiteral("ReaderMemoryMB"), value))
        limits.memoryBytes = value * 1024 * 1024;
    // More than a day is refused too, which keeps the product within an int: 86400 * 1000 =
    // 86,400,000.
    if (wholeNumber(config, QStringLiteral("ReaderTimeLimit"), value) && value > 0 && value <= 24 * 3600)
        limits.totalMs = int(value * 1000);
    ExtractProcess::setLimits(limits);
}

} // namespace ReaderLimits
