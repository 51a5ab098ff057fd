// The built client answering a page's feature requests: one line on standard output for
// each request, written before the page learns the answer.

#include "ClientProcess.h"
#include "PermissionPages.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"

#include <QApplication>
#include <QUrlQuery>
#include <QtTest>

// Runs the client as a separate process against a local HTTP server and compares what it prints
// with what its pages report. The server hands out m_startPage as the start page, so a case
// chooses the page's script before it starts the client. Each report that reaches the server is
// noted together with the number of permission lines printed by then, which shows the order of
// line and answer. A last case checks that the client started with --gpu-test requests nothing
// from the server and prints no such line.
class TestPermissionsProcess : public QObject
{
    Q_OBJECT

public:
    explicit TestPermissionsProcess(TestEnvironment &) { }

private slots:
    void initTestCase();
    void eachRequestHasItsLineBeforeItsAnswer_data();
    void eachRequestHasItsLineBeforeItsAnswer();
    void gpuTestPageAsksNothing();

private:
    void startClient(ClientProcess &client, const QStringList &arguments);

    TestHttpServer m_server;
    QByteArray m_startPage;
};

namespace {

// The text names neither feature nor origin, so the lines can only be counted, not matched to a
// request.
const QString permissionLine = QStringLiteral("Linux or macOS platform.");

// "<host> <feature> <result>" of one report.
QString answerOf(const QUrl &report)
{
    const QUrlQuery query(report);
    return QStringList{report.host(), query.queryItemValue(QStringLiteral("feature")),
                       query.queryItemValue(QStringLiteral("result"))}
        .join(QLatin1Char(' '));
}

// Everything the client has written so far, also what is still in the pipe.
qsizetype permissionLinesSoFar(ClientProcess &client)
{
    // A timeout of 0 never blocks: each successful pass takes in what the pipe holds, and the loop
    // ends when nothing new is there.
    while (client.process().waitForReadyRead(0)) { }
    return client.outputLines().count(permissionLine);
}

QByteArray inlineScript(const QString &code)
{
    return "<script>" + code.toUtf8() + "</script>";
}

} // namespace

void TestPermissionsProcess::initTestCase()
{
    QVERIFY(m_server.start());
    PermissionPages::serve(m_server);
    // The client opens the service's start address; each case decides what that page does.
    m_server.route(QStringLiteral("/"), [this](const TestHttpServer::Request &) {
        // Built anew for each request, so the reply follows the current value of m_startPage.
        TestHttpServer::Reply reply;
        reply.body = PermissionPages::page(m_startPage);
        return reply;
    });
}

void TestPermissionsProcess::startClient(ClientProcess &client, const QStringList &arguments)
{
    client.loadServiceFrom(m_server);
    client.start(arguments);
}

void TestPermissionsProcess::eachRequestHasItsLineBeforeItsAnswer_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("startPage");
    QTest::addColumn<QStringList>("answers");

    // The query tells the page what to ask for, since the case cannot add a script of its own to a
    // page it only redirects to.
    const QString other = m_server.url(QStringLiteral("/other?ask=notifications,microphone")).toString();
    QTest::newRow("service: notifications, then the microphone")
        << QStringList() << inlineScript(QStringLiteral("askInTurn(['notifications', 'microphone'])"))
        << QStringList{QStringLiteral("localhost notifications granted"),
                       QStringLiteral("localhost microphone granted")};
    QTest::newRow("service: the camera twice")
        << QStringList() << inlineScript(QStringLiteral("askInTurn(['camera', 'camera'])"))
        << QStringList{QStringLiteral("localhost camera granted"), QStringLiteral("localhost camera granted")};
    QTest::newRow("service, window kept in the tray: the microphone")
        << QStringList{QStringLiteral("--background")} << inlineScript(QStringLiteral("ask('microphone')"))
        << QStringList{QStringLiteral("localhost microphone granted")};
    QTest::newRow("another origin: notifications, then the microphone")
        << QStringList() << inlineScript(QStringLiteral("location.replace('%1')").arg(other))
        << QStringList{QStringLiteral("127.0.0.1 notifications denied"), QStringLiteral("127.0.0.1 microphone denied")};
    QTest::newRow("another origin's frame in the service page: the microphone")
        << QStringList() << PermissionPages::frameOf(m_server, QStringLiteral("microphone"))
        << QStringList{QStringLiteral("127.0.0.1 microphone denied")};
}

void TestPermissionsProcess::eachRequestHasItsLineBeforeItsAnswer()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, startPage);
    QFETCH(QStringList, answers);

    // Must be set before the client starts, or it could be served the previous row's page.
    m_startPage = startPage;
    ClientProcess client;
    QStringList reported;
    QList<qsizetype> linesBeforeEach;
    // Declared after the client and the lists, so it is destroyed before them. That cuts the
    // connection while everything the handler refers to still exists; m_server lives on and could
    // otherwise call it later.
    QObject context;
    connect(&m_server, &TestHttpServer::requestReceived, &context, [&](const TestHttpServer::Request &request) {
        if (request.url.path() != PermissionPages::reportPath)
            return;
        reported.append(answerOf(request.url));
        // Counted on arrival, since a count taken at the end would give the total but not the
        // order.
        linesBeforeEach.append(permissionLinesSoFar(client));
    });
    startClient(client, arguments);

    QTRY_COMPARE_WITH_TIMEOUT(reported.size(), answers.size(), 60000);
    QCOMPARE(reported, answers);
    // The page makes each request only once the one before has been reported: when the
    // n-th answer arrives here, exactly n lines have been written.
    QList<qsizetype> expectedLines;
    // Two answers give 1, 2. A line written only after its answer would show up as a lower count,
    // such as 0 for the first.
    for (qsizetype n = 1; n <= answers.size(); ++n)
        expectedLines.append(n);
    QCOMPARE(linesBeforeEach, expectedLines);
}

void TestPermissionsProcess::gpuTestPageAsksNothing()
{
    ClientProcess client;
    QList<QUrl> requests;
    QObject context;
    // Takes every request, whatever its path, because not even the start page may be fetched.
    connect(&m_server, &TestHttpServer::requestReceived, &context,
            [&](const TestHttpServer::Request &request) { requests.append(request.url); });
    startClient(client, {QStringLiteral("--gpu-test")});

    // Waiting for this line gives the client time to start up, so the empty list below means more
    // than that nothing has happened yet.
    QVERIFY2(client.waitForLine(QStringLiteral("100")), qPrintable(client.outputLines().join(QLatin1Char('\n'))));
    QCOMPARE(requests, QList<QUrl>());
    QCOMPARE(permissionLinesSoFar(client), 0);
}

ULVO_TEST_MAIN(TestPermissionsProcess)

#include "tst_permissions_process.moc"
