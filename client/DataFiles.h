#pragma once

#include <QString>

// The client's data files, read relative to the working directory.
namespace DataFiles {

inline const QString font = QStringLiteral("lib/QtUlvoDecor/fonts/Manrope/Manrope-Medium.ttf");
inline const QString styleSheet = QStringLiteral("lib/QtUlvoDecor/qss/app.qss");
inline const QString windowIcon = QStringLiteral("ui/img/icon.ico");
inline const QString splashAnimation = QStringLiteral("ui/img/loading.gif");
inline const QString trayIcon = QStringLiteral("ui/img/sysTrayIcon.png");

} // namespace DataFiles
