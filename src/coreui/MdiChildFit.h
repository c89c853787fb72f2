#pragma once

#include <QRect>
#include <QSize>

class QMdiSubWindow;

// Where an MDI child window opens and how it stays usable: at a size that shows its controls,
// and, when the user maximises it, filling the client area as a normal child that follows the
// client area's size (a maximised child would take over the main window's caption and menu bar,
// and the next child opened would restore it).
namespace MdiChildFit {

// Below this no child opens: the size at which an import window shows all its step controls.
inline constexpr QSize kSmallestOpening {800, 480};

// The outer size of a child that needs content (the window without its frame) inside area:
// content, at least kSmallestOpening, with the frame added, then clamped to area. A side that
// does not fit scrolls, and the scroll bar along it (scrollBar thick) is given room across the
// other side, so that the content still fits there.
QSize openingSize(const QSize &content, const QSize &frame, const QSize &area, int scrollBar);

// The top-left corner that keeps a window of the given size inside area, as near to wanted as
// it fits.
QPoint placeInside(const QPoint &wanted, const QSize &size, const QRect &area);

// Makes the maximise command of frame fill its MDI area's client rectangle instead, and keeps it
// filling it while the area changes size, until the user moves or resizes it. Once per frame.
void keepMaximisedInClientArea(QMdiSubWindow *frame);

// Whether frame currently fills its client area in place of being maximised.
bool fillsClientArea(const QMdiSubWindow *frame);

} // namespace MdiChildFit
