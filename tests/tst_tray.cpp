// The tray icon, its menu and the start-up balloon, on a real main window under a real
// tray host; and what "Quit" leaves in the settings store.
#include <CommandStubs.h>
#include <MainWindow.h>
#include <SystemTray.h>
#include <TestEnvironment.h>
#include <TestHttpServer.h>
#include <XDisplay.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

const QString balloonTitle = QStringLiteral("Switch to UlvoOS");
const QString balloonText = QStringLiteral(
    "Switch to UlvoOS to get more of UlvoChat's features. UlvoOS - a universal operating system. "
    "Faster, better, secure than Windows. Click for more details.");

QWidget *visibleTopLevel(const char *className)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->inherits(className))
            return widget;
    }
    return nullptr;
}

std::optional<QByteArray> fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

class TestTray : public QObject
{
    Q_OBJECT

public:
    explicit TestTray(TestEnvironment &environment)
        : m_environment(environment)
        , m_stubs({QStringLiteral("killall"), QStringLiteral("pkill")})
    {
    }

private slots:
    void initTestCase();
    void startupBalloon();
    void trayIconShown();
    void menuEntries_data();
    void menuEntries();
    void showAppFromTray_data();
    void showAppFromTray();
    void clicksOnTrayIcon_data();
    void clicksOnTrayIcon();
    // Last: a quit closes the visible windows.
    void quitFromMenu_data();
    void quitFromMenu();

private:
    QAction *menuAction(const QString &text) const;
    void putWindowBehind(QWidget &other, bool shown);

    TestEnvironment &m_environment;
    CommandStubs m_stubs;
    TestHttpServer m_server;
    std::unique_ptr<MainWindow> m_web;
    std::unique_ptr<SystemTray> m_tray;
    std::unique_ptr<QSignalSpy> m_loadFinished;
    bool m_serviceRequested = false;
};

void TestTray::initTestCase()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("no system tray on this display (run under tests/with-display.sh)");

    // The service's page never arrives: the window stays in its first load throughout.
    QVERIFY(m_server.start());
    m_server.route(QStringLiteral("/"), [](const TestHttpServer::Request &) {
        TestHttpServer::Reply reply;
        reply.withhold = true;
        return reply;
    });
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", m_server.chromiumFlags());
    connect(&m_server, &TestHttpServer::requestReceived, this, [this](const TestHttpServer::Request &request) {
        m_serviceRequested = m_serviceRequested || request.url == TestHttpServer::serviceUrl();
    });

    // "Quit" runs killall and pkill, which reach every process on the machine: stand-ins.
    m_stubs.installInThisProcess();
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("UlvoChat"));
    m_web = std::make_unique<MainWindow>();
    m_tray = std::make_unique<SystemTray>(m_web.get());
    m_web->webView()->page()->setBackgroundColor(Qt::transparent);
    m_tray->showStartupBalloon();
    m_loadFinished = std::make_unique<QSignalSpy>(m_web->webView(), &QWebEngineView::loadFinished);
    QVERIFY(!m_web->isVisible());
}

// On an XEmbed tray Qt draws the balloon itself, as a top-level QBalloonTip: a bold
// title label, a text label and, only for a balloon with an icon, an icon label.
void TestTray::startupBalloon()
{
    QWidget *balloon = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((balloon = visibleTopLevel("QBalloonTip")), 4000);

    QString title;
    QString text;
    const QList<QLabel *> labels = balloon->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        QVERIFY2(label->pixmap().isNull(), "the balloon shows an icon");
        (label->font().bold() ? title : text) = label->text();
    }
    QCOMPARE(labels.size(), 2); // no empty icon label either
    QCOMPARE(title, balloonTitle);
    QCOMPARE(text, balloonText);
}

void TestTray::trayIconShown()
{
    QSystemTrayIcon &tray = m_tray->trayIcon();
    QVERIFY(tray.isVisible());
    QCOMPARE(tray.toolTip(), QStringLiteral("UlvoChat"));
    QVERIFY(!tray.icon().isNull());
    QCOMPARE(tray.contextMenu(), &m_tray->trayMenu());

    // The icon's own window, embedded by the tray host.
    QWidget *iconWindow = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((iconWindow = visibleTopLevel("QSystemTrayIconSys")), 5000);
    QVERIFY(QTest::qWaitForWindowExposed(iconWindow));
    const XDisplay::Window icon = XDisplay::trayIconOf(QCoreApplication::applicationPid());
    QVERIFY2(icon != 0, "the tray icon is not embedded in the tray host");
    QCOMPARE(icon, XDisplay::Window(iconWindow->winId()));

    // The pointer resting on the icon brings up the tooltip.
    QVERIFY(XDisplay::movePointer(icon, QPoint(8, 8)));
    QWidget *tip = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tip = visibleTopLevel("QTipLabel")), 5000);
    QCOMPARE(qobject_cast<QLabel *>(tip)->text(), QStringLiteral("UlvoChat"));
    QVERIFY(XDisplay::movePointer(XDisplay::trayPanel(), QPoint(0, 0)));
}

