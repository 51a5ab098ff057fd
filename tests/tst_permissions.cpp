// Which origins may use the camera, the microphone, the screen, the location and
// notifications: the comparison of origins, and the real window's answers to real pages.

#include "PermissionPages.h"
#include "TestEnvironment.h"
#include "TestHttpServer.h"

#include <ChatService.h>
#include <MainWindow.h>

#include <QApplication>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

// Checks ChatService's comparison of origins against tables of addresses, then has a real
// MainWindow load pages from a local HTTP server and ask for features. initTestCase starts the
// server and the one window that the page cases share. A page case sees both ends of an exchange:
// m_requests records what the engine asked through the window's page object, and m_reports what
// the web page told the server about the answer. Both keep growing from row to row, so a page case
// empties them before its request and then waits for one report.
class TestPermissions : public QObject
{
    Q_OBJECT

public:
    explicit TestPermissions(TestEnvironment &) { }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sameOrigin_data();
    void sameOrigin();
    void serviceOrigin_data();
    void serviceOrigin();

    void pageRequest_data();
    void pageRequest();
    void crossOriginFrame_data();
    void crossOriginFrame();

private:
    bool load(const QUrl &url);
    void ask(const QString &feature);

    TestHttpServer m_server;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<QSignalSpy> m_requests;
    // Filled by the handler from initTestCase while the event loop runs, so a case has to wait
    // before reading it.
    QList<QUrl> m_reports;
};

namespace {

const QUrl exampleService(QStringLiteral("https://chat.example.com/app?x=1"));

// Yields an empty URL unless there is exactly one report. resultOf then gives an empty string,
// which equals neither "granted" nor "denied", so a wrong count fails the comparison instead of
// reading from an empty list.
QUrl only(const QList<QUrl> &reports)
{
    return reports.size() == 1 ? reports.first() : QUrl();
}

QString resultOf(const QUrl &report)
{
    return QUrlQuery(report).queryItemValue(QStringLiteral("result"));
}

} // namespace

void TestPermissions::initTestCase()
{
    QVERIFY(m_server.start());
    PermissionPages::serve(m_server);
    // The server also sees requests for the pages themselves, so the path picks out the reports.
    // The whole URL is kept because its host and query are checked later.
    connect(&m_server, &TestHttpServer::requestReceived, this, [this](const TestHttpServer::Request &request) {
        if (request.url.path() == PermissionPages::reportPath)
            m_reports.append(request.url);
    });
    // Qt WebEngine reads this variable when the engine starts up, so it has to be set before the
    // first web view exists.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", m_server.chromiumFlags());

    m_window = std::make_unique<MainWindow>();
    QWebEngineView *view = m_window->webView();
    // The window begins its first load on its own. The end of the load arrives through the event
    // loop, which runs inside wait(), so a spy made after the constructor still catches it.
    QSignalSpy started(view, &QWebEngineView::loadFinished);
    QVERIFY(started.wait(30000));
    QCOMPARE(view->url(), TestHttpServer::serviceUrl());
    // Watches the page object that is current after the first load. The cases load through the
    // same view and count on that page object staying in place.
    m_requests = std::make_unique<QSignalSpy>(view->page(), &QWebEnginePage::featurePermissionRequested);
}

void TestPermissions::cleanupTestCase()
{
    // The spy goes first, while the page it is connected to still exists.
    m_requests.reset();
    m_window.reset();
}

