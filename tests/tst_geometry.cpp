// Where the main window comes up: its size and position from the real settings file,
// kept within reach of the real X server's screen, and what closing it stores.

#include <MainWindow.h>
#include <TestEnvironment.h>
#include <TestHttpServer.h>
#include <WindowPlacement.h>
#include <XDisplay.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// The available area leaves out space reserved by panels, so it can be smaller than the screen and
// needn't start at 0,0.
QRect primaryArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Asks the X server and not Qt, whose own record could already hold a position that the server
// hasn't applied.
QRect onX(const QWidget &window)
{
    return XDisplay::geometry(window.winId());
}

} // namespace

// Rules are tested at two levels: reachable() feeds made-up screens to the placement function, and
// the other tests build real windows from a settings file. The windows read that file on
// construction, so it must be written or removed beforehand.
class TestGeometry : public QObject
{
    Q_OBJECT

public:
    explicit TestGeometry(TestEnvironment &environment);

private slots:
    void init();

    void reachable_data();
    void reachable();

    void emptyStoreGivesDefaultGeometry();
    void closeStoresGeometryHidesAndNextConstructionRestores();
    void storedValueOfWrongKindFallsBack_data();
    void storedValueOfWrongKindFallsBack();
    void positionOffEveryScreenComesBack_data();
    void positionOffEveryScreenComesBack();

private:
    void writeSettings(const QByteArray &ini);
    QString settingsText() const;

    TestEnvironment &m_environment;
    TestHttpServer m_server;
};

// The server runs and the flags are set before any test makes a window, because the engine reads
// them when it starts.
TestGeometry::TestGeometry(TestEnvironment &environment)
    : m_environment(environment)
{
    // The windows load the service's page from here rather than look for its host.
    if (!m_server.start())
        qFatal("test server did not start");
    m_server.route(QStringLiteral("/"), QByteArrayLiteral("<html><body>UlvoChat test page</body></html>"));
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", m_server.chromiumFlags());
}

// Runs before each data row, so no row sees the geometry that an earlier window stored.
void TestGeometry::init()
{
    QFile::remove(m_environment.settingsFile());
}

void TestGeometry::writeSettings(const QByteArray &ini)
{
    const QString path = m_environment.settingsFile();
    // The settings folder may not exist yet, and opening a file doesn't create it.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed on return, so the text is on disk before the caller builds a window from
    // it.
    file.write(ini);
}

