// Downloads through the real main window: the page offers files, the save dialog is
// answered as a user would, the engine writes the file, and the "Download to: " line and
// the tray balloons tell what happened. The server offers attachments and download links,
// holds transfers back and cuts them short.
#include <BalloonWatcher.h>
#include <DownloadOffers.h>
#include <MainWindow.h>
#include <SaveDialogDriver.h>
#include <StandardOutputCapture.h>
#include <SystemTray.h>
#include <TestEnvironment.h>
#include <TestHttpServer.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

using Balloon = BalloonWatcher::Balloon;
using DownloadOffers::bodyOf;
using DownloadOffers::longLines;
using DownloadOffers::shortLines;

namespace {

// Filters the captured output in downloadLines() and also starts the expected lines, so the tests
// compare whole lines, trailing space of the prefix included.
const QString linePrefix = QStringLiteral("Download to: ");
// Compared with the balloon text character for character; a change of wording in the window has to
// be made here too.
const QString finishedText = QStringLiteral("Download finished sucessfully.");
// In milliseconds. It is an upper bound, since the waiting macros go on as soon as their condition
// holds.
constexpr int transferTimeout = 15000;

// Fills in title and text alone. The balloon's hasIcon keeps its default here, and
// savedWhereChosen() checks it separately.
Balloon succeeded(const QString &fn)
{
    return Balloon{fn, finishedText};
}

// A file that can't be opened gives nullopt, which keeps a missing file apart from an empty one.
std::optional<QByteArray> fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Hidden entries are listed because names such as ".bashrc" are among the expected files, and a
// stray hidden file must show up as well. Sorting by name gives lists that can be compared
// directly. A directory that doesn't exist gives an empty list, so the checks on the default
// download folder hold whether or not it was ever created.
QStringList entriesOf(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// One window, tray icon and server serve the whole run, because starting the engine and embedding
// the icon are slow. The directory, the output capture and the dialog driver are made anew for
// each test. The usual order in a test is to prepare the dialog's answer, click a link, wait for
// the balloon, and then compare everything else without waiting.
class TestDownloads : public QObject
{
    Q_OBJECT

public:
    explicit TestDownloads(TestEnvironment &) {}

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void suggestedNames_data();
    void suggestedNames();
    void savedWhereChosen_data();
    void savedWhereChosen();
    void cancelledDialog();
    void severalAtOnce_data();
    void severalAtOnce();
    void cutShortOnce_data();
    void cutShortOnce();
    void failures_data();
    void failures();

private:
    // A download as it looked when the engine handed it over. The id and the suggested name are
    // copied, so they can still be read after the engine has deleted the request.
    struct Handed
    {
        // Becomes null when the request is deleted; cancelledDialog() waits for exactly that.
        QPointer<QWebEngineDownloadRequest> request;
        quint32 id;
        QString suggested;
    };

    // Clicks a link on the page; with `downloadName` set, a link with a download attribute.
    void clickLink(const QString &href, const std::optional<QString> &downloadName = std::nullopt);
    void offerAttachment(const QString &name);
    // The name may hold a subfolder, as in "a/report.pdf", but the folder has to be created first.
    QString chosen(const QString &name) const { return m_dir->filePath(name); }
    QStringList downloadLines() { return m_output->linesStartingWith(linePrefix); }
    // The argument is an index into m_handed, in order of arrival, and not the engine's download
    // id.
    bool inProgress(qsizetype handed) const;
    QString defaultDownloadDirectory() const;

    TestHttpServer m_server;
    // Declared after the server and before the tray. Members are destroyed in reverse order, so
    // the tray goes before the window it was built on, and the server outlives both.
    std::unique_ptr<MainWindow> m_web;
    std::unique_ptr<SystemTray> m_tray;
    BalloonWatcher m_balloons;
    // In order of arrival. A download that the engine resumes is handed over again, so one id can
    // appear more than once.
    QList<Handed> m_handed;
    // Filled while the server answers, through the routes that DownloadOffers::serve() sets up.
    // cutShortOnce() reads from it how the engine asked for the rest of a file.
    QList<QByteArray> m_rangesAsked;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandardOutputCapture> m_output;
    std::unique_ptr<SaveDialogDriver> m_dialogs;
};

// The order matters: the server must run and its flags must be in the environment before the
// window is made, since the engine reads them when it starts. A skip in this function skips the
// whole class.
void TestDownloads::initTestCase()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        QSKIP("no system tray on this display (run under tests/with-display.sh)");

    QVERIFY(m_server.start());
    m_server.route(QStringLiteral("/"), QByteArrayLiteral("<!doctype html><title>UlvoChat</title><body></body>"));
    DownloadOffers::serve(m_server, m_rangesAsked);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", m_server.chromiumFlags());

    // Qt by default quits the application when the last visible window closes; dialogs and windows
    // close here while the tests still need the event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("UlvoChat"));
    m_web = std::make_unique<MainWindow>();
    // The spy is in place before the event loop runs again, so the end of the first page load
    // can't slip past it. The tests then start with a page that can run the link script.
    QSignalSpy loaded(m_web->webView(), &QWebEngineView::loadFinished);
    m_tray = std::make_unique<SystemTray>(m_web.get());
    QVERIFY(loaded.wait(20000));
    QVERIFY(loaded.first().first().toBool());

    // Balloons need the icon embedded in the tray host.
    const auto trayIconShown = [] {
        // The widget behind the tray icon belongs to a private class of Qt, so it is looked up by
        // class name among the top-level widgets.
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *window) {
            return window->inherits("QSystemTrayIconSys") && window->isVisible();
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(trayIconShown(), 5000);

    // Connected after the window: each request is seen once the window has answered it.
    connect(m_web->webView()->page()->profile(), &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest *request) {
                // The id and name are read now, while the request surely exists. For a cancelled
                // dialog the engine deletes it soon afterwards.
                m_handed.append({request, request->id(), request->suggestedFileName()});
            });
}

// Runs before each data row, so counts and indexes in the tests start from zero: m_handed.first()
// is the row's own first download.
void TestDownloads::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_output = std::make_unique<StandardOutputCapture>();
    m_dialogs = std::make_unique<SaveDialogDriver>();
    m_balloons.clear();
    m_handed.clear();
    m_rangesAsked.clear();
}

