// The built client as a process, started from a working directory and HOME of its own:
// how start-up ends without a usable font, the argument-list line it writes first, and
// which windows it maps on the test's X display with and without "--background".

#include <ClientProcess.h>
#include <TestHttpServer.h>
#include <XDisplay.h>
#include <XMapRecorder.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// In milliseconds. It is an upper bound for a slow start: each wait that uses it ends as soon as
// its condition holds.
constexpr int startTimeout = 30000;
// Relative on purpose of the check: the client resolves it against its working directory, and its
// error line is expected to carry the path in exactly this form.
const QString fontPath = QStringLiteral("lib/QtUlvoDecor/fonts/Manrope/Manrope-Medium.ttf");
// The tests tell the client's windows apart by size alone, so the splash screen and the main
// window must keep different sizes.
const QSize splashSize(360, 360);
const QSize windowSize(800, 600);

// An entry without special characters as Python's repr() writes it.
QString quoted(const QString &entry)
{
    // Nothing is escaped here, so only the plain program path goes through this function; the
    // argument rows spell out their expected text by hand.
    return QLatin1Char('\'') + entry + QLatin1Char('\'');
}

// Builds the text for failure messages. A popup of 200 by 80 with id 255 reads "0xff 200x80
// (popup)"; an empty list gives an empty string.
QString describe(const QList<XMapRecorder::MappedWindow> &windows)
{
    QStringList parts;
    for (const XMapRecorder::MappedWindow &window : windows) {
        parts.append(QStringLiteral("0x%1 %2x%3%4")
                         .arg(window.id, 0, 16)
                         .arg(window.geometry.width())
                         .arg(window.geometry.height())
                         .arg(window.overrideRedirect ? QStringLiteral(" (popup)") : QString()));
    }
    return parts.join(QStringLiteral(", "));
}

// A page that asks for /settled a while after it has loaded: once that request is in,
// the client has long handled the end of the load.
const QByteArray settlingPage = QByteArrayLiteral(
    "<html><body>UlvoChat test page<script>"
    "addEventListener('load', () => setTimeout(() => fetch('/settled'), 300));"
    "</script></body></html>");

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void unusableFontEndsStartUp_data();
    void unusableFontEndsStartUp();

    void argumentListLine_data();
    void argumentListLine();
    void programPathWithBackslashes();

    void splashWhileLoadingThenWindow();
    void backgroundMapsNeitherSplashNorWindow();
    void missingConsoleChangesNothing_data();
    void missingConsoleChangesNothing();

private:
    QString firstLine(ClientProcess &client);
};

// A failure in initTestCase() makes Qt Test skip the other tests, so a missing X tool is reported
// once, by name, and not as a row of timeouts.
void TestStartup::initTestCase()
{
    for (const QString &tool : {QStringLiteral("xev"), QStringLiteral("xprop"), QStringLiteral("xdotool")})
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(), qPrintable(tool + " is missing"));
}

// Waits in slices of 100 ms until a line is there, the time is up or the client has ended. With no
// line at all, value(0) yields an empty string, so the caller's comparison fails.
// waitForReadyRead() does not run this process's event loop, so a test server here could not
// answer meanwhile; the callers use none.
QString TestStartup::firstLine(ClientProcess &client)
{
    const QDeadlineTimer deadline(startTimeout);
    while (client.outputLines().isEmpty() && !deadline.hasExpired()
           && client.process().state() == QProcess::Running)
        client.process().waitForReadyRead(100);
    return client.outputLines().value(0);
}

// Both "no font file" and "an empty file" carry an empty array; only the first column tells them
// apart.
void TestStartup::unusableFontEndsStartUp_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("contents");

    QTest::newRow("no font file") << false << QByteArray();
    QTest::newRow("a text file") << true << QByteArray("This is not a font.\n");
    QTest::newRow("an empty file") << true << QByteArray();
}

