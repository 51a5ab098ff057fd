/*
 * Keeps one entry per download id and turns the engine's two end signals into one announcement. An
 * entry is added once a request has been accepted, and is pointed at the new request when the
 * engine hands the same id back. Both handlers look the entry up first, so a replaced request is
 * ignored, and they share its announced flag, so the second signal stays silent. The entry goes
 * when the current request reports that it is finished.
 */
#include "DownloadAnnouncer.h"

#include "DownloadPath.h"

#include <QMetaEnum>
#include <QWebEngineDownloadRequest>

namespace {

// The engine's words for an interruption, where they fit it. The engine also reports
// reasons its enumeration does not name (a body shorter than announced is one), and
// then words it "Download canceled by the user", which nobody did.
QString interruptionReason(const QWebEngineDownloadRequest *download)
{
    if (download->state() != QWebEngineDownloadRequest::DownloadInterrupted)
        return QString();
    const int reason = download->interruptReason();
    const QMetaEnum reasons = QMetaEnum::fromType<QWebEngineDownloadRequest::DownloadInterruptReason>();
    // valueToKey() gives null for a number the enumeration does not name. The empty result makes
    // the window show its plain failure text.
    if (reason == QWebEngineDownloadRequest::NoReason || !reasons.valueToKey(reason))
        return QString();
    return download->interruptReasonString();
}

} // namespace

DownloadAnnouncer::DownloadAnnouncer(QObject *parent)
    : QObject(parent)
{
}

void DownloadAnnouncer::acceptAt(QWebEngineDownloadRequest *download, const DownloadPath::Target &target)
{
    download->setDownloadDirectory(target.directory);
    download->setDownloadFileName(target.fileName);
    download->accept();
}

void DownloadAnnouncer::follow(QWebEngineDownloadRequest *download, const QString &path)
{
    m_followed.insert(download->id(), Followed{path, download, false});
    connectEnd(download, path);
}

bool DownloadAnnouncer::takeBack(QWebEngineDownloadRequest *download)
{
    const auto followed = m_followed.find(download->id());
    if (followed == m_followed.end())
        return false;
    // The path was split once already, when the user chose it.
    acceptAt(download, *DownloadPath::split(followed->path));
    // The resumed transfer can end anew, so an earlier failure must not silence its outcome.
    followed->announced = false;
    // The same object handed back is already connected; connecting it again would run each handler
    // twice.
    if (followed->current != download) {
        followed->current = download;
        connectEnd(download, followed->path);
    }
    return true;
}

void DownloadAnnouncer::connectEnd(QWebEngineDownloadRequest *download, const QString &path)
{
    // The captured pointer is also the sender, so the connection ends with the object and the
    // lambda cannot outlive it.
    connect(download, &QWebEngineDownloadRequest::stateChanged, this,
            [this, download, path] { onStateChanged(download, path); });
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
            [this, download, path] { onFinishedChanged(download, path); });
}

void DownloadAnnouncer::onStateChanged(QWebEngineDownloadRequest *download, const QString &path)
{
    Followed *followed = entryOf(download);
    if (!followed || followed->announced
        || download->state() != QWebEngineDownloadRequest::DownloadInterrupted)
        return;
    // Set before the signal goes out. The entry stays, because takeBack() needs its path if the
    // download is resumed.
    followed->announced = true;
    emit failed(DownloadPath::fileNameOf(path), interruptionReason(download));
}

void DownloadAnnouncer::onFinishedChanged(QWebEngineDownloadRequest *download, const QString &path)
{
    const Followed *followed = entryOf(download);
    if (!followed || !download->isFinished())
        return;
    // Read before the removal below, which destroys the entry that followed points to.
    const bool announced = followed->announced;
    // Over for good: the engine hands a finished download back no more.
    m_followed.remove(download->id());
    if (announced)
        return;
    if (download->state() == QWebEngineDownloadRequest::DownloadCompleted)
        emit finished(DownloadPath::fileNameOf(path));
    else
        emit failed(DownloadPath::fileNameOf(path), interruptionReason(download));
}

DownloadAnnouncer::Followed *DownloadAnnouncer::entryOf(QWebEngineDownloadRequest *download)
{
    const auto followed = m_followed.find(download->id());
    // current is a QPointer and turns null when its request is deleted, so an entry can outlive
    // its request.
    if (followed == m_followed.end() || followed->current != download)
        return nullptr;
    // Points into the hash: use it only until the next insertion or removal.
    return &*followed;
}