// Runs after a failed test too. A reply still held by a case that stopped halfway is let go first,
// so its transfer doesn't hang on into the next row. The fixtures then go in reverse order of
// creation, and the directory takes the saved files with it.
void TestDownloads::cleanup()
{
    m_server.releaseHeldReplies();
    m_dialogs.reset();
    m_output.reset();
    m_dir.reset();
}

// Only starts the download: the script runs asynchronously in the page, so callers have to wait
// for a dialog, a request or a balloon. The link must be in the document for the click and is
// removed straight after it.
void TestDownloads::clickLink(const QString &href, const std::optional<QString> &downloadName)
{
    // JSON does the quoting for the script: a name with one backslash, dir\evil.txt, arrives as
    // "dir\\evil.txt" and is read back unchanged. A missing name becomes null, which the script
    // tells apart from an empty one. The text is inserted in a single arg() call, so percent signs
    // in an encoded address aren't taken for placeholders.
    const QJsonArray arguments{href, downloadName ? QJsonValue(*downloadName) : QJsonValue()};
    const QString script = QStringLiteral(
        "(([href, name]) => { const a = document.createElement('a'); a.href = href;"
        " if (name !== null) a.download = name; document.body.append(a); a.click(); a.remove(); })(%1)")
        .arg(QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact)));
    m_web->webView()->page()->runJavaScript(script);
}

