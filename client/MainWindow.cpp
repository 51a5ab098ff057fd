/*
 * Builds the window around a single web view and ties it to the splash, the stored settings, the
 * tray and the download announcer. The constructor's steps run in a fixed order because later ones
 * use what earlier ones made: the page needs the profile, the tab needs the view, and the signal
 * connections need the page. After that the engine's signals drive everything: a finished load
 * closes the splash, and a download request goes to the announcer first and to the save dialog
 * only if it is new. The outcome of a download comes back as a tray message.
 */
#include "MainWindow.h"

#include "ArgumentListLine.h"
#include "ChatService.h"
#include "DataFiles.h"
#include "DownloadAnnouncer.h"
#include "DownloadPath.h"
#include "LaunchOptions.h"
#include "MySplashScreen.h"
#include "OverlayCompanion.h"
#include "StandardOutput.h"
#include "WindowPlacement.h"

#include <QSS.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

const QString sizeKey = QStringLiteral("size");
const QString posKey = QStringLiteral("pos");
const QString stateKey = QStringLiteral("state");
constexpr QSize defaultSize(800, 600);

LaunchOptions launchOptions()
{
    // Built afresh from the application's arguments on each call, so a QCoreApplication must exist
    // by then.
    return LaunchOptions(QCoreApplication::arguments());
}

// A stored value of another kind than its key's (the store is a file the user may
// edit) counts as absent.
template<typename T>
T storedValue(const QSettings &settings, const QString &key, const T &fallback)
{
    // A missing key takes the same way out: its invalid variant has no type that could match, so
    // the fallback is returned.
    const QVariant value = settings.value(key);
    if (value.metaType() != QMetaType::fromType<T>())
        return fallback;
    return value.value<T>();
}

QSize storedSize(const QSettings &settings)
{
    const QSize size = storedValue(settings, sizeKey, defaultSize);
    // A stored size of 0×600 is valid to QSize but has no area, so it also gives 800×600.
    return size.isValid() && !size.isEmpty() ? size : defaultSize;
}

QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

QRect primaryScreenArea()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    // With no screen attached this is a null rectangle, and the list of areas above is empty.
    return primary ? primary->availableGeometry() : QRect();
}

} // namespace

MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_downloads(std::make_unique<DownloadAnnouncer>())
{
    // Works together with the transparent page background that main() sets; an opaque page would
    // cover the effect.
    setAttribute(Qt::WA_TranslucentBackground, true);
    setWindowIcon(QIcon(DataFiles::windowIcon));
    printLine(argumentListLine(QCoreApplication::arguments()));
    OverlayCompanion::start(QCoreApplication::applicationDirPath());
    createSplash();
    restoreGeometryFromSettings();
    createProfile();
    createTabs();
    createBrowser();
    browser->setUrl(launchOptions().startPage());
    addBrowserTab();
    connectLoadAndDownloadSignals();
    setCentralWidget(tabs);
    browser->settings()->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, true);
}

// Members are destroyed before the base class deletes its child widgets, so left to Qt the page
// would go after its profile.
MainWindow::~MainWindow()
{
    // The view and its page go first: the profile they live on must outlive them.
    delete tabs;
}

void MainWindow::createSplash()
{
    // Created even when it is not to be shown, so that loadFinish() can close it without a check.
    splash = std::make_unique<MySplashScreen>(DataFiles::splashAnimation);
    splash->setFixedSize(QSize(360, 360));
    if (launchOptions().showsSplash())
        splash->show();
}

void MainWindow::restoreGeometryFromSettings()
{
    // Kept as a member because closeEvent() writes to the same store.
    settingsprof = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                               QStringLiteral("UlvoSoft"), QStringLiteral("UlvoChat"));
    resize(storedSize(*settingsprof));
    move(storedValue(*settingsprof, posKey, WindowPlacement::defaultPosition));

    // Takes the geometry the widget really has after the two calls above, which can differ from
    // the stored one where size limits apply.
    const QRect placed = WindowPlacement::reachable(QRect(pos(), size()), availableScreenAreas(),
                                                    primaryScreenArea());
    resize(placed.size());
    move(placed.topLeft());

    // The window's present state is the fallback, so restoring without a stored value changes
    // nothing.
    const QByteArray currentState = saveState();
    restoreState(settingsprof->value(stateKey, currentState).toByteArray());
}

void MainWindow::createProfile()
{
    // The storage name makes this a profile that is kept on disk; one built without a name is off
    // the record and would forget its cookies at exit.
    profile = std::make_unique<QWebEngineProfile>(QStringLiteral("Default"));
    // Session cookies are written to disk as well, so a login that relies on them can survive a
    // restart.
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    profile->cookieStore()->loadAllCookies();
}

void MainWindow::createTabs()
{
    // Has no parent until setCentralWidget() takes it over at the end of the constructor.
    tabs = new QTabWidget;
    tabs->setStyleSheet(QStringLiteral("QTabWidget::pane { background: transparent; border:0; }\n"
                                       "QTabBar::tab { background: transparent; }"));
    // The single tab is never offered for choice; with the bar hidden and the pane's border
    // removed, only the view is seen.
    tabs->tabBar()->hide();
}

