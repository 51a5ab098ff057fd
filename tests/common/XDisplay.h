#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// The test's X display seen from outside, through xdotool, xwininfo and xprop: which
// windows a process has mapped, what they are, where they sit, and the pointer and
// keyboard as a user works them.
namespace XDisplay {

using Window = quint64;

// Viewable windows that carry the process's id (_NET_WM_PID), embedded ones included.
QList<Window> windowsOfProcess(qint64 pid);
// The window types (_NET_WM_WINDOW_TYPE) of a window, e.g. "_NET_WM_WINDOW_TYPE_NORMAL".
QStringList windowTypes(Window window);
// Those of `pid`'s windows that have the given type.
QList<Window> windowsOfProcess(qint64 pid, const QString &type);
// Popups (menus, tooltips, balloons) and embedded windows bypass the window manager.
bool isOverrideRedirect(Window window);
QRect geometry(Window window); // on the root window
Window parent(Window window); // 0 for the root window
Window topLevelAncestor(Window window); // the root's child that holds `window`

// The tray host's panel (trayer), 0 when there is none.
Window trayPanel();
// `pid`'s tray icon: its window inside the tray host's panel, 0 when there is none.
Window trayIconOf(qint64 pid);
// `pid`'s open menus: its top-level popups that are no tooltips (Qt types them normal).
QList<Window> menusOf(qint64 pid);
// `pid`'s top-level windows that are no popups: main windows, dialogs, splash screens.
QList<Window> managedWindowsOf(qint64 pid);

// Moves the pointer to `position` inside `window`.
bool movePointer(Window window, const QPoint &position);
// Moves the pointer to `position` inside `window` and clicks `button` (1 left, 3 right).
bool click(Window window, const QPoint &position, int button);
// Presses and releases one key, by its keysym name ("Up", "Return").
bool pressKey(const QString &keysym);

// As a user quits from the tray: right-clicks `pid`'s tray icon, waits for its menu to
// be mapped, then presses Up (with no entry current, the menu goes to its last one) and
// Return. Events are processed while it waits. False when a step fails in `timeoutMs`.
bool chooseLastTrayMenuEntry(qint64 pid, int timeoutMs = 20000);

} // namespace XDisplay
