// "Quit" from the real tray menu of the built client: the two stop commands, each waited
// for, then the ordinary end of the program; and a start in the tray with "--background".
#include <ClientProcess.h>
#include <CommandStubs.h>
#include <TestHttpServer.h>
#include <XDisplay.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QStringList stopCommandCalls = {
    QStringLiteral("start killall [overlay.py]"),
    QStringLiteral("done killall"),
    QStringLiteral("start pkill [-9] [-f] [overlaycheck.py]"),
    QStringLiteral("done pkill"),
};

QStringList callsOf(const QStringList &calls, const QStringList &names)
{
    QStringList kept;
    for (const QString &call : calls) {
        const QString name = call.section(QLatin1Char(' '), 1, 1);
        if (names.contains(name))
            kept.append(call);
    }
    return kept;
}

} // namespace

class TestQuit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void quitFromTrayMenu_data();
    void quitFromTrayMenu();
    void backgroundStartStaysInTray();

private:
    void startClient(ClientProcess &client, const QStringList &arguments, const QString &executable = {});
    void quitFromTray(ClientProcess &client);
    void checkGeometryStored(const ClientProcess &client);

    TestHttpServer m_server;
};

void TestQuit::initTestCase()
{
    QVERIFY(XDisplay::trayPanel() != 0);
    QVERIFY(m_server.start());
    m_server.route(QStringLiteral("/"), QByteArrayLiteral("<!doctype html><title>chat</title><p>chat"));
}

void TestQuit::startClient(ClientProcess &client, const QStringList &arguments, const QString &executable)
{
    client.loadServiceFrom(m_server);
    client.start(arguments, executable);
    QVERIFY(client.process().state() == QProcess::Running);
}

// Chooses "Quit" in the tray menu and waits for the client's end.
void TestQuit::quitFromTray(ClientProcess &client)
{
    QVERIFY(XDisplay::chooseLastTrayMenuEntry(client.process().processId()));
    QVERIFY2(client.waitForExit(20000), "the client did not end");
    QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.process().exitCode(), 0);
}

// The window was up at the quit (opening the menu is an activation of the tray icon
// too), so its close stored the geometry.
void TestQuit::checkGeometryStored(const ClientProcess &client)
{
    QSettings stored(client.settingsFile(), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("size")).toSize(), QSize(800, 600));
    QCOMPARE(stored.value(QStringLiteral("pos")).toPoint(), QPoint(50, 50));
}

void TestQuit::quitFromTrayMenu_data()
{
    QTest::addColumn<bool>("companion"); // overlay.py beside the program
    QTest::addColumn<bool>("stopTools"); // killall and pkill on PATH

    QTest::newRow("companion started") << true << true;
    QTest::newRow("companion never started") << false << true;
    QTest::newRow("neither killall nor pkill") << false << false;
}

