/*
 * Runs the client as a child process in temporary folders, for tests to drive and observe. The
 * constructor prepares the environment, which loadServiceFrom() and environment() can change until
 * start() hands it to the process. Output gathers in m_output whenever outputLines() is called,
 * and waitForLine() searches all of it, so a line that came before the wait is found too.
 */
#include "ClientProcess.h"

#include "TestEnvironment.h"
#include "TestHttpServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

ClientProcess::ClientProcess(DataFiles dataFiles)
    : m_environment(QProcessEnvironment::systemEnvironment())
{
    // Inserted over the system's values, so the private home wins.
    for (const auto &[name, value] : TestEnvironment::homeVariables(m_home.path()))
        m_environment.insert(name, value);

    if (dataFiles == DataFiles::Present) {
        const QString source = QStringLiteral(ULVOCHAT_SOURCE_DIR);
        QFile::link(source + QStringLiteral("/ui"), m_workdir.filePath(QStringLiteral("ui")));
        QFile::link(source + QStringLiteral("/lib"), m_workdir.filePath(QStringLiteral("lib")));
    }
}

ClientProcess::~ClientProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Waiting here lets the client end before the temporary folders, destroyed after this
        // body, are removed.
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
    return TestEnvironment::settingsFileUnder(m_home.path());
}

QString ClientProcess::executablePath()
{
    return QStringLiteral(ULVOCHAT_EXECUTABLE);
}

QString ClientProcess::copyExecutableInto(const QString &directory)
{
    const QString copy = directory + QStringLiteral("/UlvoChat");
    // QFile::copy() does not overwrite, so a copy already in the directory also gives the empty
    // result.
    if (!QDir().mkpath(directory) || !QFile::copy(executablePath(), copy))
        return {};
    return copy;
}

void ClientProcess::start(const QStringList &arguments, const QString &executable)
{
    // Lines left from an earlier run would satisfy waitForLine() at once.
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
    // "a\nb" splits into "a" and "b", and the unfinished "b" is dropped; "a\n" splits into "a" and
    // an empty piece, which is dropped instead.
    lines.removeLast(); // what follows the last line end is not a whole line yet
    return lines;
}

bool ClientProcess::waitForLine(const QString &line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!outputLines().contains(line)) {
        // Looks once more, since the last output may have arrived after the loop's own check.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return outputLines().contains(line);
        // Short waits of at most 100 ms let the loop notice the deadline and the end of the
        // process.
        m_process.waitForReadyRead(int(qMin<qint64>(100, deadline.remainingTime())));
    }
    return true;
}

bool ClientProcess::waitForExit(int timeoutMs)
{
    // waitForFinished() returns false for a process that has already ended, hence the state is
    // tested first.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

QByteArray ClientProcess::standardError()
{
    return m_process.readAllStandardError();
}