// The name travels percent-encoded in the query, "../../x.txt" as "..%2F..%2Fx.txt", so its
// slashes don't change the path of the address. No download attribute is set, which leaves the
// naming to the server's reply.
void TestDownloads::offerAttachment(const QString &name)
{
    clickLink(QStringLiteral("/attachment?name=") + QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

// Can be polled from the moment of the click: it is false while the request hasn't arrived and
// false once it has been deleted. The tests of size and pointer must come before the state is
// read.
bool TestDownloads::inProgress(qsizetype handed) const
{
    return m_handed.size() > handed && m_handed.at(handed).request
        && m_handed.at(handed).request->state() == QWebEngineDownloadRequest::DownloadInProgress;
}

// The folder the engine would use by itself. Tests expect it to stay empty, since a file there
// would mean that the chosen path was not used.
QString TestDownloads::defaultDownloadDirectory() const
{
    return m_web->webView()->page()->profile()->downloadPath();
}

void TestDownloads::suggestedNames_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("asLinkName"); // else as an attachment's name
    QTest::addColumn<QString>("prefilled");
    QTest::addColumn<QString>("filter");

    // Keeps the values in the order of the columns above, which the stream operators rely on.
    const auto row = [](const char *name, const QString &offered, bool asLinkName, const QString &prefilled,
                        const QString &filter) {
        QTest::newRow(name) << offered << asLinkName << prefilled << filter;
    };
    // The expected filter is built from what follows the last dot: "report.pdf" gives "*.pdf",
    // "archive.tar.gz" gives "*.gz". With nothing after the dot, or no dot at all, "*." is left,
    // and ".bashrc" counts wholly as a suffix.
    row("attachment report.pdf", QStringLiteral("report.pdf"), false, QStringLiteral("report.pdf"), QStringLiteral("*.pdf"));
    row("attachment archive.tar.gz", QStringLiteral("archive.tar.gz"), false, QStringLiteral("archive.tar.gz"), QStringLiteral("*.gz"));
    row("attachment without a dot", QStringLiteral("README"), false, QStringLiteral("README"), QStringLiteral("*."));
    row("attachment with a trailing dot", QStringLiteral("notes."), false, QStringLiteral("notes."), QStringLiteral("*."));
    row("attachment .bashrc", QStringLiteral(".bashrc"), false, QStringLiteral(".bashrc"), QStringLiteral("*.bashrc"));
    // From here on the offered name holds a path, and the last part alone is expected:
    // "../../x.txt" gives "x.txt" and "/etc/evil.txt" gives "evil.txt".
    row("attachment climbing out", QStringLiteral("../../x.txt"), false, QStringLiteral("x.txt"), QStringLiteral("*.txt"));
    row("attachment in a subfolder", QStringLiteral("a/b.txt"), false, QStringLiteral("b.txt"), QStringLiteral("*.txt"));
    row("attachment absolute", QStringLiteral("/etc/evil.txt"), false, QStringLiteral("evil.txt"), QStringLiteral("*.txt"));
    // A name of one or two dots stands for a directory and can't name a file, so "download" is
    // expected in its place.
    row("attachment ..", QStringLiteral(".."), false, QStringLiteral("download"), QStringLiteral("*."));
    row("attachment .", QStringLiteral("."), false, QStringLiteral("download"), QStringLiteral("*."));
    // The name holds a single backslash, doubled only by the C++ literal. It is expected to part
    // folders just as a slash does, although it is an ordinary character in Linux file names.
    row("attachment with a backslash", QStringLiteral("dir\\evil.txt"), false, QStringLiteral("evil.txt"), QStringLiteral("*.txt"));
    row("link report.pdf", QStringLiteral("report.pdf"), true, QStringLiteral("report.pdf"), QStringLiteral("*.pdf"));
    row("link .bashrc", QStringLiteral(".bashrc"), true, QStringLiteral(".bashrc"), QStringLiteral("*.bashrc"));
    row("link climbing out", QStringLiteral("../../x.txt"), true, QStringLiteral("x.txt"), QStringLiteral("*.txt"));
    row("link absolute", QStringLiteral("/etc/evil.txt"), true, QStringLiteral("evil.txt"), QStringLiteral("*.txt"));
    row("link ..", QStringLiteral(".."), true, QStringLiteral("download"), QStringLiteral("*."));
    row("link with a backslash", QStringLiteral("dir\\evil.txt"), true, QStringLiteral("evil.txt"), QStringLiteral("*.txt"));
}

// The dialog offers a bare name, whatever the server sent; kept as it is, the file
// lands in the folder the user picked, and nowhere else.
void TestDownloads::suggestedNames()
{
    QFETCH(QString, offered);
    QFETCH(bool, asLinkName);
    QFETCH(QString, prefilled);
    QFETCH(QString, filter);

    // The picked folder lies inside the temporary one, so a file that landed one level too high
    // would appear beside "picked" in the listing of m_dir below.
    const QString folder = chosen(QStringLiteral("picked"));
    QVERIFY(QDir().mkpath(folder));
    // The answer has to be ready before the click, because the dialog opens as soon as the request
    // arrives.
    m_dialogs->saveInto(folder);
    if (asLinkName)
        clickLink(QStringLiteral("/data?tag=") + QString::fromLatin1(QUrl::toPercentEncoding(offered)), offered);
    else
        offerAttachment(offered);

    // The balloon comes at the end of the transfer, so once it is there the dialog, the printed
    // line and the file can be compared without further waiting.
    QTRY_COMPARE_WITH_TIMEOUT(m_balloons.count(), 1, transferTimeout);
    QCOMPARE(m_handed.size(), 1);
    qInfo() << "the engine suggested" << m_handed.first().suggested;
    // value(0) gives an empty record when no dialog was seen, so the count check below reports the
    // failure instead of an out-of-range access.
    const SaveDialogDriver::Seen dialog = m_dialogs->seen().value(0);
    QCOMPARE(m_dialogs->count(), 1);
    QCOMPARE(dialog.caption, QStringLiteral("Save File"));
    QCOMPARE(dialog.fileName, prefilled);
    QCOMPARE(dialog.nameFilters, QStringList{filter});
    // The folder is not the server's choice: the dialog opens where a plain name opens it.
    QCOMPARE(dialog.directory, QDir::current().canonicalPath());

    const QString path = folder + QLatin1Char('/') + prefilled;
    QCOMPARE(m_balloons.balloons(), QList{succeeded(prefilled)});
    QCOMPARE(downloadLines(), QStringList{linePrefix + path});
    // The expected bytes depend on the offered name, so content from a different offer would not
    // match.
    QCOMPARE(fileBytes(path), bodyOf(offered, shortLines));
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("picked")});
    QCOMPARE(entriesOf(folder), QStringList{prefilled});
    QCOMPARE(entriesOf(defaultDownloadDirectory()), QStringList());
}

