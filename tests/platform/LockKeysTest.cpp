/*
 * Builds temporary folders that mimic a tree of LED directories, one subfolder per LED with a
 * brightness file inside, and checks which lock states LockKeys::read() reports for them. Table
 * rows get a fresh folder each, so LEDs from one case cannot leak into the next.
 */
#include "LockKeys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void led(const QTemporaryDir &dir, const QString &name, const char *brightness)
{
    QDir(dir.path()).mkpath(name);
    // The file closes when it goes out of scope, so the text is flushed before read() looks at it.
    QFile file(dir.filePath(name + QStringLiteral("/brightness")));
    file.open(QIODevice::WriteOnly);
    file.write(brightness);
}

} // namespace

TEST(LockKeys, ReadsTheKeyboardLeds)
{
    const struct {
        const char *label;
        QList<QPair<QString, const char *>> leds;
        bool caps;
        bool num;
    } cases[] = {
        {"no leds", {}, false, false},
        {"caps on", {{QStringLiteral("input3::capslock"), "1\n"}, {QStringLiteral("input3::numlock"), "0\n"}}, true, false},
        {"num on", {{QStringLiteral("input3::capslock"), "0\n"}, {QStringLiteral("input3::numlock"), "1\n"}}, false, true},
        {"any keyboard counts",
         {{QStringLiteral("input3::capslock"), "0\n"}, {QStringLiteral("input9::capslock"), "1\n"}}, true, false},
        {"other leds ignored", {{QStringLiteral("input3::scrolllock"), "1\n"}, {QStringLiteral("phy0-led"), "1\n"}}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        for (const auto &[name, value] : c.leds)
            led(dir, name, value);
        const LockKeys keys = LockKeys::read(dir.path());
        EXPECT_EQ(keys.capsLock, c.caps);
        EXPECT_EQ(keys.numLock, c.num);
    }
    // A folder that does not exist reads as both locks off, not as an error.
    const LockKeys none = LockKeys::read(QStringLiteral("/no/such/folder"));
    EXPECT_FALSE(none.capsLock || none.numLock);
}
