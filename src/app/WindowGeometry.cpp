/*
 * Works out window rectangles by pure arithmetic, without touching a window. preset and tile both
 * choose a length first and then let fit slide the start back until the span ends inside the area.
 */
#include "WindowGeometry.h"

#include <algorithm>

namespace WindowGeometry {

namespace {

// The start of a span of length inside [low, low + room), as near to wanted as it fits.
int fit(int wanted, int length, int low, int room)
{
    // The lower bound is applied last, so a span longer than the room starts at low and sticks out
    // at the far end.
    return std::max(low, std::min(wanted, low + room - length));
}

} // namespace

QRect preset(const QSize &requested, const QRect &screen, const QRect &workArea, const QSize &frame)
{
    const int width = std::min(requested.width() - (screen.width() - workArea.width()), workArea.width() - frame.width());
    const int height = std::min(requested.height() - (screen.height() - workArea.height()), workArea.height() - frame.height());
    // On a 1024 wide screen this gives 412; a 1024 wide window without a frame is then moved back
    // by fit to 0.
    const int left = workArea.left() + screen.width() / 2 - 100;
    const int outerWidth = width + frame.width();
    const int outerHeight = height + frame.height();
    return QRect(fit(left, outerWidth, workArea.left(), workArea.width()), fit(workArea.top(), outerHeight, workArea.top(), workArea.height()),
                 width, height);
}

QList<QRect> tile(const QRect &area, const QList<QSize> &minimums, Qt::Orientation orientation)
{
    QList<QRect> places;
    const int n = static_cast<int>(minimums.size());
    if (n == 0)
        return places;
    const bool columns = orientation == Qt::Vertical;
    const int along = columns ? area.width() : area.height();
    const int across = columns ? area.height() : area.width();
    const int share = along / n;
    for (int i = 0; i < n; ++i) {
        const QSize minimum = minimums.at(i);
        // With a width of 900 and three windows at least 400 wide, the share is 300, the length
        // 400, and the starts are 0, 300 and 500.
        const int length = std::max(share, columns ? minimum.width() : minimum.height());
        const int breadth = std::max(across, columns ? minimum.height() : minimum.width());
        const int start = fit((columns ? area.left() : area.top()) + i * share, length, columns ? area.left() : area.top(), along);
        places << (columns ? QRect(start, area.top(), length, breadth) : QRect(area.left(), start, breadth, length));
    }
    return places;
}

} // namespace WindowGeometry