void TestPermissions::sameOrigin_data()
{
    QTest::addColumn<QUrl>("service");
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("same");

    // The service side has a path and a query, so even its bare origin differs from it as text.
    const auto row = [](const char *name, const QString &url, bool same) {
        QTest::newRow(name) << exampleService << QUrl(url) << same;
    };
    const QUrl unicodeService(QStringLiteral(u"https://b\u00fccher.example/"));
    const auto unicodeRow = [&](const char *name, const QString &url, bool same) {
        QTest::newRow(name) << unicodeService << QUrl(url) << same;
    };
    // Addresses without a host of their own have opaque origins: not even one equals itself.
    const auto opaqueRow = [](const char *name, const QString &url) {
        QTest::newRow(name) << QUrl(url) << QUrl(url) << false;
    };
    row("the service's own address", QStringLiteral("https://chat.example.com/app?x=1"), true);
    row("its origin alone", QStringLiteral("https://chat.example.com/"), true);
    row("no path at all", QStringLiteral("https://chat.example.com"), true);
    // QUrl::port() is -1 for the service address and 443 for this one. They match only once the
    // scheme's default port is filled in.
    row("the default port written out", QStringLiteral("https://chat.example.com:443/"), true);
    row("another path, query and fragment", QStringLiteral("https://chat.example.com/rooms/7?call=1#top"), true);
    row("user and password before the host", QStringLiteral("https://user:pw@chat.example.com/"), true);
    row("scheme and host in capitals", QStringLiteral("HTTPS://CHAT.Example.COM/"), true);
    // U+FF43, U+FF48, U+FF41 and U+FF54 are the full-width c, h, a and t. The mapping for
    // international host names folds them to plain letters, which leaves chat.example.com.
    row("full-width letters in the host", QStringLiteral(u"https://\uff43\uff48\uff41\uff54.example.com/"), true);

    row("http", QStringLiteral("http://chat.example.com/"), false);
    // The host and the effective port match here, 443 on either side, so the scheme alone has to
    // tell the two apart.
    row("http on port 443", QStringLiteral("http://chat.example.com:443/"), false);
    row("wss", QStringLiteral("wss://chat.example.com/"), false);
    row("another port", QStringLiteral("https://chat.example.com:8443/"), false);
    row("port 80", QStringLiteral("https://chat.example.com:80/"), false);
    row("another host", QStringLiteral("https://example.com/"), false);
    row("the service host in front of another", QStringLiteral("https://chat.example.com.evil.net/"), false);
    row("a host that ends with the service host", QStringLiteral("https://evilchat.example.com/"), false);
    row("a subdomain of the service host", QStringLiteral("https://sub.chat.example.com/"), false);
    // Whatever stands before the @ is user information, so the host is evil.net.
    row("the service host as user information", QStringLiteral("https://chat.example.com@evil.net/"), false);
    // The literal holds a single backslash. Browsers read it as a slash in an https address, which
    // makes evil.net the host, while a parser that stops only at a slash would see
    // chat.example.com behind the @.
    row("the service host after a backslash", QStringLiteral("https://evil.net\\@chat.example.com/"), false);
    // DNS may resolve both spellings to the same machine, but origins compare the host as written,
    // and the dot makes it another one.
    row("the service host with a trailing dot", QStringLiteral("https://chat.example.com./"), false);
    row("a look-alike with a Cyrillic a", QStringLiteral(u"https://ch\u0430t.example.com/"), false);
    row("the service host in the path", QStringLiteral("https://evil.net/chat.example.com"), false);
    row("the service address in the query", QStringLiteral("https://evil.net/?https://chat.example.com/"), false);
    row("empty", QString(), false);
    // Without a scheme QUrl takes the whole text as a relative path, so the host is empty.
    row("not an address", QStringLiteral("chat.example.com"), false);
    row("no scheme", QStringLiteral("//chat.example.com/"), false);
    row("about:blank", QStringLiteral("about:blank"), false);
    row("data:", QStringLiteral("data:text/html,<p>chat.example.com</p>"), false);
    row("file: without a host", QStringLiteral("file:///home/user/chat.html"), false);
    // The host matches, but a file address counts as opaque whatever host it names; the row
    // further down that compares it with itself expects false too.
    row("file: with the service host", QStringLiteral("file://chat.example.com/app"), false);
    // Browsers take a blob's origin from the address inside it. Here it is expected to differ from
    // the service: to QUrl this is the scheme "blob" and a path, with no host.
    row("blob:", QStringLiteral("blob:https://chat.example.com/0b7e4d1a"), false);
    row("the engine's GPU page", QStringLiteral("chrome://gpu"), false);

    unicodeRow("an international host as written", QStringLiteral(u"https://b\u00fccher.example/"), true);
    // xn--bcher-kva is the ASCII form of the same host, so both spellings have to be brought to
    // one form before they are compared.
    unicodeRow("an international host in punycode", QStringLiteral("https://xn--bcher-kva.example/"), true);
    unicodeRow("an international host in capitals", QStringLiteral(u"https://B\u00dcCHER.example/"), true);
    unicodeRow("an international host without its accent", QStringLiteral("https://bucher.example/"), false);
    unicodeRow("an international host in front of another",
               QStringLiteral("https://xn--bcher-kva.example.evil.net/"), false);

    opaqueRow("about:blank and itself", QStringLiteral("about:blank"));
    opaqueRow("data: and itself", QStringLiteral("data:text/html,<p>hi</p>"));
    opaqueRow("file: and itself", QStringLiteral("file://chat.example.com/app"));
    opaqueRow("an address without a scheme and itself", QStringLiteral("//chat.example.com/"));
    opaqueRow("an empty address and itself", QString());
}

