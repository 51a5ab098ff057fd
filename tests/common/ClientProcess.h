#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// The built client run as a process, as a user starts it: from a working directory
// of its own (with the client's ui/ and lib/ unless told otherwise) and with a
// private HOME. Standard output is read line by line.
class TestHttpServer;

class ClientProcess
{
public:
    enum class DataFiles { Present, Absent };

    explicit ClientProcess(DataFiles dataFiles = DataFiles::Present);
    ~ClientProcess();

    QString home() const { return m_home.path(); }
    QString workingDirectory() const { return m_workdir.path(); }
    QString settingsFile() const;
    QProcessEnvironment &environment() { return m_environment; }
    // The client's engine reaches the chat service's test address through `server`.
    void loadServiceFrom(const TestHttpServer &server);

    // Starts `executable` (the built client unless given) with `arguments`; a second start
    // runs it again in the same HOME, with its output read afresh.
    void start(const QStringList &arguments = {}, const QString &executable = {});
    QProcess &process() { return m_process; }

    // The lines written to standard output so far.
    QStringList outputLines();
    // Waits up to `timeoutMs` for a line equal to `line`.
    bool waitForLine(const QString &line, int timeoutMs = 30000);
    // Waits for the process to end; true when it did within the time.
    bool waitForExit(int timeoutMs = 30000);
    QByteArray standardError();

    static QString executablePath();
    // Copies the built client into `directory` (made if missing) and returns the copy's
    // path, or an empty text on failure: a program whose data directory a test may fill.
    static QString copyExecutableInto(const QString &directory);

private:
    QTemporaryDir m_home;
    QTemporaryDir m_workdir;
    QProcessEnvironment m_environment;
    QProcess m_process;
    QByteArray m_output;
};
