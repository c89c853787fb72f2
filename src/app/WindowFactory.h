#pragma once

#include "WindowMenuItems.h"

#include <optional>

class ImportHost;
class QWidget;

// The one place that knows which class each kind of import window is; the menus and the
// unattended run both create their windows here, after storing the hand-over fields.
namespace WindowFactory {
QWidget *create(WindowMenuItem::Window window, ImportHost &host);
// The window an auto post list entry of this window type runs; none for a type no window takes.
std::optional<WindowMenuItem::Window> forAutoPostType(int ftype);
}
