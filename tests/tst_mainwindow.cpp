// The main window in this process on the real X server: what the command line decides,
// what construction leaves, when the window shows and the splash closes, what loading writes.

#include <ChatService.h>
#include <LaunchOptions.h>
#include <MainWindow.h>
#include <MySplashScreen.h>
#include <StandardOutputCapture.h>
#include <TestEnvironment.h>
#include <TestHttpServer.h>

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {

// In milliseconds, for a single page load; the first one may include the start of the engine.
constexpr int loadTimeout = 30000;

// An address on 127.0.0.1 where nothing listens: a load from it fails.
QUrl closedPortUrl()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port. The number must be read before close(), after which
    // the socket no longer reports it.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
}

} // namespace

// Each window test makes its own window, so the splash and the first load can be watched from the
// beginning. launchOptions() needs no window and checks the command line rules by themselves.
class TestMainWindow : public QObject
{
    Q_OBJECT

public:
    explicit TestMainWindow(TestEnvironment &environment);

private slots:
    void init();

    void launchOptions_data();
    void launchOptions();

    void constructionLeavesWindowHiddenWithSplashAndOneTab();
    void everyFinishedLoadShowsWindowAndClosesSplash();
    void showAppBeforeTheFirstLoad();
    void loadingWritesTheDigitsOnly();

private:
    std::unique_ptr<MainWindow> makeWindow();

    TestEnvironment &m_environment;
    TestHttpServer m_server;
};

TestMainWindow::TestMainWindow(TestEnvironment &environment)
    : m_environment(environment)
{
    // The engine reads its flags when the first profile is made, after this.
    if (!m_server.start())
        qFatal("test server did not start");
    m_server.route(QStringLiteral("/"), QByteArrayLiteral("<html><body>UlvoChat test page</body></html>"));
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", m_server.chromiumFlags());
}

// Runs before each test and row, so geometry stored when an earlier window closed doesn't affect
// the next one.
void TestMainWindow::init()
{
    QFile::remove(m_environment.settingsFile());
}

std::unique_ptr<MainWindow> TestMainWindow::makeWindow()
{
    return std::make_unique<MainWindow>();
}

void TestMainWindow::launchOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("splash");
    QTest::addColumn<bool>("windowOnLoad");
    QTest::addColumn<bool>("gpuPage");

    const QString program = QStringLiteral("/opt/ulvochat/UlvoChat");
    QTest::newRow("only the program path") << QStringList{program} << true << true << false;
    // The splash is left out when "--background" is the first argument after the program path,
    // while the window stays hidden wherever that option stands. The next row shows the
    // difference: behind "-v" the splash appears, yet the window doesn't come up on load.
    QTest::newRow("--background first") << QStringList{program, "--background"} << false << false << false;
    QTest::newRow("--background later") << QStringList{program, "-v", "--background"} << true << false << false;
    QTest::newRow("--background twice") << QStringList{program, "--background", "--background"} << false
                                        << false << false;
    // The option has to match exactly; another case, one hyphen, an appended value or a blank
    // makes it an unknown argument without effect.
    QTest::newRow("wrong case") << QStringList{program, "--Background"} << true << true << false;
    QTest::newRow("one hyphen") << QStringList{program, "-background"} << true << true << false;
    QTest::newRow("value appended") << QStringList{program, "--background=1"} << true << true << false;
    QTest::newRow("blank around") << QStringList{program, " --background"} << true << true << false;
    QTest::newRow("other option") << QStringList{program, "--minimized"} << true << true << false;
    // The program path is searched as well when deciding about the window, but it isn't the place
    // that decides about the splash.
    QTest::newRow("--background as program path") << QStringList{"--background"} << true << false << false;
    // "--gpu-test" changes the start page alone and counts in any position, the program path
    // included.
    QTest::newRow("--gpu-test first") << QStringList{program, "--gpu-test"} << true << true << true;
    QTest::newRow("--gpu-test with --background") << QStringList{program, "--background", "--gpu-test"}
                                                  << false << false << true;
    QTest::newRow("--gpu-test as program path") << QStringList{"--gpu-test"} << true << true << true;
    QTest::newRow("--gpu-test with value") << QStringList{program, "--gpu-test=1"} << true << true << false;
    QTest::newRow("--gpu-test wrong case") << QStringList{program, "--GPU-test"} << true << true << false;
}