void TestStartup::unusableFontEndsStartUp()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, contents);

    // The data files are left out so that a font exists at the expected path only when the row
    // puts one there.
    ClientProcess client(ClientProcess::DataFiles::Absent);
    if (present) {
        const QDir workdir(client.workingDirectory());
        QVERIFY(workdir.mkpath(QStringLiteral("lib/QtUlvoDecor/fonts/Manrope")));
        // The file object goes out of scope with this block, which flushes and closes it, so the
        // bytes are on disk before the client starts.
        QFile file(workdir.filePath(fontPath));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // Recording has to begin before the client does, or a window mapped early and closed again
    // would go unseen.
    XMapRecorder recorder;
    QVERIFY(recorder.start());

    client.start();
    QVERIFY(client.waitForExit(startTimeout));
    // Checked before the exit code, which means nothing after a crash. An exception that escaped
    // would abort the process and show up here as a crash.
    QCOMPARE(client.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.process().exitCode(), 1);

    // The whole of standard error is compared, so one extra warning fails the test as well.
    QCOMPARE(QString::fromUtf8(client.standardError()),
             QStringLiteral("Error loading font from file: ") + fontPath + QLatin1Char('\n'));
    // It ends before the main window: no argument line, nothing mapped.
    QCOMPARE(client.outputLines(), QStringList());
    QVERIFY2(recorder.mappedWindows().isEmpty(), qPrintable(describe(recorder.mappedWindows())));
}