// A missing file gives an empty string, so the text can be polled until Qt has written the file.
QString TestGeometry::settingsText() const
{
    QFile file(m_environment.settingsFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void TestGeometry::reachable_data()
{
    QTest::addColumn<QRect>("restored");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("primary");
    QTest::addColumn<QRect>("expected");

    // The rows work in pairs on both sides of a limit. At x = -700 an 800 wide window keeps 100
    // pixels on screen and stays; at -750 it keeps 50 and is moved home. On the right, 1180 leaves
    // 100 pixels and 1200 leaves 80, which is too little.
    const QRect screen(0, 0, 1280, 800);
    const QList<QRect> one{screen};
    // Home is 50 pixels right of and below the primary screen's top left corner, with the size
    // kept as long as it fits.
    const QRect home(50, 50, 800, 600);
    QTest::newRow("on screen") << QRect(100, 100, 800, 600) << one << screen << QRect(100, 100, 800, 600);
    QTest::newRow("left part off, title still grabbable")
        << QRect(-700, 100, 800, 600) << one << screen << QRect(-700, 100, 800, 600);
    QTest::newRow("off to the left") << QRect(-750, 100, 800, 600) << one << screen << home;
    QTest::newRow("right part off, title still grabbable")
        << QRect(1180, 100, 800, 600) << one << screen << QRect(1180, 100, 800, 600);
    QTest::newRow("off to the right") << QRect(1200, 100, 800, 600) << one << screen << home;
    // At y = 784 the top 16 rows are still on the 800 high screen, at 790 only 10 are.
    QTest::newRow("lower part off, title still grabbable")
        << QRect(100, 784, 800, 600) << one << screen << QRect(100, 784, 800, 600);
    QTest::newRow("off below") << QRect(100, 790, 800, 600) << one << screen << home;
    // Upwards the limit lies between -16 and -20. Most of the window would still be visible in
    // both rows; what counts is the strip at its top.
    QTest::newRow("title strip above the screen") << QRect(100, -20, 800, 600) << one << screen << home;
    QTest::newRow("title strip just on the screen")
        << QRect(100, -16, 800, 600) << one << screen << QRect(100, -16, 800, 600);
    QTest::newRow("far off above and left") << QRect(-3000, -3000, 800, 600) << one << screen << home;
    // From home the screen has 1280 - 50 = 1230 by 800 - 50 = 750 pixels left, and the oversized
    // window is cut to that.
    QTest::newRow("oversized and far off")
        << QRect(5000, 4000, 3000, 2000) << one << screen << QRect(50, 50, 1230, 750);

    // Joins the first screen on its right edge and is taller, so the area below the first screen
    // belongs to neither.
    const QRect second(1280, 0, 1920, 1080);
    const QList<QRect> two{screen, second};
    QTest::newRow("two screens, on the second")
        << QRect(2000, 500, 800, 600) << two << screen << QRect(2000, 500, 800, 600);
    // y = 900 is within the height of the second screen, but the window spans x from 100 to 899
    // and that screen starts at 1280.
    QTest::newRow("two screens, below the smaller one") << QRect(100, 900, 800, 600) << two << screen << home;
    // The two screens together end at 1280 + 1920 = 3200.
    QTest::newRow("two screens, right of both") << QRect(3300, 100, 800, 600) << two << screen << home;
    // Home follows the primary screen and not the origin: 1280 + 50 = 1330.
    QTest::newRow("two screens, primary on the right")
        << QRect(-3000, 100, 800, 600) << two << second << QRect(1330, 50, 800, 600);
    // Without screens there is nothing to measure against, so the rectangle comes back unchanged.
    QTest::newRow("no screen known") << QRect(5000, 4000, 800, 600) << QList<QRect>{} << QRect()
                                     << QRect(5000, 4000, 800, 600);
}

void TestGeometry::reachable()
{
    QFETCH(QRect, restored);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, primary);
    QFETCH(QRect, expected);

    QCOMPARE(WindowPlacement::reachable(restored, screens, primary), expected);
}

void TestGeometry::emptyStoreGivesDefaultGeometry()
{
    const auto window = std::make_unique<MainWindow>();
    // Size and position are already set by the constructor; the check on the X server after show()
    // tells whether they also take effect.
    QCOMPARE(window->size(), QSize(800, 600));
    QCOMPARE(window->pos(), QPoint(50, 50));

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(onX(*window), QRect(50, 50, 800, 600));
    // Reading the store writes nothing back.
    QCoreApplication::processEvents();
    QVERIFY(!QFileInfo::exists(m_environment.settingsFile()));
}

void TestGeometry::closeStoresGeometryHidesAndNextConstructionRestores()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(900, 700);
    window->move(120, 80);
    // Moving and resizing reach the server asynchronously, so the window is closed only after both
    // have arrived.
    QTRY_COMPARE(onX(*window), QRect(120, 80, 900, 700));

    // Notices whether closing destroys the window. Qt would do that through a deferred deletion,
    // so such events are sent at once below, before the pointer is checked.
    const QPointer<MainWindow> alive(window.get());
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive);

    // Qt's settings object writes the file from the event loop, without being asked.
    QTRY_VERIFY_WITH_TIMEOUT(settingsText().contains(QStringLiteral("size=@Size(900 700)")), 10000);
    QVERIFY(settingsText().contains(QStringLiteral("pos=@Point(120 80)")));
    QVERIFY(!settingsText().contains(QStringLiteral("state")));

    // The old window is destroyed before the new one is made. A plain assignment would build the
    // new one first and have both alive at once.
    window.reset();
    window = std::make_unique<MainWindow>();
    QCOMPARE(window->size(), QSize(900, 700));
    QCOMPARE(window->pos(), QPoint(120, 80));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(onX(*window), QRect(120, 80, 900, 700));
}

