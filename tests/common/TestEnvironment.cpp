/*
 * Points the home and XDG variables of this process at a temporary directory, so that they, the
 * settings path and the runtime folder all derive from one home path.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

TestEnvironment::TestEnvironment()
{
    for (const auto &[name, value] : homeVariables(m_home.path()))
        qputenv(name.toLatin1().constData(), value.toLocal8Bit());
    // Relative paths resolve against the source tree from here on, wherever the test was started.
    QDir::setCurrent(QStringLiteral(ULVOCHAT_SOURCE_DIR));
}

QString TestEnvironment::settingsFile() const
{
    return settingsFileUnder(m_home.path());
}

QList<QPair<QString, QString>> TestEnvironment::homeVariables(const QString &home)
{
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    // The XDG rules ask for a runtime directory that its owner alone can enter, which mkpath()
    // does not ensure by itself.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return {
        {QStringLiteral("HOME"), home},
        {QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config")},
        {QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share")},
        {QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache")},
        {QStringLiteral("XDG_RUNTIME_DIR"), runtime},
    };
}

QString TestEnvironment::settingsFileUnder(const QString &home)
{
    return home + QStringLiteral("/.config/UlvoSoft/UlvoChat.conf");
}
