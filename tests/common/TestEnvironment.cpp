#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

TestEnvironment::TestEnvironment()
{
    const QString home = m_home.path();
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    QDir::setCurrent(QStringLiteral(ULVOCHAT_SOURCE_DIR));
}

QString TestEnvironment::settingsFile() const
{
    return m_home.path() + QStringLiteral("/.config/UlvoSoft/UlvoChat.conf");
}