void TestGeometry::storedValueOfWrongKindFallsBack_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QRect>("expected");

    // Each value falls back by itself: a bad size gives 800 by 600 while the stored position
    // 120,80 is still used, and the next row shows the reverse.
    QTest::newRow("size not a size") << QByteArray("[General]\nsize=hello\npos=@Point(120 80)\n")
                                     << QRect(120, 80, 800, 600);
    QTest::newRow("pos not a point") << QByteArray("[General]\nsize=@Size(900 700)\npos=hello\n")
                                     << QRect(50, 50, 900, 700);
    // A point also holds two numbers, but it must not be converted to a size. The position is
    // missing here and takes its default too.
    QTest::newRow("size stored as a point") << QByteArray("[General]\nsize=@Point(900 700)\n")
                                            << QRect(50, 50, 800, 600);
    QTest::newRow("empty size") << QByteArray("[General]\nsize=@Size(0 0)\n") << QRect(50, 50, 800, 600);
    // A "state" that can't be used must not keep the stored size from being read.
    QTest::newRow("state not a saved state") << QByteArray("[General]\nstate=hello\nsize=@Size(900 700)\n")
                                             << QRect(50, 50, 900, 700);
}

void TestGeometry::storedValueOfWrongKindFallsBack()
{
    QFETCH(QByteArray, ini);
    QFETCH(QRect, expected);

    writeSettings(ini);
    const auto window = std::make_unique<MainWindow>();
    QCOMPARE(QRect(window->pos(), window->size()), expected);
}

void TestGeometry::positionOffEveryScreenComesBack_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");

    QTest::newRow("below and right") << QPoint(5000, 4000) << QSize(800, 600);
    QTest::newRow("above and left") << QPoint(-3000, -3000) << QSize(800, 600);
    QTest::newRow("oversized, off screen") << QPoint(5000, 4000) << QSize(3000, 2000);
}

void TestGeometry::positionOffEveryScreenComesBack()
{
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);

    // Each arg() fills the lowest numbered placeholder left, so the calls must stay in the order
    // x, y, width, height.
    writeSettings(QStringLiteral("[General]\npos=@Point(%1 %2)\nsize=@Size(%3 %4)\n")
                      .arg(pos.x())
                      .arg(pos.y())
                      .arg(size.width())
                      .arg(size.height())
                      .toUtf8());
    const auto window = std::make_unique<MainWindow>();

    // The expected values come from the real screen, so the test doesn't depend on the resolution
    // of the display it runs on.
    const QRect area = primaryArea();
    const QPoint home = area.topLeft() + QPoint(50, 50);
    // QRect::right() and bottom() are the last pixels inside, hence the + 1. With an area of 1280
    // by 800 at the origin, 1279 - 50 + 1 = 1230 and 799 - 50 + 1 = 750, so 3000 by 2000 becomes
    // 1230 by 750 and 800 by 600 stays as it is.
    const QSize fitting = size.boundedTo(QSize(area.right() - home.x() + 1, area.bottom() - home.y() + 1));
    QCOMPARE(window->pos(), home);
    QCOMPARE(window->size(), fitting);

    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect shown = onX(*window);
    QCOMPARE(shown, QRect(home, fitting));
    // Stricter than being reachable: a window that was brought back has to lie wholly inside the
    // area.
    QVERIFY(area.contains(shown));
}

ULVO_TEST_MAIN(TestGeometry)
#include "tst_geometry.moc"
