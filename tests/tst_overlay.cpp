// The overlay companion beside the built client: when python3 is started and with what,
// what the client writes about it, and that "Quit" stops it for real.
#include <ClientProcess.h>
#include <CommandStubs.h>
#include <TestHttpServer.h>
#include <XDisplay.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

const QString companionFixtures = QStringLiteral(ULVOCHAT_SOURCE_DIR "/tests/fixtures/overlay-companion");

// Running, as opposed to gone or a zombie that nobody has reaped yet.
bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const QByteArray state = text.mid(text.lastIndexOf(')') + 2, 1);
    return state != "Z" && state != "X";
}

// Ends a companion process that a failed test left behind, if it is still ours.
void killLeftover(qint64 pid, const QString &dataDir)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (isAlive(pid) && cmdline.open(QIODevice::ReadOnly)
        && QString::fromLocal8Bit(cmdline.readAll()).contains(dataDir))
        ::kill(pid_t(pid), SIGKILL);
}

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool isProgressLine(const QString &line)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    return digits.match(line).hasMatch();
}

} // namespace

class TestOverlay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void companionStart_data();
    void companionStart();
    void companionRunsUntilQuit();

private:
    // A data directory `name` under `parent` that holds a copy of the client.
    QString makeProgramDir(const QTemporaryDir &parent, const QString &name, QString *executable);
    void startClient(ClientProcess &client, const QString &executable);

    TestHttpServer m_server;
};

void TestOverlay::initTestCase()
{
    QVERIFY(XDisplay::trayPanel() != 0);
    QVERIFY(m_server.start());
    m_server.route(QStringLiteral("/"), QByteArrayLiteral("<!doctype html><title>chat</title><p>chat"));
}

QString TestOverlay::makeProgramDir(const QTemporaryDir &parent, const QString &name, QString *executable)
{
    const QString dir = parent.filePath(name);
    *executable = ClientProcess::copyExecutableInto(dir);
    return QFileInfo(dir).canonicalFilePath();
}

void TestOverlay::startClient(ClientProcess &client, const QString &executable)
{
    client.loadServiceFrom(m_server);
    client.start({}, executable);
    QVERIFY(client.process().state() == QProcess::Running);
}

void TestOverlay::companionStart_data()
{
    QTest::addColumn<QString>("folder"); // the data directory's name
    QTest::addColumn<QString>("overlay"); // what stands at overlay.py: "", "file", "directory"
    QTest::addColumn<bool>("started");

    QTest::newRow("no overlay.py") << QStringLiteral("program") << QString() << false;
    QTest::newRow("overlay.py without overlaycheck.py") << QStringLiteral("program") << QStringLiteral("file") << true;
    QTest::newRow("overlay.py is a directory") << QStringLiteral("program") << QStringLiteral("directory") << true;
    QTest::newRow("data directory with blanks, no overlay.py") << QStringLiteral("dir with blanks") << QString() << false;
    QTest::newRow("data directory with blanks") << QStringLiteral("dir with blanks") << QStringLiteral("file") << true;
}

