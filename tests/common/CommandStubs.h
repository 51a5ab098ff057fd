#pragma once

#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

// Stand-ins for outside commands (killall, pkill, python3): a folder of links to
// tests/fixtures/recording-stub.sh, to put first on PATH. Each call is logged with its
// arguments when it starts and again when it has finished.
class CommandStubs
{
public:
    explicit CommandStubs(const QStringList &names);

    QString directory() const { return m_dir.path(); }
    QString logFile() const { return m_dir.filePath(QStringLiteral("calls.log")); }

    // The stubs first on PATH, logging to logFile().
    void install(QProcessEnvironment &environment) const;
    // The same for this process and the children it starts from now on.
    void installInThisProcess() const;

    // The log's lines so far: "start <name> [arg]...", "done <name>".
    QStringList calls() const;

private:
    QTemporaryDir m_dir;
};
