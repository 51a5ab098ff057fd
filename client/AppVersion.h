#pragma once

#include <QString>

// The client's version, shown in the tray menu.
inline const QString APP_VERSION = QStringLiteral("2.1");
