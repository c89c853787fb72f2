#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// Where the main window's size presets and the tiling commands put windows. Both keep every
// window inside the area it belongs to (the screen's work area, the MDI client area) and never
// make a window smaller than its minimum: a window that cannot fit beside the others overlaps
// them rather than leave the area or lose its controls.
namespace WindowGeometry {

// The preset's rule: left at the work area's left + half the screen's width − 100, top at the
// work area's top, the requested size less what the work area leaves off the screen; then
// moved left (and up), and shrunk only as far as the work area makes necessary. frame is the
// extra width and height of the window's frame around its client area.
QRect preset(const QSize &requested, const QRect &screen, const QRect &workArea, const QSize &frame = QSize(0, 0));

// Side by side (Qt::Vertical: columns) or one above the other (Qt::Horizontal: rows), one slot
// per window in order; each at least its minimum and inside area as far as the area allows.
QList<QRect> tile(const QRect &area, const QList<QSize> &minimums, Qt::Orientation orientation);

} // namespace WindowGeometry