void TestStartup::argumentListLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected"); // the entries after the program path, as Python's repr() writes them

    QTest::newRow("no argument") << QStringList{} << QString();
    QTest::newRow("backslashes") << QStringList{QStringLiteral(R"(C:\Program Files\UlvoChat\)")}
                                 << QStringLiteral(R"('C:\\Program Files\\UlvoChat\\')");
    QTest::newRow("single quote") << QStringList{QStringLiteral("it's")} << QStringLiteral(R"("it's")");
    QTest::newRow("double quote") << QStringList{QStringLiteral(R"(say "hi")")}
                                  << QStringLiteral(R"('say "hi"')");
    QTest::newRow("both quotes") << QStringList{QStringLiteral(R"(it's "x")")}
                                 << QStringLiteral(R"('it\'s "x"')");
    QTest::newRow("backslash and single quote") << QStringList{QStringLiteral(R"(a\'b)")}
                                                << QStringLiteral(R"("a\\'b")");
    // Both kinds of quote are present, so single quotes enclose the entry and the inner one is
    // escaped. The backslash before it is doubled, which makes three backslashes in a row.
    QTest::newRow("backslash and both quotes") << QStringList{QStringLiteral(R"(a\'b")")}
                                               << QStringLiteral(R"('a\\\'b"')");
    QTest::newRow("tab, line feed, carriage return") << QStringList{QStringLiteral("a\tb\nc\rd")}
                                                     << QStringLiteral(R"('a\tb\nc\rd')");
    QTest::newRow("control characters") << QStringList{QStringLiteral("\x01 \x1b \x7f")}
                                        << QStringLiteral(R"('\x01 \x1b \x7f')");
    QTest::newRow("C1 control") << QStringList{QString(QChar(0x85))} << QStringLiteral(R"('\x85')");
    QTest::newRow("soft hyphen") << QStringList{QString(QChar(0xad))} << QStringLiteral(R"('\xad')");
    // In the input the escape is one character; in the raw expected text it is the four characters
    // \xa0.
    QTest::newRow("no-break space") << QStringList{QStringLiteral(u"a\u00a0b")} << QStringLiteral(R"('a\xa0b')");
    QTest::newRow("zero-width space") << QStringList{QStringLiteral(u"a\u200bb")}
                                      << QStringLiteral(R"('a\u200bb')");
    QTest::newRow("line separator") << QStringList{QStringLiteral(u"\u2028")} << QStringLiteral(R"('\u2028')");
    QTest::newRow("private use") << QStringList{QStringLiteral(u"\ue000")} << QStringLiteral(R"('\ue000')");
    QTest::newRow("letters") << QStringList{QStringLiteral(u"éßЖ")} << QStringLiteral(u"'éßЖ'");
    // Above FFFF a QString holds two surrogates. They must be judged as one code point: printable
    // here and kept, but escaped as a whole in the next two rows.
    QTest::newRow("emoji") << QStringList{QStringLiteral(u"\U0001F600")} << QStringLiteral(u"'\U0001F600'");
    QTest::newRow("private use above FFFF") << QStringList{QStringLiteral(u"\U000F0000")}
                                            << QStringLiteral(R"('\U000f0000')");
    QTest::newRow("unassigned above FFFF") << QStringList{QStringLiteral(u"\U0002FFFF")}
                                           << QStringLiteral(R"('\U0002ffff')");
    // The expected text is two quote characters, not an empty string, so the test does not take
    // this row for "no argument".
    QTest::newRow("empty entry") << QStringList{QString()} << QStringLiteral("''");
    QTest::newRow("several") << QStringList{QStringLiteral("--background"), QStringLiteral("x y")}
                             << QStringLiteral("'--background', 'x y'");
}

void TestStartup::argumentListLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);

    ClientProcess client;
    client.start(arguments);
    const QString program = quoted(ClientProcess::executablePath());
    // An empty expected text stands for no arguments, and then no separator may follow the path.
    // For a program P and the argument it's, the line is ['P', "it's"].
    const QString entries = expected.isEmpty() ? program : program + QStringLiteral(", ") + expected;
    QCOMPARE(firstLine(client), QLatin1Char('[') + entries + QLatin1Char(']'));
}

void TestStartup::programPathWithBackslashes()
{
    // Declared before the client, so it is destroyed after it and the link stays in place while
    // the client object exists.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral(R"(Ulvo\Soft)"));
    QVERIFY(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral(R"(/Ulvo\Chat)");
    // The client is started through a link, and the line must show the path it was started by, not
    // the link's target. On this platform a backslash is an ordinary character in a file name.
    QVERIFY(QFile::link(ClientProcess::executablePath(), program));

    ClientProcess client;
    client.start({QStringLiteral("--background")}, program);
    // replace() changes the string in place, so it works on a copy: Ulvo\Soft becomes Ulvo\\Soft.
    const QString escaped = QString(program).replace(QLatin1Char('\\'), QStringLiteral(R"(\\)"));
    QCOMPARE(firstLine(client), QStringLiteral("['%1', '--background']").arg(escaped));
}

void TestStartup::splashWhileLoadingThenWindow()
{
    TestHttpServer server;
    QVERIFY(server.start());
    server.route(QStringLiteral("/"), settlingPage);
    XMapRecorder recorder;
    QVERIFY(recorder.start());

    ClientProcess client;
    client.loadServiceFrom(server);
    client.start();

    QTRY_COMPARE_WITH_TIMEOUT(recorder.mappedWindows(splashSize).size(), 1, startTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.mappedWindows(windowSize).size(), 1, startTimeout);
    // A negative unmappedAt means the window is still up. The entries are read only after this
    // wait; with -1 in the splash entry the order check below would fail.
    QTRY_VERIFY(recorder.mappedWindows(splashSize).first().unmappedAt >= 0);

    const XMapRecorder::MappedWindow splash = recorder.mappedWindows(splashSize).first();
    const XMapRecorder::MappedWindow window = recorder.mappedWindows(windowSize).first();
    QCOMPARE(window.geometry, QRect(QPoint(50, 50), windowSize));
    // Together with the next check this asks for an overlap: times of 100 for the splash, 900 for
    // the window and 950 for the splash's end pass, while 100, 900 and 850 would leave a gap with
    // nothing on screen.
    QVERIFY(splash.mappedAt < window.mappedAt);
    QVERIFY2(window.mappedAt < splash.unmappedAt, "the window shows before the splash closes");
    QCOMPARE(window.unmappedAt, -1);

    // After the argument line: the overlay's INFO line and the load's percentages.
    QTRY_VERIFY(client.outputLines().contains(QStringLiteral("100")));
    const QStringList lines = client.outputLines();
    QCOMPARE(lines.first(), QStringLiteral("['%1']").arg(ClientProcess::executablePath()));
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    for (const QString &line : lines.mid(1)) {
        if (line.startsWith(QLatin1String("INFO: ")))
            continue;
        // The digits are checked first because toInt() returns 0 for text that is no number, which
        // would pass the limit below.
        QVERIFY2(digits.match(line).hasMatch(), qPrintable(line));
        QVERIFY2(line.toInt() <= 100, qPrintable(line));
    }
}

void TestStartup::backgroundMapsNeitherSplashNorWindow()
{
    TestHttpServer server;
    QVERIFY(server.start());
    server.route(QStringLiteral("/"), settlingPage);
    server.route(QStringLiteral("/settled"), QByteArrayLiteral("ok"));
    bool settled = false;
    connect(&server, &TestHttpServer::requestReceived, this, [&settled](const TestHttpServer::Request &request) {
        // Once set, the flag stays set, whatever requests follow.
        settled = settled || request.url.path() == QLatin1String("/settled");
    });
    XMapRecorder recorder;
    QVERIFY(recorder.start());

    ClientProcess client;
    client.loadServiceFrom(server);
    client.start({QStringLiteral("--background")});

    // The server answers from this event loop: wait with it running.
    QTRY_VERIFY_WITH_TIMEOUT(client.outputLines().contains(QStringLiteral("100")), startTimeout);
    // Looking at the windows right after "100" could pass merely because a window had not come up
    // yet; the later request gives it time to appear.
    QTRY_VERIFY_WITH_TIMEOUT(settled, startTimeout);
    QTRY_VERIFY(XDisplay::trayIconOf(client.process().processId()) != 0);
    // A client that had died would map no window either, so it must still be running for the check
    // below to count.
    QCOMPARE(client.process().state(), QProcess::Running);

    // Popups (the start-up balloon) may show; no window of the client's own does.
    for (const XMapRecorder::MappedWindow &window : recorder.mappedWindows())
        QVERIFY2(window.overrideRedirect, qPrintable(describe(recorder.mappedWindows())));
}

void TestStartup::missingConsoleChangesNothing_data()
{
    QTest::addColumn<bool>("closed"); // the streams closed at the start, or a reader that goes away

    QTest::newRow("standard streams closed") << true;
    QTest::newRow("reader of standard output gone") << false;
}

// Neither case leaves output to read, so the mapped main window is the sign that the load went
// through.
void TestStartup::missingConsoleChangesNothing()
{
    QFETCH(bool, closed);

    TestHttpServer server;
    QVERIFY(server.start());
    server.route(QStringLiteral("/"), settlingPage);
    XMapRecorder recorder;
    QVERIFY(recorder.start());

    ClientProcess client;
    client.loadServiceFrom(server);
    if (closed) {
        // The shell takes the path after the script as $0 and closes descriptors 0, 1 and 2. Its
        // exec keeps the process id, so processId() is the client's own when /proc is read below.
        client.start({QStringLiteral("-c"), QStringLiteral(R"(exec "$0" <&- >&- 2>&-)"),
                      ClientProcess::executablePath()},
                     QStringLiteral("/bin/sh"));
    } else {
        client.start();
        // Lines written from then on meet a pipe without a reader, and the SIGPIPE this raises
        // ends a process by default.
        client.process().closeReadChannel(QProcess::StandardOutput);
    }

    // It writes its lines all the way to the end of the load, and shows the window.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.mappedWindows(windowSize).size(), 1, startTimeout);
    QCOMPARE(client.process().state(), QProcess::Running);
    if (closed) {
        // Lines and warnings go nowhere, not into whatever took the streams' numbers.
        const QString fds = QStringLiteral("/proc/%1/fd/").arg(client.process().processId());
        // A newly opened file takes the lowest free descriptor, so closed streams left alone would
        // soon be some other file or socket. A descriptor that is still closed has no link here,
        // and the empty target fails too.
        for (const QString &fd : {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")})
            QCOMPARE(QFile::symLinkTarget(fds + fd), QStringLiteral("/dev/null"));
    }
}

// The test itself needs no GUI, only an event loop for the server and the client process.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
