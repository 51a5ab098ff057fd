/*
 * Every question about the display is put to a command line tool and answered by parsing the text
 * it prints, so nothing is remembered between calls and a window may be gone by the next one. A
 * tool that fails mostly shows up as an empty list, 0 or false. The window tree (parent(),
 * topLevelAncestor()) and the override-redirect flag sort a process's windows into tray icon,
 * menus and managed windows. chooseLastTrayMenuEntry() combines these lookups with pointer and key
 * input.
 */
#include "XDisplay.h"

#include <QDeadlineTimer>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace XDisplay {

namespace {

// Blocks for up to 10 seconds and returns what was printed even when the program failed. Callers
// that must know about failure pass `ok`, which becomes true only on a normal exit with code 0.
QString run(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(10000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QList<Window> windowList(const QString &text)
{
    QList<Window> windows;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool ok = false;
        // Base 0 accepts both decimal and 0x notation. A line that is not a number is dropped.
        const Window window = line.trimmed().toULongLong(&ok, 0);
        if (ok)
            windows.append(window);
    }
    return windows;
}

QString hex(Window window)
{
    return QStringLiteral("0x") + QString::number(window, 16);
}

int xwininfoNumber(const QString &text, const QString &label)
{
    // The minus sign matters for windows that reach past the left or top edge: "Absolute
    // upper-left X:  -12" gives -12. A label that is not found gives 0.
    const QRegularExpression pattern(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)"));
    return pattern.match(text).captured(1).toInt();
}

} // namespace

QList<Window> windowsOfProcess(qint64 pid)
{
    return windowList(run(QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--pid"), QString::number(pid)}));
}

QStringList windowTypes(Window window)
{
    const QString text = run(QStringLiteral("xprop"),
                             {QStringLiteral("-id"), hex(window), QStringLiteral("_NET_WM_WINDOW_TYPE")});
    // The value follows the equals sign, as in "_NET_WM_WINDOW_TYPE(ATOM) = A, B", which gives A
    // and B. For a window without the property xprop prints no equals sign, and the list is empty.
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {};
    QStringList types = text.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &type : types)
        type = type.trimmed();
    return types;
}

QList<Window> windowsOfProcess(qint64 pid, const QString &type)
{
    QList<Window> windows;
    for (const Window window : windowsOfProcess(pid)) {
        if (windowTypes(window).contains(type))
            windows.append(window);
    }
    return windows;
}

bool isOverrideRedirect(Window window)
{
    const QString text = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), hex(window)});
    static const QRegularExpression state(QStringLiteral("Override Redirect State:\\s*(\\w+)"));
    // When the window is gone nothing matches, and the answer is false.
    return state.match(text).captured(1) == QStringLiteral("yes");
}

QRect geometry(Window window)
{
    const QString text = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), hex(window)});
    return QRect(xwininfoNumber(text, QStringLiteral("Absolute upper-left X")),
                 xwininfoNumber(text, QStringLiteral("Absolute upper-left Y")),
                 xwininfoNumber(text, QStringLiteral("Width")),
                 xwininfoNumber(text, QStringLiteral("Height")));
}

Window parent(Window window)
{
    const QString text = run(QStringLiteral("xwininfo"),
                             {QStringLiteral("-children"), QStringLiteral("-id"), hex(window)});
    static const QRegularExpression parentLine(QStringLiteral("Parent window id:\\s*(0x[0-9a-f]+)"));
    const QString parentId = parentLine.match(text).captured(1);
    // A failed lookup gives 0 just as the root window does, so callers cannot tell the two apart.
    if (parentId.isEmpty() || parentId == QStringLiteral("0x0"))
        return 0;
    return parentId.toULongLong(nullptr, 16);
}

Window topLevelAncestor(Window window)
{
    // Climbs until `up` is the root, with `window` one step behind. For 0x60 inside 0x50 inside
    // the root 0x1, `up` is first 0x50, which has a parent, so `window` becomes 0x50; then `up` is
    // 0x1, which has none, and 0x50 is returned. For the root itself the loop does not run and the
    // result is 0.
    for (Window up = parent(window); up != 0; up = parent(up)) {
        if (parent(up) == 0)
            return window;
        window = up;
    }
    return 0;
}

Window trayPanel()
{
    const QList<Window> panels = windowList(run(QStringLiteral("xdotool"),
                                                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--class"), QStringLiteral("^trayer$")}));
    // value(0) gives 0 for an empty list, where first() would need an element.
    return panels.value(0);
}

Window trayIconOf(qint64 pid)
{
    const Window panel = trayPanel();
    if (panel == 0)
        return 0;
    for (const Window window : windowsOfProcess(pid)) {
        // The icon is embedded in the panel, so its climb ends at the panel, while the process's
        // other top-level windows end at themselves.
        if (topLevelAncestor(window) == panel)
            return window;
    }
    return 0;
}

QList<Window> menusOf(qint64 pid)
{
    QList<Window> menus;
    for (const Window window : windowsOfProcess(pid)) {
        // A window that is its own top-level ancestor is a direct child of the root. This leaves
        // out the embedded tray icon, which may be override-redirect too.
        if (topLevelAncestor(window) == window && isOverrideRedirect(window)
            && !windowTypes(window).contains(QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLTIP")))
            menus.append(window);
    }
    return menus;
}

QList<Window> managedWindowsOf(qint64 pid)
{
    QList<Window> windows;
    for (const Window window : windowsOfProcess(pid)) {
        // A window that a window manager has put inside a frame has that frame as its ancestor,
        // and is not listed.
        if (topLevelAncestor(window) == window && !isOverrideRedirect(window))
            windows.append(window);
    }
    return windows;
}

bool movePointer(Window window, const QPoint &position)
{
    bool ok = false;
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
         QString::number(position.x()), QString::number(position.y())},
        &ok);
    return ok;
}

bool click(Window window, const QPoint &position, int button)
{
    bool ok = false;
    // Move and click go in one xdotool command, so the click follows the move directly.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
         QString::number(position.x()), QString::number(position.y()), QStringLiteral("click"),
         QString::number(button)},
        &ok);
    return ok;
}

bool pressKey(const QString &keysym)
{
    bool ok = false;
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), keysym}, &ok);
    return ok;
}

bool chooseLastTrayMenuEntry(qint64 pid, int timeoutMs)
{
    // Both waits share this one deadline: if the icon takes 15 of 20 seconds to appear, 5 are left
    // for the menu.
    const QDeadlineTimer deadline(timeoutMs);
    const auto waitFor = [&deadline](const auto &condition) {
        // The condition is tested before the deadline, so it gets at least one try even with a
        // timeout of 0.
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(50);
        }
        return true;
    };
    Window icon = 0;
    if (!waitFor([&] { return (icon = trayIconOf(pid)) != 0; }))
        return false;
    const QRect area = geometry(icon);
    // Aims at the middle of the icon: one of 24 by 24 pixels is clicked at (12, 12).
    if (!click(icon, QPoint(area.width() / 2, area.height() / 2), 3))
        return false;
    // Keys go to whatever has the keyboard, so none are sent before the menu is mapped.
    if (!waitFor([pid] { return !menusOf(pid).isEmpty(); }))
        return false;
    // Return is sent only if Up was. True means that both keys were sent, not that the entry has
    // taken effect.
    return pressKey(QStringLiteral("Up")) && pressKey(QStringLiteral("Return"));
}

} // namespace XDisplay