void TestPermissions::sameOrigin()
{
    QFETCH(QUrl, service);
    QFETCH(QUrl, url);
    QFETCH(bool, same);
    QCOMPARE(ChatService::isSameOrigin(url, service), same);
    // The result must not depend on which address is passed first.
    QCOMPARE(ChatService::isSameOrigin(service, url), same);
}

void TestPermissions::serviceOrigin_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("granted");

    const auto row = [](const char *name, const QString &url, bool granted) {
        QTest::newRow(name) << QUrl(url) << granted;
    };
    row("as the engine reports it", QStringLiteral("http://localhost/"), true);
    row("the default port written out", QStringLiteral("http://localhost:80/"), true);
    row("in capitals", QStringLiteral("HTTP://LocalHost/"), true);
    row("another path", QStringLiteral("http://localhost/rooms/7?call=1"), true);
    row("https", QStringLiteral("https://localhost/"), false);
    // Port 80 equals the service's default port, so only the scheme differs.
    row("https on port 80", QStringLiteral("https://localhost:80/"), false);
    row("ws", QStringLiteral("ws://localhost/"), false);
    row("another port", QStringLiteral("http://localhost:8080/"), false);
    row("the loopback address", QStringLiteral("http://127.0.0.1/"), false);
    row("a host that ends with the service host", QStringLiteral("http://evillocalhost/"), false);
    row("a subdomain", QStringLiteral("http://www.localhost/"), false);
    row("the service host in front of another", QStringLiteral("http://localhost.evil.net/"), false);
    row("the service host as user information", QStringLiteral("http://localhost@evil.net/"), false);
    row("a trailing dot", QStringLiteral("http://localhost./"), false);
    row("the engine's GPU page", QStringLiteral("chrome://gpu"), false);
    row("about:blank", QStringLiteral("about:blank"), false);
    row("empty", QString(), false);
}

void TestPermissions::serviceOrigin()
{
    QFETCH(QUrl, url);
    QFETCH(bool, granted);
    QCOMPARE(ChatService::startUrl(), TestHttpServer::serviceUrl());
    QCOMPARE(ChatService::isServiceOrigin(url), granted);
}

// Returns false on a timeout as well as on a failed load. The spy is set up before setUrl, so the
// signal cannot be missed.
bool TestPermissions::load(const QUrl &url)
{
    QWebEngineView *view = m_window->webView();
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    view->setUrl(url);
    return finished.wait(30000) && finished.first().first().toBool();
}

// Returns at once, because the script runs asynchronously in the page; the outcome shows up later
// in m_reports. The name goes between quotes without escaping, so it must not contain a quote
// itself.
void TestPermissions::ask(const QString &feature)
{
    m_window->webView()->page()->runJavaScript(QStringLiteral("ask('%1')").arg(feature));
}

