// What one frame of the splash animation costs on the GUI thread: the slot that scales
// the frame to 360×360 and cuts its shape, on the real animation, with the splash hidden
// (as it is in the tray all day) and shown; and the steps of that work one by one.

#include <MySplashScreen.h>

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QMovie>
#include <QPixmap>
#include <QRegion>
#include <QTest>

namespace {

const QString animationPath = QStringLiteral("ui/img/loading.gif");

enum class Step { CurrentPixmap, Scale, Mask, RegionFromMask, SetPixmap, SetMask, DecodeNext };

} // namespace

Q_DECLARE_METATYPE(Step)

class BenchSplash : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onNextFrame_data();
    void onNextFrame();
    void frameSteps_data();
    void frameSteps();
};

void BenchSplash::initTestCase()
{
    // The client reads its data files relative to the folder that holds ui/.
    QVERIFY(QDir::setCurrent(QStringLiteral(ULVOCHAT_SOURCE_DIR)));
    QVERIFY(QMovie(animationPath).isValid());
}

void BenchSplash::onNextFrame_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("hidden") << false;
    QTest::newRow("shown") << true;
}

void BenchSplash::onNextFrame()
{
    QFETCH(bool, shown);
    MySplashScreen splash(animationPath);
    splash.setFixedSize(QSize(360, 360));
    if (shown) {
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
    }
    QTRY_VERIFY(!splash.pixmap().isNull());

    QBENCHMARK {
        splash.onNextFrame();
    }
}

void BenchSplash::frameSteps_data()
{
    QTest::addColumn<Step>("step");
    QTest::newRow("currentPixmap") << Step::CurrentPixmap;
    QTest::newRow("scaled to 360x360") << Step::Scale;
    QTest::newRow("mask") << Step::Mask;
    QTest::newRow("QRegion(mask)") << Step::RegionFromMask;
    QTest::newRow("setPixmap hidden") << Step::SetPixmap;
    QTest::newRow("setMask hidden") << Step::SetMask;
    QTest::newRow("decode next frame") << Step::DecodeNext;
}

void BenchSplash::frameSteps()
{
    QFETCH(Step, step);
    QMovie movie(animationPath);
    QVERIFY(movie.jumpToFrame(0));
    QSplashScreen splash{QPixmap()};
    splash.setFixedSize(QSize(360, 360));
    const QPixmap frame = movie.currentPixmap();
    const QPixmap scaled = frame.scaled(360, 360);
    const QBitmap mask = scaled.mask();
    QVERIFY(movie.jumpToNextFrame());
    // The next frame's shape: a mask equal to the current one would not be applied again.
    const QBitmap nextMask = movie.currentPixmap().scaled(360, 360).mask();
    bool flip = false;

    switch (step) {
    case Step::CurrentPixmap:
        QBENCHMARK { movie.currentPixmap(); }
        break;
    case Step::Scale:
        QBENCHMARK { frame.scaled(360, 360); }
        break;
    case Step::Mask:
        QBENCHMARK { scaled.mask(); }
        break;
    case Step::RegionFromMask:
        QBENCHMARK { QRegion region(mask); }
        break;
    case Step::SetPixmap:
        QBENCHMARK { splash.setPixmap(scaled); }
        break;
    case Step::SetMask:
        QBENCHMARK {
            splash.setMask(flip ? mask : nextMask);
            flip = !flip;
        }
        break;
    case Step::DecodeNext:
        QBENCHMARK { movie.jumpToNextFrame(); }
        break;
    }
}

QTEST_MAIN(BenchSplash)
#include "bench_splash.moc"
