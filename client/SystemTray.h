#pragma once

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

class MainWindow;

// The tray icon with its menu: two greyed information items, "Open UlvoChat" and
// "Quit". Opening the menu or any other activation of the icon brings up the window.
class SystemTray
{
public:
    explicit SystemTray(MainWindow *web);

    void showStartupBalloon();

    QSystemTrayIcon &trayIcon() { return tray; }
    QMenu &trayMenu() { return menu; }

private:
    void showAppKeepingMenu(MainWindow *web);

    // Made in this order; none owns another.
    QIcon icon;
    QSystemTrayIcon tray;
    QMenu menu;
    QAction AppNameItem;
    QAction AppVerItem;
    QAction option1;
    QAction quit;
};
