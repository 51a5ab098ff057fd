// One download through the client's own path: the real main window loads the service's
// page, the page's download link is clicked, the real save dialog is filled in and
// accepted, and the time from that acceptance to the download's end is printed.
//
//   bench_download OUTPUT_FILE [TIMEOUT_SECONDS]
// Prints "seconds <s> bytes <n>" and exits 0 when the file was written whole.
// Run it from the folder that holds ui/ and lib/, with a fresh HOME.

#include <MainWindow.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>

namespace {

const QString clickDownloadLink = QStringLiteral("document.getElementById('download').click();");

class DownloadRun : public QObject
{
public:
    DownloadRun(MainWindow *web, const QString &output) : m_web(web), m_output(output)
    {
        connect(web->webView(), &QWebEngineView::loadFinished, this, &DownloadRun::clickLink);
        connect(web->webView()->page()->profile(), &QWebEngineProfile::downloadRequested, this,
                &DownloadRun::watch);
        connect(&m_dialogPoll, &QTimer::timeout, this, &DownloadRun::fillDialog);
        m_dialogPoll.start(10);
    }

private:
    void clickLink()
    {
        if (!m_clicked)
            m_web->webView()->page()->runJavaScript(clickDownloadLink);
        m_clicked = true;
    }

    // Runs inside the client's modal dialog loop.
    void fillDialog()
    {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        m_dialogPoll.stop();
        dialog->selectFile(m_output);
        m_clock.start();
        static_cast<QDialog *>(dialog)->accept(); // the file dialog's own accept, as its button
    }

    // Connected after the window's own handler, so the request is decided by now.
    void watch(QWebEngineDownloadRequest *download)
    {
        if (download->state() != QWebEngineDownloadRequest::DownloadInProgress) {
            std::fprintf(stderr, "download not accepted (state %d)\n", int(download->state()));
            QCoreApplication::exit(1);
            return;
        }
        connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
                [this, download] { finish(download); });
    }

    void finish(QWebEngineDownloadRequest *download)
    {
        const double seconds = m_clock.nsecsElapsed() / 1e9;
        const qint64 written = QFileInfo(m_output).size();
        const bool whole = download->state() == QWebEngineDownloadRequest::DownloadCompleted
            && written == download->totalBytes() && written > 0;
        std::printf("seconds %.6f bytes %lld\n", seconds, static_cast<long long>(written));
        std::fflush(stdout);
        QCoreApplication::exit(whole ? 0 : 1);
    }

    MainWindow *m_web;
    QString m_output;
    QTimer m_dialogPoll;
    QElapsedTimer m_clock;
    bool m_clicked = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_download OUTPUT_FILE [TIMEOUT_SECONDS]\n");
        return 2;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setApplicationName(QStringLiteral("UlvoChat"));
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const int timeout = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 300;

    MainWindow web;
    DownloadRun run(&web, output);
    QTimer::singleShot(timeout * 1000, &app, [] {
        std::fprintf(stderr, "download did not end in time\n");
        QCoreApplication::exit(3);
    });
    return QApplication::exec();
}