void TestQuit::quitFromTrayMenu()
{
    QFETCH(bool, companion);
    QFETCH(bool, stopTools);

    ClientProcess client;
    CommandStubs stubs({QStringLiteral("killall"), QStringLiteral("pkill"), QStringLiteral("python3")});
    QTemporaryDir programDir;
    QString executable;
    if (companion) {
        executable = ClientProcess::copyExecutableInto(programDir.path());
        QVERIFY(!executable.isEmpty());
        QFile overlay(programDir.filePath(QStringLiteral("overlay.py")));
        QVERIFY(overlay.open(QIODevice::WriteOnly));
    }
    if (stopTools) {
        stubs.install(client.environment());
    } else {
        // A PATH that holds a shell and python3, and nothing else.
        QVERIFY(QFile::link(QStringLiteral("/bin/sh"), programDir.filePath(QStringLiteral("sh"))));
        QVERIFY(QFile::link(QStringLiteral("/usr/bin/python3"), programDir.filePath(QStringLiteral("python3"))));
        client.environment().insert(QStringLiteral("PATH"), programDir.path());
    }

    startClient(client, {}, executable);
    // The loaded page brings up the window (800 × 600 from an empty store) and closes the
    // splash screen; the menu is asked for only then, since showing the window closes it.
    const qint64 pid = client.process().processId();
    QTRY_VERIFY_WITH_TIMEOUT(client.outputLines().contains(QStringLiteral("100")), 30000);
    const auto onlyTheWindowIsUp = [pid] {
        const QList<XDisplay::Window> windows = XDisplay::managedWindowsOf(pid);
        return windows.size() == 1 && XDisplay::geometry(windows.first()).size() == QSize(800, 600);
    };
    QTRY_VERIFY_WITH_TIMEOUT(onlyTheWindowIsUp(), 10000);
    if (companion)
        QTRY_VERIFY_WITH_TIMEOUT(stubs.calls().contains(QStringLiteral("done python3")), 10000);

    quitFromTray(client);
    if (QTest::currentTestFailed())
        return;
    // Read at the exit: a stop command that was not waited for has not finished yet.
    const QStringList calls = callsOf(stubs.calls(), {QStringLiteral("killall"), QStringLiteral("pkill")});
    QCOMPARE(calls, stopTools ? stopCommandCalls : QStringList());
    checkGeometryStored(client);
}

void TestQuit::backgroundStartStaysInTray()
{
    // The page's body waits until released, then the page moves on to a second document:
    // when that load reports, the first load's end has long been handled.
    m_server.route(QStringLiteral("/"), [](const TestHttpServer::Request &) {
        TestHttpServer::Reply reply;
        reply.body = QByteArrayLiteral(
            "<!doctype html><title>chat</title>"
            "<script>onload = () => setTimeout(() => location.href = '/next', 0);</script>");
        reply.holdAfter = 0;
        return reply;
    });
    m_server.route(QStringLiteral("/next"), QByteArrayLiteral("<!doctype html><title>next</title>"));
    bool pageRequested = false;
    QObject watching;
    connect(&m_server, &TestHttpServer::requestReceived, &watching,
            [&pageRequested](const TestHttpServer::Request &request) {
                pageRequested = pageRequested || request.url.path() == QStringLiteral("/");
            });

    // The pointer away from where the icon appears: the icon's tooltip would pass for the balloon.
    QVERIFY(XDisplay::movePointer(XDisplay::trayPanel(), QPoint(0, 0)));
    ClientProcess client;
    CommandStubs stubs({QStringLiteral("killall"), QStringLiteral("pkill")});
    stubs.install(client.environment());
    startClient(client, {QStringLiteral("--background")});
    const qint64 pid = client.process().processId();

    QTRY_VERIFY_WITH_TIMEOUT(XDisplay::trayIconOf(pid) != 0, 20000);
    const QString tooltip = QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLTIP");
    QTRY_VERIFY_WITH_TIMEOUT(!XDisplay::windowsOfProcess(pid, tooltip).isEmpty(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(pageRequested, 20000);
    QVERIFY2(XDisplay::managedWindowsOf(pid).isEmpty(), "a window or the splash screen is up while loading");

    m_server.releaseHeldReplies();
    QTRY_VERIFY_WITH_TIMEOUT(client.outputLines().count(QStringLiteral("100")) >= 2, 30000);
    QVERIFY2(XDisplay::managedWindowsOf(pid).isEmpty(), "a window is up after the loads");

    // Asking for the menu shows the window. (Showing it closes the menu that had just
    // opened, so quitting takes a second request.)
    QVERIFY(XDisplay::click(XDisplay::trayIconOf(pid), QPoint(2, 2), 3));
    QTRY_COMPARE_WITH_TIMEOUT(XDisplay::managedWindowsOf(pid).size(), 1, 10000);

    quitFromTray(client);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(stubs.calls(), stopCommandCalls);
    checkGeometryStored(client);
}

QTEST_GUILESS_MAIN(TestQuit)
#include "tst_quit.moc"
