#pragma once

#include <QProcessEnvironment>
#include <QStringList>

// A scheduled run (cron, a systemd timer) has no display to open. Before the application object
// is made, the program asks whether it must run on Qt's offscreen platform instead of failing to
// start: only an unattended start ("-Auto" first) with neither DISPLAY nor WAYLAND_DISPLAY set,
// and only when no platform was chosen explicitly (QT_QPA_PLATFORM).
namespace HeadlessStart {

// arguments: the command-line arguments after the program name.
bool needsOffscreen(const QStringList &arguments, const QProcessEnvironment &environment);

// The same for main()'s own arguments and the process's environment; when it holds, sets
// QT_QPA_PLATFORM=offscreen for the application about to be made. Returns whether it did.
bool applyBeforeApplication(int argc, char **argv);

} // namespace HeadlessStart