// python3 is a stand-in here that notes its arguments; overlaycheck.py is never there.
void TestOverlay::companionStart()
{
    QFETCH(QString, folder);
    QFETCH(QString, overlay);
    QFETCH(bool, started);

    QTemporaryDir parent;
    QString executable;
    const QString dataDir = makeProgramDir(parent, folder, &executable);
    QVERIFY(!executable.isEmpty());
    const QString overlayPath = dataDir + QStringLiteral("/overlay.py");
    if (overlay == QStringLiteral("file"))
        QVERIFY(QFile(overlayPath).open(QIODevice::WriteOnly));
    else if (overlay == QStringLiteral("directory"))
        QVERIFY(QDir().mkdir(overlayPath));

    ClientProcess client;
    CommandStubs stubs({QStringLiteral("python3")});
    stubs.install(client.environment());
    startClient(client, executable);
    QTRY_VERIFY_WITH_TIMEOUT(client.outputLines().contains(QStringLiteral("100")), 30000);
    if (started)
        QTRY_VERIFY_WITH_TIMEOUT(stubs.calls().contains(QStringLiteral("done python3")), 10000);

    // The script's path as one argument, however many blanks it holds.
    const QString call = QStringLiteral("start python3 [%1/overlaycheck.py]").arg(dataDir);
    QCOMPARE(stubs.calls(), started ? QStringList({call, QStringLiteral("done python3")}) : QStringList());

    // Besides the argument list and the progress, only the missing overlay.py is reported.
    const QStringList lines = client.outputLines();
    QVERIFY(!lines.isEmpty());
    QStringList reports;
    for (const QString &line : lines.mid(1)) {
        if (!isProgressLine(line))
            reports.append(line);
    }
    const QString info = QStringLiteral("INFO: %1 not exist disabling overlay...").arg(overlayPath);
    QCOMPARE(reports, started ? QStringList() : QStringList({info}));
    QVERIFY(!client.standardError().contains("overlaycheck"));
}

// The real python3, killall and pkill: the companion runs beside the client from start-up
// until "Quit", and the client does not wait for it.
void TestOverlay::companionRunsUntilQuit()
{
    QTemporaryDir parent;
    QString executable;
    const QString dataDir = makeProgramDir(parent, QStringLiteral("dir with blanks"), &executable);
    QVERIFY(!executable.isEmpty());
    for (const QString script : {QStringLiteral("overlay.py"), QStringLiteral("overlaycheck.py")})
        QVERIFY(QFile::copy(companionFixtures + QLatin1Char('/') + script, dataDir + QLatin1Char('/') + script));

    ClientProcess client;
    startClient(client, executable);
    const QString recordFile = dataDir + QStringLiteral("/companion.json");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordFile), 20000);
    const QJsonObject record = readJson(recordFile);
    const qint64 checkPid = record.value(QStringLiteral("pid")).toInteger();
    const qint64 overlayPid = record.value(QStringLiteral("overlay_pid")).toInteger();
    const auto cleanup = qScopeGuard([&] {
        killLeftover(checkPid, dataDir);
        killLeftover(overlayPid, dataDir);
    });

    QCOMPARE(record.value(QStringLiteral("argv")).toArray(),
             QJsonArray({dataDir + QStringLiteral("/overlaycheck.py")}));
    QCOMPARE(record.value(QStringLiteral("cwd")).toString(),
             QFileInfo(client.workingDirectory()).canonicalFilePath());
    QVERIFY(isAlive(checkPid));
    QVERIFY(isAlive(overlayPid));

    // Start-up goes on while the companion runs.
    QTRY_VERIFY_WITH_TIMEOUT(client.outputLines().contains(QStringLiteral("100")), 30000);
    QVERIFY(isAlive(checkPid));
    QVERIFY(!client.outputLines().join(QLatin1Char('\n')).contains(QStringLiteral("INFO:")));

    // The loaded page brings up the window (800 × 600 from an empty store) and closes the
    // splash screen; the menu is asked for only then, since showing the window closes it.
    const qint64 pid = client.process().processId();
    const auto onlyTheWindowIsUp = [pid] {
        const QList<XDisplay::Window> windows = XDisplay::managedWindowsOf(pid);
        return windows.size() == 1 && XDisplay::geometry(windows.first()).size() == QSize(800, 600);
    };
    QTRY_VERIFY_WITH_TIMEOUT(onlyTheWindowIsUp(), 10000);
    QVERIFY(XDisplay::chooseLastTrayMenuEntry(pid));
    QVERIFY2(client.waitForExit(20000), "the client did not end");
    QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.process().exitCode(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(!isAlive(overlayPid), 5000); // killall overlay.py
    QTRY_VERIFY_WITH_TIMEOUT(!isAlive(checkPid), 5000); // pkill -9 -f overlaycheck.py
}

QTEST_GUILESS_MAIN(TestOverlay)
#include "tst_overlay.moc"
