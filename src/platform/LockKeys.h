#pragma once

#include <QString>

// Whether Caps Lock and Num Lock are on, read from the keyboard LEDs the kernel lists
// (/sys/class/leds/<device>::capslock and ::numlock). Without such LEDs (no keyboard, a
// container, a remote session) both read as off.
struct LockKeys
{
    bool capsLock = false;
    bool numLock = false;

    static LockKeys read(const QString &ledsFolder = QStringLiteral("/sys/class/leds"));
};