void TestDownloads::savedWhereChosen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existing");

    QTest::newRow("the suggested name") << QStringLiteral("report.pdf") << false;
    QTest::newRow("another name and suffix") << QStringLiteral("summary 2024.txt") << false;
    QTest::newRow("over a file that is there") << QStringLiteral("report.pdf") << true;
}

void TestDownloads::savedWhereChosen()
{
    QFETCH(QString, name);
    QFETCH(bool, existing);

    // For the overwriting row the old file has other content, and it is closed at the end of the
    // block, so it is on disk before the dialog meets it.
    const QString path = chosen(name);
    if (existing) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the file that was there before\n");
    }
    m_dialogs->saveAs(path);
    offerAttachment(QStringLiteral("report.pdf"));

    QTRY_COMPARE_WITH_TIMEOUT(m_balloons.count(), 1, transferTimeout);
    QCOMPARE(m_balloons.balloons(), QList{succeeded(name)});
    QVERIFY2(m_balloons.balloons().first().hasIcon, "not the two-argument balloon with its default icon");
    QCOMPARE(m_dialogs->count(), 1);
    // The question whether to overwrite must come when the file was there and stay away when it
    // wasn't; one comparison covers both.
    QCOMPARE(m_dialogs->seen().first().askedToOverwrite, existing);
    QCOMPARE(downloadLines(), QStringList{linePrefix + path});
    // Comparing the whole content shows that an old file was replaced and not appended to.
    QCOMPARE(fileBytes(path), bodyOf(QStringLiteral("report.pdf"), shortLines));
    // A partial file left behind under another name would show up here.
    QCOMPARE(entriesOf(m_dir->path()), QStringList{name});
}

// Nothing happens for a cancelled dialog; the next request asks again.
void TestDownloads::cancelledDialog()
{
    m_dialogs->cancel();
    offerAttachment(QStringLiteral("first.pdf"));
    // The dialog is counted first and the request afterwards, because the test's own slot runs
    // after the window has dealt with the request. That is why the two are waited for separately.
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->count(), 1, transferTimeout);
    QTRY_COMPARE(m_handed.size(), 1);
    // Left unanswered, the request is cancelled and deleted by the engine.
    QTRY_VERIFY(!m_handed.first().request);

    m_dialogs->saveAs(chosen(QStringLiteral("second.pdf")));
    offerAttachment(QStringLiteral("second.pdf"));
    QTRY_COMPARE_WITH_TIMEOUT(m_balloons.count(), 1, transferTimeout);

    // Two dialogs but one line and one balloon: the cancelled request left neither, and the second
    // click brought up a dialog of its own.
    QCOMPARE(m_dialogs->count(), 2);
    QVERIFY(m_dialogs->seen().last().answered);
    QCOMPARE(m_balloons.balloons(), QList{succeeded(QStringLiteral("second.pdf"))});
    QCOMPARE(downloadLines(), QStringList{linePrefix + chosen(QStringLiteral("second.pdf"))});
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("second.pdf")});
    QCOMPARE(entriesOf(defaultDownloadDirectory()), QStringList());
}

