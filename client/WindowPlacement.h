#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// Keeps a restored window where the user can reach it. A monitor since unplugged or
// a lower resolution can leave a stored position where no screen shows the window.
namespace WindowPlacement {

inline constexpr QPoint defaultPosition{50, 50};

// `restored` unchanged when some available screen area shows enough of its top edge
// to grab it; otherwise the default position on the primary screen, with a size
// that fits that screen.
QRect reachable(const QRect &restored, const QList<QRect> &availableScreens,
                const QRect &primaryScreen);

} // namespace WindowPlacement