void TestPermissions::pageRequest_data()
{
    QTest::addColumn<QUrl>("page");
    QTest::addColumn<QString>("feature");
    QTest::addColumn<QUrl>("origin");
    QTest::addColumn<QWebEnginePage::Feature>("requested");
    QTest::addColumn<QString>("result");

    const QUrl service = TestHttpServer::serviceUrl();
    const QUrl other = m_server.url(QStringLiteral("/other"));
    const QUrl otherOrigin = m_server.url();
    const QString granted = QStringLiteral("granted");
    const QString denied = QStringLiteral("denied");
    const struct
    {
        const char *name;
        QWebEnginePage::Feature requested;
    } features[] = {
        {"notifications", QWebEnginePage::Notifications},
        {"microphone", QWebEnginePage::MediaAudioCapture},
        {"camera", QWebEnginePage::MediaVideoCapture},
        {"camera-and-microphone", QWebEnginePage::MediaAudioVideoCapture},
        {"screen", QWebEnginePage::DesktopVideoCapture},
        {"location", QWebEnginePage::Geolocation},
    };
    // Each feature gives two rows: "camera", for instance, must be granted to the service's page
    // and denied to the page at /other. The name is both part of the row's label and the argument
    // for the page's ask().
    for (const auto &[name, requested] : features) {
        QTest::addRow("service: %s", name) << service << QString::fromLatin1(name) << service << requested << granted;
        QTest::addRow("another origin: %s", name)
            << other << QString::fromLatin1(name) << otherOrigin << requested << denied;
    }
    // The page's address has a path and a query, yet the engine is expected to report the bare
    // service origin.
    QTest::newRow("service, another path and query: notifications")
        << TestHttpServer::serviceUrl(QStringLiteral("/rooms/7?call=1")) << QStringLiteral("notifications")
        << service << QWebEnginePage::Notifications << granted;
    const QUrl otherPort(QStringLiteral("http://localhost:8080/"));
    QTest::newRow("service host, another port: notifications")
        << otherPort << QStringLiteral("notifications") << otherPort << QWebEnginePage::Notifications << denied;
}

void TestPermissions::pageRequest()
{
    QFETCH(QUrl, page);
    QFETCH(QString, feature);
    QFETCH(QUrl, origin);
    QFETCH(QWebEnginePage::Feature, requested);
    QFETCH(QString, result);

    QVERIFY(load(page));
    // Cleared after the load and before the question, so that nothing left from an earlier row or
    // from loading is counted.
    m_requests->clear();
    m_reports.clear();
    ask(feature);

    // The page reports only after it has its answer, so by then the request signal has been
    // recorded and the checks below need no wait of their own.
    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 1, 30000);
    QCOMPARE(m_requests->size(), 1);
    QCOMPARE(m_requests->first().at(0).toUrl(), origin);
    QCOMPARE(m_requests->first().at(1).value<QWebEnginePage::Feature>(), requested);
    QCOMPARE(resultOf(only(m_reports)), result);
}

void TestPermissions::crossOriginFrame_data()
{
    QTest::addColumn<QString>("feature");
    QTest::addColumn<QWebEnginePage::Feature>("requested");

    QTest::newRow("microphone") << QStringLiteral("microphone") << QWebEnginePage::MediaAudioCapture;
    QTest::newRow("camera") << QStringLiteral("camera") << QWebEnginePage::MediaVideoCapture;
    QTest::newRow("location") << QStringLiteral("location") << QWebEnginePage::Geolocation;
    QTest::newRow("notifications") << QStringLiteral("notifications") << QWebEnginePage::Notifications;
}

// A frame of another origin in the service's page, allowed by the page to ask: the engine
// reports the frame's own origin, and the frame is denied.
void TestPermissions::crossOriginFrame()
{
    QFETCH(QString, feature);
    QFETCH(QWebEnginePage::Feature, requested);

    // Cleared before the load, unlike in pageRequest: nothing calls ask() here, the frame asks by
    // itself, and clearing after the load could throw its report away.
    m_requests->clear();
    m_reports.clear();
    QVERIFY(load(PermissionPages::serviceWithFrame(feature)));

    QTRY_COMPARE_WITH_TIMEOUT(m_reports.size(), 1, 30000);
    QCOMPARE(m_requests->size(), 1);
    QCOMPARE(m_requests->first().at(0).toUrl(), m_server.url());
    QCOMPARE(m_requests->first().at(1).value<QWebEnginePage::Feature>(), requested);
    const QUrl report = only(m_reports);
    // Shows that the report came from the frame; one from the surrounding service page would have
    // the host localhost.
    QCOMPARE(report.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(resultOf(report), QStringLiteral("denied"));
}

ULVO_TEST_MAIN(TestPermissions)

#include "tst_permissions.moc"