void TestMainWindow::launchOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, splash);
    QFETCH(bool, windowOnLoad);
    QFETCH(bool, gpuPage);

    const LaunchOptions options(arguments);
    QCOMPARE(options.showsSplash(), splash);
    QCOMPARE(options.showsWindowOnLoad(), windowOnLoad);
    QCOMPARE(options.startPage(), gpuPage ? QUrl(QStringLiteral("chrome://gpu")) : ChatService::startUrl());
}

void TestMainWindow::constructionLeavesWindowHiddenWithSplashAndOneTab()
{
    const auto window = makeWindow();

    QVERIFY(!window->isVisible());
    QCOMPARE(window->centralWidget(), window->tabWidget());
    QCOMPARE(window->tabWidget()->count(), 1);
    QCOMPARE(window->tabWidget()->currentWidget(), window->webView());
    // Says little while the window itself is hidden, since a child of a hidden window is never
    // visible; the same check is therefore repeated after show().
    QVERIFY(!window->tabWidget()->tabBar()->isVisible());

    // This process's arguments hold no "--background": the splash is up, fixed to its square.
    MySplashScreen *splash = window->splashScreen();
    QVERIFY(splash->isVisible());
    // Without a parent the splash is a window of its own and can be visible while the main window
    // is hidden.
    QVERIFY(!splash->parentWidget());
    // Equal minimum and maximum sizes are how Qt expresses a fixed size.
    QCOMPARE(splash->minimumSize(), QSize(360, 360));
    QCOMPARE(splash->maximumSize(), QSize(360, 360));

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(!window->tabWidget()->tabBar()->isVisible());
    // Equal sizes mean that neither a tab bar nor a frame takes space from the page.
    QCOMPARE(window->webView()->geometry().size(), window->tabWidget()->size());
}

void TestMainWindow::everyFinishedLoadShowsWindowAndClosesSplash()
{
    const auto window = makeWindow();
    MySplashScreen *splash = window->splashScreen();
    // Made before the event loop runs, so the first load can't finish unseen.
    QSignalSpy finished(window->webView(), &QWebEngineView::loadFinished);

    // The first load: the service's page.
    QVERIFY(finished.wait(loadTimeout));
    // takeFirst() also removes the entry, so the spy is empty again before the reload.
    QCOMPARE(finished.takeFirst().value(0).toBool(), true);
    QVERIFY(window->isVisible());
    QVERIFY(!splash->isVisible());

    // Closed to the tray, the window comes back with the next finished load.
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    window->webView()->reload();
    QVERIFY(finished.wait(loadTimeout));
    QVERIFY(window->isVisible());
    QVERIFY(!splash->isVisible());

    // A load that fails counts the same; the splash is closed again even when shown anew.
    QVERIFY(window->close());
    // The splash is already closed by now, so it has to be shown again for the last check to prove
    // anything.
    splash->show();
    window->webView()->setUrl(closedPortUrl());
    QVERIFY(finished.wait(loadTimeout));
    // The entry of the reload is still in the spy, so the newest one is taken, which belongs to
    // the failed load.
    QCOMPARE(finished.takeLast().value(0).toBool(), false);
    QVERIFY(window->isVisible());
    QVERIFY(!splash->isVisible());
}

void TestMainWindow::showAppBeforeTheFirstLoad()
{
    const auto window = makeWindow();
    QSignalSpy finished(window->webView(), &QWebEngineView::loadFinished);

    window->showApp();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // Showing the window by hand must not close the splash; that is left to the end of a load.
    QVERIFY(window->splashScreen()->isVisible());
    // Confirms that no load finished during the wait above, without which the splash check would
    // prove nothing.
    QCOMPARE(finished.size(), 0);

    QVERIFY(finished.wait(loadTimeout));
    QVERIFY(window->isVisible());
    QVERIFY(!window->splashScreen()->isVisible());
}

void TestMainWindow::loadingWritesTheDigitsOnly()
{
    const auto window = makeWindow();

    // Capturing starts after construction, and loading() is then called directly without returning
    // to the event loop, so progress of the real page load doesn't mix with the test's values.
    StandardOutputCapture output;
    // 100 comes twice and 7 follows it, which shows that values are written as they arrive:
    // repeats aren't dropped and a falling number isn't held back.
    for (const int percent : {0, 40, 100, 100, 7})
        window->loading(percent);
    QCOMPARE(output.lines(), (QStringList{"0", "40", "100", "100", "7"}));
}

ULVO_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
