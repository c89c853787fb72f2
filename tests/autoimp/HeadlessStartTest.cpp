/*
 * Checks when a start must do without a screen: "-Auto" has to be the first argument, spelled
 * exactly so, and the environment must name neither a display nor a Qt platform.
 */
#include "HeadlessStart.h"

#include <gtest/gtest.h>

TEST(HeadlessStartTest, OnlyAnUnattendedStartWithoutAnyDisplayGoesOffscreen)
{
    struct Case { const char *name; QStringList arguments; QStringList set; bool offscreen; };
    const Case cases[] = {
        {"-Auto without display", {QStringLiteral("-Auto")}, {}, true},
        {"-Auto with X display", {QStringLiteral("-Auto")}, {QStringLiteral("DISPLAY=:0")}, false},
        {"-Auto with Wayland", {QStringLiteral("-Auto")}, {QStringLiteral("WAYLAND_DISPLAY=wayland-0")}, false},
        {"-Auto with a chosen platform", {QStringLiteral("-Auto")}, {QStringLiteral("QT_QPA_PLATFORM=xcb")}, false},
        {"interactive without display", {}, {}, false},
        {"-auto is not -Auto", {QStringLiteral("-auto")}, {}, false},
        {"-Auto not first", {QStringLiteral("x"), QStringLiteral("-Auto")}, {}, false},
        {"empty display counts as none", {QStringLiteral("-Auto")}, {QStringLiteral("DISPLAY=")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts empty instead of copying the process environment, so a display on the machine
        // running the test cannot change a result.
        QProcessEnvironment environment;
        // "DISPLAY=" inserts the key with an empty value, which differs from leaving it out.
        for (const QString &pair : c.set)
            environment.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        EXPECT_EQ(HeadlessStart::needsOffscreen(c.arguments, environment), c.offscreen);
    }
}
