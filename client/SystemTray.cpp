/*
 * Builds the tray icon and its menu, and wires them to the window and the quit sequence. The
 * "Open" item calls MainWindow::showApp() directly, while an activation of the icon goes through
 * showAppKeepingMenu(), which puts back a menu that showing the window has closed. The menu and
 * the tray refer to members of this object by address, so it has to live as long as the tray is in
 * use.
 */
#include "SystemTray.h"

#include "AppVersion.h"
#include "DataFiles.h"
#include "MainWindow.h"
#include "QuitApp.h"

#include <QSS.h>

SystemTray::SystemTray(MainWindow *web)
    : icon(DataFiles::trayIcon)
    , AppNameItem(QStringLiteral("UlvoChat Desktop Client"))
    , AppVerItem(QStringLiteral("Version ") + APP_VERSION)
    , option1(QStringLiteral("Open UlvoChat"))
    , quit(QStringLiteral("Quit"))
{
    tray.setToolTip(QStringLiteral("UlvoChat"));
    tray.setIcon(icon);
    tray.setVisible(true);
    web->setTrayIcon(&tray);

    QSS::load_stylesheet(&menu, DataFiles::styleSheet);

    AppNameItem.setEnabled(false);
    AppVerItem.setEnabled(false);
    menu.addAction(&AppNameItem);
    menu.addAction(&AppVerItem);
    menu.addSeparator();

    QObject::connect(&option1, &QAction::triggered, web, &MainWindow::showApp);
    // The lambda uses both objects; the connection ends with the tray, which is a member here, or
    // with the window, its context object.
    QObject::connect(&tray, &QSystemTrayIcon::activated, web, [this, web] { showAppKeepingMenu(web); });
    menu.addAction(&option1);

    QObject::connect(&quit, &QAction::triggered, &quit, [](bool) { quitapp(); });
    menu.addSeparator();
    menu.addAction(&quit);

    // The tray does not take ownership of the menu.
    tray.setContextMenu(&menu);
}

// The icon opens its menu before it reports the activation, and showing a hidden window
// closes any open popup: a right click that brings the window up would lose the menu.
void SystemTray::showAppKeepingMenu(MainWindow *web)
{
    // Both values are read before showApp(), which may close the menu.
    const bool menuWasOpen = menu.isVisible();
    const QPoint menuPosition = menu.pos();
    web->showApp();
    if (menuWasOpen && !menu.isVisible())
        menu.popup(menuPosition);
}

void SystemTray::showStartupBalloon()
{
    tray.showMessage(QStringLiteral("Switch to UlvoOS"),
                     QStringLiteral("Switch to UlvoOS to get more of UlvoChat's features. UlvoOS - a "
                                    "universal operating system. Faster, better, secure than Windows. "
                                    "Click for more details."),
                     QIcon(), 5000);
}
