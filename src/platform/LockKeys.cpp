/*
 * Finds lock LEDs by the ending of their folder names and reads each one's brightness.
 */
#include "LockKeys.h"

#include <QDir>
#include <QFile>

namespace {

bool ledOn(const QString &ledFolder)
{
    QFile brightness(ledFolder + QStringLiteral("/brightness"));
    if (!brightness.open(QIODevice::ReadOnly))
        return false;
    // Text that is not a number gives 0 and so counts as off.
    return brightness.readAll().trimmed().toInt() > 0;
}

} // namespace

LockKeys LockKeys::read(const QString &ledsFolder)
{
    LockKeys keys;
    const QDir leds(ledsFolder);
    const QStringList entries = leds.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &entry : entries) {
        // With several keyboards one lit LED is enough.
        if (entry.endsWith(QLatin1String("::capslock")))
            keys.capsLock = keys.capsLock || ledOn(leds.filePath(entry));
        else if (entry.endsWith(QLatin1String("::numlock")))
            keys.numLock = keys.numLock || ledOn(leds.filePath(entry));
    }
    return keys;
}
