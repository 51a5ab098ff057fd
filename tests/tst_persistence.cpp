// What the client keeps from one run to the next: the service's cookies, session cookies
// included, in the profile on disk; and a quit that releases the profile only after the
// view and its page.
#include <ClientProcess.h>
#include <CommandStubs.h>
#include <TestHttpServer.h>
#include <XDisplay.h>

#include <QtTest>

namespace {

constexpr int startTimeout = 30000;
const QByteArray sessionCookie = QByteArrayLiteral("ulvo_session=42a");

} // namespace

class TestPersistence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sessionCookieOutlivesQuit();

private:
    void runUntilLoadedAndQuit(ClientProcess &client);

    TestHttpServer m_server;
    QList<QByteArray> m_cookieHeaders; // the Cookie header of every request for the page
};

void TestPersistence::initTestCase()
{
    QVERIFY(XDisplay::trayPanel() != 0);
    QVERIFY(m_server.start());
    // A session cookie (no expiry): a browser would forget it at its end.
    m_server.route(QStringLiteral("/"), [this](const TestHttpServer::Request &request) {
        m_cookieHeaders.append(request.headers.value("cookie"));
        TestHttpServer::Reply reply;
        reply.body = "<!doctype html><title>chat</title><p>chat";
        if (!request.headers.value("cookie").contains(sessionCookie))
            reply.headers.append({"Set-Cookie", sessionCookie + "; Path=/; HttpOnly"});
        return reply;
    });
}

void TestPersistence::runUntilLoadedAndQuit(ClientProcess &client)
{
    client.start();
    QTRY_VERIFY_WITH_TIMEOUT(client.outputLines().contains(QStringLiteral("100")), startTimeout);
    QVERIFY(XDisplay::chooseLastTrayMenuEntry(client.process().processId()));
    QVERIFY2(client.waitForExit(20000), "the client did not end");
    QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.process().exitCode(), 0);
    // The engine warns when a profile goes before a page that lives on it.
    const QByteArray errors = client.standardError();
    QVERIFY2(!errors.contains("WebEnginePage still not deleted"), errors.constData());
}

void TestPersistence::sessionCookieOutlivesQuit()
{
    ClientProcess client;
    const CommandStubs stubs({QStringLiteral("killall"), QStringLiteral("pkill")});
    stubs.install(client.environment());
    client.loadServiceFrom(m_server);

    runUntilLoadedAndQuit(client);
    QCOMPARE(m_cookieHeaders.size(), 1);
    QVERIFY(m_cookieHeaders.first().isEmpty());

    // The same HOME, so the same profile on disk.
    m_cookieHeaders.clear();
    runUntilLoadedAndQuit(client);
    QVERIFY(!m_cookieHeaders.isEmpty());
    QVERIFY2(m_cookieHeaders.first().contains(sessionCookie), m_cookieHeaders.first().constData());
}

QTEST_GUILESS_MAIN(TestPersistence)
#include "tst_persistence.moc"
