#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QWebEnginePage>

#include <memory>

class DownloadAnnouncer;
class MySplashScreen;
class QSystemTrayIcon;
class QTabWidget;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;

// The one main window: the chat service in a web view on a persistent profile,
// a splash screen while it loads, and a remembered size and position. Closing the
// window only hides it; the program goes on in the tray.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~MainWindow() override;

    // Download balloons go to this tray icon.
    void setTrayIcon(QSystemTrayIcon *tray);

    QWebEngineView *webView() const { return browser; }
    MySplashScreen *splashScreen() const { return splash.get(); }
    QTabWidget *tabWidget() const { return tabs; }

public slots:
    void onFeaturePermissionRequested(const QUrl &url, QWebEnginePage::Feature feature);
    void showApp();
    void on_downloadRequested(QWebEngineDownloadRequest *download);
    void onDownloadFinished(const QString &fn);
    void onDownloadFailed(const QString &fn, const QString &reason);
    void loading(int e);
    void loadFinish();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void createSplash();
    void restoreGeometryFromSettings();
    void createProfile();
    void createTabs();
    void createBrowser();
    void addBrowserTab();
    void connectLoadAndDownloadSignals();

    std::unique_ptr<MySplashScreen> splash;
    std::unique_ptr<QSettings> settingsprof;
    std::unique_ptr<QWebEngineProfile> profile;
    QTabWidget *tabs = nullptr;
    QWebEngineView *browser = nullptr;

    QPointer<QSystemTrayIcon> m_tray;
    // Declared after the profile and so destroyed before it: the download signals that
    // the profile sends as it goes find no one.
    std::unique_ptr<DownloadAnnouncer> m_downloads;
};