void TestDownloads::severalAtOnce_data()
{
    QTest::addColumn<QString>("slowPath");
    QTest::addColumn<QString>("fastPath");

    QTest::newRow("two names") << QStringLiteral("slow.bin") << QStringLiteral("fast.bin");
    // Both balloons carry the same title in this row, so the files and printed lines have to show
    // that the paths were kept apart.
    QTest::newRow("one name in two folders") << QStringLiteral("a/report.pdf") << QStringLiteral("b/report.pdf");
}

// Each download has its own path and its own balloon, shown when it ends.
void TestDownloads::severalAtOnce()
{
    QFETCH(QString, slowPath);
    QFETCH(QString, fastPath);
    // The balloon names the file without its folder, so "a/report.pdf" is expected as
    // "report.pdf".
    const QString slowName = QFileInfo(slowPath).fileName();
    const QString fastName = QFileInfo(fastPath).fileName();
    // For a plain name such as "slow.bin" the path is ".", which is the temporary directory itself
    // and already exists.
    QVERIFY(QDir(m_dir->path()).mkpath(QFileInfo(slowPath).path()));
    QVERIFY(QDir(m_dir->path()).mkpath(QFileInfo(fastPath).path()));

    m_dialogs->saveAs(chosen(slowPath));
    clickLink(QStringLiteral("/held?tag=slow"), QStringLiteral("slow.bin"));
    // The first dialog must have been answered before a second answer is prepared. The request is
    // recorded after the window has answered it, so a transfer in progress proves that the first
    // answer was used.
    QTRY_VERIFY_WITH_TIMEOUT(inProgress(0), transferTimeout);

    m_dialogs->saveAs(chosen(fastPath));
    clickLink(QStringLiteral("/data?tag=fast"), QStringLiteral("fast.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(m_balloons.count(), 1, transferTimeout);
    QCOMPARE(m_balloons.balloons(), QList{succeeded(fastName)});
    // Shows that the first balloon came while the slow transfer was still open, so it can't have
    // waited for both.
    QVERIFY(inProgress(0));

    m_server.releaseHeldReplies();
    QTRY_COMPARE_WITH_TIMEOUT(m_balloons.count(), 2, transferTimeout);
    // Balloons come in the order in which downloads end, fast before slow, while the printed lines
    // below follow the order of acceptance, slow before fast. The extra parentheses keep the macro
    // from splitting the braced list at its comma.
    QCOMPARE(m_balloons.balloons(), (QList{succeeded(fastName), succeeded(slowName)}));
    QCOMPARE(m_dialogs->count(), 2);
    QCOMPARE(downloadLines(), (QStringList{linePrefix + chosen(slowPath), linePrefix + chosen(fastPath)}));
    QCOMPARE(fileBytes(chosen(slowPath)), bodyOf(QStringLiteral("slow"), longLines));
    QCOMPARE(fileBytes(chosen(fastPath)), bodyOf(QStringLiteral("fast"), shortLines));
}

void TestDownloads::cutShortOnce_data()
{
    QTest::addColumn<bool>("validators");

    QTest::newRow("resumed where it broke off") << true;
    QTest::newRow("started again") << false;
}

// The engine's own resumption completes the transfer: one question, one line, the
// whole file where the user chose, and only the success balloon.
void TestDownloads::cutShortOnce()
{
    QFETCH(bool, validators);
    // The row's name doubles as the tag in the address and as the seed of the expected body, so
    // the two rows transfer different content.
    const QString tag = QTest::currentDataTag();

    const QString path = chosen(QStringLiteral("flaky.bin"));
    m_dialogs->saveAs(path);
    // HTTP validators let a client make sure that the rest it asks for belongs to the same file;
    // without them it has to fetch the whole file again.
    clickLink(QStringLiteral("/flaky?tag=") + tag + (validators ? QStringLiteral("&validators") : QString()),
              QStringLiteral("flaky.bin"));

    QTRY_COMPARE_WITH_TIMEOUT(m_balloons.count(), 1, transferTimeout);
    QCOMPARE(m_balloons.balloons(), QList{succeeded(QStringLiteral("flaky.bin"))});
    // The whole body is compared, so bytes lost or repeated at the break would be noticed.
    QCOMPARE(fileBytes(path), bodyOf(tag, longLines));
    QCOMPARE(m_dialogs->count(), 1);
    QCOMPARE(downloadLines(), QStringList{linePrefix + path});
    QCOMPARE(entriesOf(m_dir->path()), QStringList{QStringLiteral("flaky.bin")});
    QCOMPARE(entriesOf(defaultDownloadDirectory()), QStringList());

    // What makes this case: the engine handed the download back to be accepted again.
    QVERIFY2(m_handed.size() >= 2, "the engine did not hand the download back");
    // The same id shows that this is one download handed over again and not a second one.
    QCOMPARE(m_handed.last().id, m_handed.first().id);
    // Two requests are expected, the one that was cut short and the one that completed the file.
    QCOMPARE(m_rangesAsked.size(), 2);
    // The range of a resumed request starts at the byte where the first reply was cut. The row
    // with validators must ask for it and the other row must not, so a single comparison with the
    // flag checks both.
    const QByteArray rest = "bytes=" + QByteArray::number(DownloadOffers::cutBytes) + '-';
    QCOMPARE(m_rangesAsked.last().startsWith(rest), validators);
}

void TestDownloads::failures_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("cancelInProgress");
    QTest::addColumn<QString>("text");

    // The engine gives up after a few resumptions, reporting a reason it has no words for.
    QTest::newRow("cut short every time") << QStringLiteral("/broken?tag=broken") << false
                                          << QStringLiteral("Download failed.");
    // Here the engine has words for the reason, so they follow a colon; where it has none, the
    // sentence ends in a full stop.
    QTest::newRow("not found") << QStringLiteral("/missing") << false
                               << QStringLiteral("Download failed: The server does not have the requested data");
    // The reply is held back, so the transfer can't finish before the test cancels it.
    QTest::newRow("cancelled in progress") << QStringLiteral("/held?tag=held") << true
                                           << QStringLiteral("Download failed.");
}

// A download that fails after acceptance says so, once, and never that it succeeded.
void TestDownloads::failures()
{
    QFETCH(QString, href);
    QFETCH(bool, cancelInProgress);
    QFETCH(QString, text);

    m_dialogs->saveAs(chosen(QStringLiteral("doomed.bin")));
    clickLink(href, QStringLiteral("doomed.bin"));
    if (cancelInProgress) {
        // The request doesn't exist until the dialog has been answered, so the test has to wait
        // before it can call cancel().
        QTRY_VERIFY_WITH_TIMEOUT(inProgress(0), transferTimeout);
        m_handed.first().request->cancel();
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_balloons.count(), 1, transferTimeout);
    QCOMPARE(m_balloons.balloons(), (QList{Balloon{QStringLiteral("doomed.bin"), text}}));

    // A second download, to its end: any late word on the first would have come by then.
    m_dialogs->saveAs(chosen(QStringLiteral("after.bin")));
    clickLink(QStringLiteral("/data?tag=after"), QStringLiteral("after.bin"));
    QTRY_COMPARE_WITH_TIMEOUT(m_balloons.count(), 2, transferTimeout);
    // The complete list is compared again, so a repeated failure or a success reported for the
    // first file would make it differ.
    QCOMPARE(m_balloons.balloons(),
             (QList{Balloon{QStringLiteral("doomed.bin"), text}, succeeded(QStringLiteral("after.bin"))}));
    QCOMPARE(m_dialogs->count(), 2);
    QCOMPARE(downloadLines(), (QStringList{linePrefix + chosen(QStringLiteral("doomed.bin")),
                                           linePrefix + chosen(QStringLiteral("after.bin"))}));
    QCOMPARE(entriesOf(defaultDownloadDirectory()), QStringList());
}

ULVO_TEST_MAIN(TestDownloads)

#include "tst_downloads.moc"
