#include "ClientProcess.h"

#include "TestHttpServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

ClientProcess::ClientProcess(DataFiles dataFiles)
    : m_environment(QProcessEnvironment::systemEnvironment())
{
    const QString home = m_home.path();
    m_environment.insert(QStringLiteral("HOME"), home);
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    const QString runtime = home + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    if (dataFiles == DataFiles::Present) {
        const QString source = QStringLiteral(ULVOCHAT_SOURCE_DIR);
        QFile::link(source + QStringLiteral("/ui"), m_workdir.filePath(QStringLiteral("ui")));
        QFile::link(source + QStringLiteral("/lib"), m_workdir.filePath(QStringLiteral("lib")));
    }
}

ClientProcess::~ClientProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

void ClientProcess::loadServiceFrom(const TestHttpServer &server)
{
    m_environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QString::fromLatin1(server.chromiumFlags()));
}

QString ClientProcess::settingsFile() const
{
    return m_home.path() + QStringLiteral("/.config/UlvoSoft/UlvoChat.conf");
}

QString ClientProcess::executablePath()
{
    return QStringLiteral(ULVOCHAT_EXECUTABLE);
}

QString ClientProcess::copyExecutableInto(const QString &directory)
{
    const QString copy = directory + QStringLiteral("/UlvoChat");
    if (!QDir().mkpath(directory) || !QFile::copy(executablePath(), copy))
        return {};
    return copy;
}

void ClientProcess::start(const QStringList &arguments, const QString &executable)
{
    m_output.clear();
    m_process.setProcessEnvironment(m_environment);
    m_process.setWorkingDirectory(m_workdir.path());
    m_process.start(executable.isEmpty() ? executablePath() : executable, arguments);
    m_process.waitForStarted(10000);
}

QStringList ClientProcess::outputLines()
{
    m_output += m_process.readAllStandardOutput();
    QStringList lines = QString::fromUtf8(m_output).split(QLatin1Char('\n'));
    lines.removeLast(); // what follows the last line end is not a whole line yet
    return lines;
}

bool ClientProcess::waitForLine(const QString &line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!outputLines().contains(line)) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return outputLines().contains(line);
        m_process.waitForReadyRead(int(qMin<qint64>(100, deadline.remainingTime())));
    }
    return true;
}

bool ClientProcess::waitForExit(int timeoutMs)
{
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

QByteArray ClientProcess::standardError()
{
    return m_process.readAllStandardError();
}