void MainWindow::createBrowser()
{
    browser = new QWebEngineView;
    QSS::load_stylesheet(browser, DataFiles::styleSheet);
    // A page is bound to its profile when it is constructed, so the view's default page cannot be
    // moved over and is replaced. The view is the parent and deletes the page with itself.
    auto *webpage = new QWebEnginePage(profile.get(), browser);
    connect(webpage, &QWebEnginePage::featurePermissionRequested, this,
            &MainWindow::onFeaturePermissionRequested);
    browser->setPage(webpage);
    // settings() belongs to the current page, so these lines must follow setPage(); set earlier,
    // they would change the page that was replaced.
    browser->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    browser->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
}

void MainWindow::addBrowserTab()
{
    tabs->setCurrentIndex(tabs->addTab(browser, QString()));
}

void MainWindow::connectLoadAndDownloadSignals()
{
    connect(browser, &QWebEngineView::loadProgress, this, &MainWindow::loading);
    connect(browser, &QWebEngineView::loadFinished, this, &MainWindow::loadFinish);
    connect(browser->page()->profile(), &QWebEngineProfile::downloadRequested, this,
            &MainWindow::on_downloadRequested);
    connect(m_downloads.get(), &DownloadAnnouncer::finished, this, &MainWindow::onDownloadFinished);
    connect(m_downloads.get(), &DownloadAnnouncer::failed, this, &MainWindow::onDownloadFailed);
}

void MainWindow::setTrayIcon(QSystemTrayIcon *tray)
{
    m_tray = tray;
}

void MainWindow::onFeaturePermissionRequested(const QUrl &url, QWebEnginePage::Feature feature)
{
    printLine(QStringLiteral("Linux or macOS platform."));
    // The origin alone decides: the kind of feature is not looked at, so the service is granted
    // whatever it asks for and every other origin is refused.
    const QWebEnginePage::PermissionPolicy policy = ChatService::isServiceOrigin(url)
        ? QWebEnginePage::PermissionGrantedByUser
        : QWebEnginePage::PermissionDeniedByUser;
    browser->page()->setFeaturePermission(url, feature, policy);
}

void MainWindow::showApp()
{
    // Shown first, because a hidden window cannot be activated.
    show();
    activateWindow();
}

void MainWindow::loading(int e)
{
    printLine(QString::number(e));
}

void MainWindow::loadFinish()
{
    // Runs after a failed load too, since the slot does not take the signal's success flag; the
    // splash therefore never waits for a page that cannot load.
    if (launchOptions().showsWindowOnLoad())
        show();
    splash->close();
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    // Stored as QSize and QPoint, the exact types that storedValue() insists on at the next start.
    settingsprof->setValue(sizeKey, size());
    settingsprof->setValue(posKey, pos());
    hide();
    // The close goes through, yet the program lives on, because main() turned off quitting with
    // the last window.
    e->accept();
}

void MainWindow::on_downloadRequested(QWebEngineDownloadRequest *download)
{
    // The engine decides as soon as this returns: a request left unanswered is cancelled.
    if (m_downloads->takeBack(download))
        return;

    // The server's own suggestion: downloadFileName() is already that name placed in the
    // profile's download folder, where ".." has become the name of the folder above it.
    const QString old_path = DownloadPath::bareFileName(download->suggestedFileName());
    // Only the last extension counts: "backup.tar.gz" gives the filter "*.gz".
    const QString suffix = QFileInfo(old_path).suffix();
    // Blocks in the dialog's own event loop, so the request stays undecided until the user has
    // answered.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save File"), old_path,
                                                      QStringLiteral("*.") + suffix);
    // The dialog was cancelled; returning without accepting makes the engine cancel the download.
    if (path.isEmpty())
        return;
    const std::optional<DownloadPath::Target> target = DownloadPath::split(path);
    if (!target)
        return;

    printLine(QStringLiteral("Download to: ") + path);
    // The place has to be set before accepting, and follow() expects an accepted request. Without
    // follow() no tray message would come, and a request handed back for resumption would ask the
    // user again.
    DownloadAnnouncer::acceptAt(download, *target);
    m_downloads->follow(download, path);
}

void MainWindow::onDownloadFinished(const QString &fn)
{
    if (m_tray)
        m_tray->showMessage(fn, QStringLiteral("Download finished sucessfully."));
}

void MainWindow::onDownloadFailed(const QString &fn, const QString &reason)
{
    if (!m_tray)
        return;
    // The reason is empty when the engine's wording does not fit the interruption, so no colon is
    // left dangling.
    const QString text = reason.isEmpty() ? QStringLiteral("Download failed.")
                                          : QStringLiteral("Download failed: %1").arg(reason);
    m_tray->showMessage(fn, text);
}