void TestTray::menuEntries_data()
{
    QTest::addColumn<bool>("styleSheetThere");

    QTest::newRow("with the style sheet") << true;
    QTest::newRow("without the style sheet") << false;
}

void TestTray::menuEntries()
{
    QFETCH(bool, styleSheetThere);

    // Without the style sheet: a second tray built in a working directory that lacks lib/.
    // It takes the window's download balloons until it goes.
    QTemporaryDir elsewhere;
    const QString sourceTree = QDir::currentPath();
    std::unique_ptr<SystemTray> unstyled;
    const auto restore = qScopeGuard([this] { m_web->setTrayIcon(&m_tray->trayIcon()); });
    if (!styleSheetThere) {
        QDir::setCurrent(elsewhere.path());
        unstyled = std::make_unique<SystemTray>(m_web.get());
        QDir::setCurrent(sourceTree);
    }
    const QMenu &menu = styleSheetThere ? m_tray->trayMenu() : unstyled->trayMenu();

    QFile styleSheet(QStringLiteral("lib/QtUlvoDecor/qss/app.qss"));
    QVERIFY(styleSheet.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(menu.styleSheet(), styleSheetThere ? QString::fromUtf8(styleSheet.readAll()) : QString());

    const QList<QAction *> entries = menu.actions();
    QCOMPARE(entries.size(), 6);
    struct Entry
    {
        QString text;
        bool separator;
        bool enabled;
    };
    const Entry expected[] = {
        {QStringLiteral("UlvoChat Desktop Client"), false, false},
        {QStringLiteral("Version 2.1"), false, false},
        {QString(), true, true},
        {QStringLiteral("Open UlvoChat"), false, true},
        {QString(), true, true},
        {QStringLiteral("Quit"), false, true},
    };
    for (int i = 0; i < 6; ++i) {
        const QAction *entry = entries.at(i);
        QCOMPARE(entry->isSeparator(), expected[i].separator);
        QCOMPARE(entry->text(), expected[i].text);
        QCOMPARE(entry->isEnabled(), expected[i].enabled);
        QVERIFY(entry->icon().isNull());
        QVERIFY(entry->shortcut().isEmpty());
        QVERIFY(!entry->isCheckable());
    }
}

void TestTray::showAppFromTray_data()
{
    QTest::addColumn<int>("source"); // -1: "Open UlvoChat"; else an activation reason
    QTest::addColumn<bool>("shownBefore");

    const QList<QPair<const char *, int>> sources = {
        {"Open UlvoChat", -1},
        {"click", QSystemTrayIcon::Trigger},
        {"context menu", QSystemTrayIcon::Context},
        {"double click", QSystemTrayIcon::DoubleClick},
        {"middle click", QSystemTrayIcon::MiddleClick},
    };
    for (const auto &[name, source] : sources) {
        QTest::addRow("%s, window hidden", name) << source << false;
        QTest::addRow("%s, window shown", name) << source << true;
    }
}

void TestTray::showAppFromTray()
{
    QFETCH(int, source);
    QFETCH(bool, shownBefore);
    QTRY_VERIFY_WITH_TIMEOUT(m_serviceRequested, 20000);

    QWidget other;
    putWindowBehind(other, shownBefore);
    if (QTest::currentTestFailed())
        return;

    if (source < 0)
        menuAction(QStringLiteral("Open UlvoChat"))->trigger();
    else
        emit m_tray->trayIcon().activated(QSystemTrayIcon::ActivationReason(source));

    QVERIFY(m_web->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(m_web->isActiveWindow(), 5000);
    // All of this happened while the first load was still under way: the page is held back.
    QCOMPARE(m_loadFinished->count(), 0);
}

void TestTray::clicksOnTrayIcon_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("shownBefore");
    // Clicks of consecutive rows land apart, so that Qt takes none for a double click.
    QTest::addColumn<QPoint>("spot");

    QTest::newRow("left click, window hidden") << 1 << false << QPoint(4, 6);
    QTest::newRow("middle click, window hidden") << 2 << false << QPoint(17, 24);
    QTest::newRow("right click, window hidden") << 3 << false << QPoint(4, 6);
    QTest::newRow("right click, window shown") << 3 << true << QPoint(17, 24);
}

// Real clicks on the icon as the tray host embeds it.
void TestTray::clicksOnTrayIcon()
{
    QFETCH(int, button);
    QFETCH(bool, shownBefore);
    QFETCH(QPoint, spot);

    const XDisplay::Window icon = XDisplay::trayIconOf(QCoreApplication::applicationPid());
    QVERIFY2(icon != 0, "the tray icon is not embedded in the tray host");
    QWidget other;
    putWindowBehind(other, shownBefore);
    if (QTest::currentTestFailed())
        return;

    QVERIFY(XDisplay::click(icon, spot, button));
    QTRY_VERIFY_WITH_TIMEOUT(m_web->isVisible(), 5000);
    if (button == 3) {
        // The menu stays up, also when the click brought up a hidden window; while it is up,
        // it holds the activation.
        QTRY_VERIFY_WITH_TIMEOUT(m_tray->trayMenu().isVisible(), 5000);
        QSignalSpy hidden(&m_tray->trayMenu(), &QMenu::aboutToHide);
        QVERIFY2(!hidden.wait(300), "the menu closed again");
        QVERIFY(m_tray->trayMenu().isVisible());
        m_tray->trayMenu().hide();
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_web->isActiveWindow(), 5000);
}

void TestTray::quitFromMenu_data()
{
    QTest::addColumn<bool>("windowShown");
    QTest::addColumn<bool>("checked"); // the bool that triggered() carries

    // The hidden rows come first, while the store is still empty.
    QTest::newRow("window hidden, triggered(false)") << false << false;
    QTest::newRow("window hidden, triggered(true)") << false << true;
    QTest::newRow("window shown, triggered(false)") << true << false;
    QTest::newRow("window shown, triggered(true)") << true << true;
}

void TestTray::quitFromMenu()
{
    QFETCH(bool, windowShown);
    QFETCH(bool, checked);

    QFile::remove(m_stubs.logFile());
    if (windowShown) {
        m_web->resize(640 + checked * 10, 480);
        m_web->move(120, 90 + checked * 10);
        m_web->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_web.get()));
    } else {
        m_web->hide();
    }
    const QSize size = m_web->size();
    const QPoint pos = m_web->pos();
    const std::optional<QByteArray> storedBefore = fileBytes(m_environment.settingsFile());

    // Qt's quit request acts only while the event loop runs.
    QAction *quit = menuAction(QStringLiteral("Quit"));
    QTimer::singleShot(0, quit, [quit, checked] { emit quit->triggered(checked); });
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    bound.start(15000);
    const int result = QApplication::exec();
    QVERIFY2(bound.isActive(), "the event loop did not end");
    QCOMPARE(result, 0);

    QCOMPARE(m_stubs.calls(),
             QStringList({QStringLiteral("start killall [overlay.py]"), QStringLiteral("done killall"),
                          QStringLiteral("start pkill [-9] [-f] [overlaycheck.py]"),
                          QStringLiteral("done pkill")}));
    QVERIFY(!m_web->isVisible());

    // Write out whatever the window may have left unsaved in the shared store.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("UlvoSoft"),
                    QStringLiteral("UlvoChat"));
    store.sync();
    if (!windowShown) {
        QCOMPARE(fileBytes(m_environment.settingsFile()), storedBefore);
        return;
    }
    QSettings written(m_environment.settingsFile(), QSettings::IniFormat);
    QCOMPARE(written.value(QStringLiteral("size")).toSize(), size);
    QCOMPARE(written.value(QStringLiteral("pos")).toPoint(), pos);
}

// Leaves the main window hidden or shown, and in either case not active: `other` holds
// the focus, so that an activation can be seen.
void TestTray::putWindowBehind(QWidget &other, bool shown)
{
    other.resize(200, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    if (shown) {
        m_web->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_web.get()));
    } else {
        m_web->hide();
    }
    other.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 5000);
    QCOMPARE(m_web->isVisible(), shown);
}

QAction *TestTray::menuAction(const QString &text) const
{
    for (QAction *action : m_tray->trayMenu().actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

ULVO_TEST_MAIN(TestTray)
#include "tst_tray.moc"
