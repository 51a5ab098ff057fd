#include "WindowPlacement.h"

#include <QtGlobal>

namespace WindowPlacement {

namespace {
// The strip along the top of the frame where a title bar sits, and how much of it
// must be on a screen for the user to take hold of the window.
constexpr int grabStripHeight = 32;
constexpr int minimumGrabWidth = 100;
constexpr int minimumGrabHeight = 16;

bool canBeGrabbed(const QRect &frame, const QRect &screen)
{
    const QRect strip(frame.topLeft(), QSize(frame.width(), qMin(frame.height(), grabStripHeight)));
    const QRect visible = strip.intersected(screen);
    return visible.width() >= qMin(minimumGrabWidth, strip.width())
        && visible.height() >= qMin(minimumGrabHeight, strip.height());
}
} // namespace

QRect reachable(const QRect &restored, const QList<QRect> &availableScreens,
                const QRect &primaryScreen)
{
    for (const QRect &screen : availableScreens) {
        if (canBeGrabbed(restored, screen))
            return restored;
    }
    if (primaryScreen.isEmpty())
        return restored;
    const QPoint position = primaryScreen.topLeft() + defaultPosition;
    const QSize room(primaryScreen.right() - position.x() + 1, primaryScreen.bottom() - position.y() + 1);
    return QRect(position, restored.size().boundedTo(room));
}

} // namespace WindowPlacement
