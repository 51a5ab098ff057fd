// The animated splash screen on the real X server, fed with small GIF animations
// from tests/fixtures (drawn by make-splash-frames.sh).

#include <MySplashScreen.h>
#include <TestEnvironment.h>

#include <QApplication>
#include <QBitmap>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QSize square(360, 360);

QString fixture(const QString &name)
{
    return QStringLiteral("tests/fixtures/") + name;
}

QColor colourAt(const MySplashScreen &splash, const QPoint &point)
{
    return splash.pixmap().toImage().pixelColor(point);
}

// Counts the changes of the splash image's colour each time it is asked.
class ColourChanges
{
public:
    explicit ColourChanges(const MySplashScreen &splash)
        : m_splash(splash)
        , m_last(colourAt(splash, {0, 0}))
    {
    }

    int count()
    {
        const QColor now = colourAt(m_splash, {0, 0});
        if (now != m_last)
            ++m_changes;
        m_last = now;
        return m_changes;
    }

private:
    const MySplashScreen &m_splash;
    QColor m_last;
    int m_changes = 0;
};

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    int shows = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestSplash : public QObject
{
    Q_OBJECT

public:
    explicit TestSplash(TestEnvironment &) { }

private slots:
    void everyFrameFillsTheSquare_data();
    void everyFrameFillsTheSquare();
    void transparentPixelsAreCutOut();
    void unreadableAnimationGivesNoFrame_data();
    void unreadableAnimationGivesNoFrame();
    void framesKeepComingWhileClosed();
    void shippedAnimationPlays();

private:
    QTemporaryDir m_dir;
};

void TestSplash::everyFrameFillsTheSquare_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("50x20") << fixture(QStringLiteral("quadrants-50x20.gif"));
    QTest::newRow("400x400") << fixture(QStringLiteral("quadrants-400x400.gif"));
    QTest::newRow("1000x10") << fixture(QStringLiteral("quadrants-1000x10.gif"));
}

void TestSplash::everyFrameFillsTheSquare()
{
    QFETCH(QString, file);

    // The first frame comes while the player starts, inside the constructor.
    const MySplashScreen splash(file);
    const QPixmap pixmap = splash.pixmap();
    QCOMPARE(pixmap.size(), square);

    // Stretched in each direction on its own: each quadrant fills a quarter of the square.
    QCOMPARE(colourAt(splash, {90, 90}), QColor(Qt::red));
    QCOMPARE(colourAt(splash, {270, 90}), QColor(Qt::green));
    QCOMPARE(colourAt(splash, {90, 270}), QColor(Qt::blue));
    QCOMPARE(colourAt(splash, {270, 270}), QColor(Qt::white));

    // Without smoothing no pixel takes a blend of two quadrants.
    const QImage image = pixmap.toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    }
    QCOMPARE(colours.size(), 4);

    // An opaque frame leaves the window whole.
    QVERIFY(!pixmap.hasAlpha());
    QVERIFY(splash.mask().isEmpty());
}

void TestSplash::transparentPixelsAreCutOut()
{
    MySplashScreen splash(fixture(QStringLiteral("holes-4x2.gif")));
    QCOMPARE(splash.pixmap().size(), square);

    // Each source pixel is a 90 x 180 block of the square.
    const QRegion expected = QRegion(QRect(QPoint(0, 0), square)) - QRegion(90, 0, 90, 180)
        - QRegion(270, 180, 90, 180);
    QCOMPARE(splash.mask().xored(expected), QRegion());

    splash.setFixedSize(square);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QCOMPARE(splash.mask().xored(expected), QRegion());
}

void TestSplash::unreadableAnimationGivesNoFrame_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contents"); // written to `file` in a temporary folder unless null

    QTest::newRow("missing") << QStringLiteral("no-such-animation.gif") << QByteArray();
    QTest::newRow("not an image") << QStringLiteral("text.gif") << QByteArray("just some text\n");
    QTest::newRow("header only") << QStringLiteral("truncated.gif") << QByteArray("GIF89a\x08\x00");
    QTest::newRow("empty file") << QStringLiteral("empty.gif") << QByteArray("");
}

void TestSplash::unreadableAnimationGivesNoFrame()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, contents);

    const QString path = m_dir.filePath(file);
    if (!contents.isNull()) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }

    // Used as the main window uses it: fixed to the square and shown.
    MySplashScreen splash(path);
    splash.setFixedSize(square);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QCOMPARE(splash.size(), square);
    QVERIFY(splash.pixmap().isNull());
    QVERIFY(splash.mask().isEmpty());
    splash.close();
    QVERIFY(!splash.isVisible());
}

void TestSplash::framesKeepComingWhileClosed()
{
    MySplashScreen splash(fixture(QStringLiteral("blink.gif")));
    splash.setFixedSize(square);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QVERIFY(splash.close());

    ShowCounter shows;
    splash.installEventFilter(&shows);
    ColourChanges changes(splash);
    QTRY_VERIFY_WITH_TIMEOUT(changes.count() >= 4, 10000);
    QCOMPARE(splash.pixmap().size(), square);
    QVERIFY(!splash.isVisible());
    QCOMPARE(shows.shows, 0);
}

void TestSplash::shippedAnimationPlays()
{
    const MySplashScreen splash(QStringLiteral("ui/img/loading.gif"));
    QCOMPARE(splash.pixmap().size(), square);
}

ULVO_TEST_MAIN(TestSplash)
#include "tst_splash.moc"
