/*
 * Decides from the arguments and the environment whether Qt should run without a display, and sets
 * the platform variable if so.
 */
#include "HeadlessStart.h"

#include <QByteArray>

namespace HeadlessStart {

bool needsOffscreen(const QStringList &arguments, const QProcessEnvironment &environment)
{
    // Without arguments value(0) is an empty string, so an ordinary start ends here.
    if (arguments.value(0) != QLatin1String("-Auto"))
        return false;
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return false;
    // A variable that is set but empty counts as unset.
    return environment.value(QStringLiteral("DISPLAY")).isEmpty()
        && environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

bool applyBeforeApplication(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!needsOffscreen(arguments, QProcessEnvironment::systemEnvironment()))
        return false;
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    return true;
}

} // namespace HeadlessStart
