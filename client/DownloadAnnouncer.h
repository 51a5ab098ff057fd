#pragma once

#include "DownloadPath.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QWebEngineDownloadRequest;

// Follows the downloads that the user has accepted and tells once how each one ended.
//
// The engine resumes a transfer it lost on its own, and hands the download (same id,
// but a new request object that knows nothing of the chosen place) to downloadRequested
// again. Such a request is taken back here: it goes to the place chosen before, without
// a new question. Only the newest request of a download speaks for it.
//
// An interruption that the engine resumes on its own leaves the request's state alone.
// One it gives up on turns the state to DownloadInterrupted, mostly without
// isFinishedChanged, since the user could still resume it. The end of a download is
// therefore whichever comes first: that state, or isFinishedChanged.
class DownloadAnnouncer : public QObject
{
    Q_OBJECT

public:
    explicit DownloadAnnouncer(QObject *parent = nullptr);

    // Points `download` at `target` and accepts it. The engine takes a place only before
    // the request is accepted.
    static void acceptAt(QWebEngineDownloadRequest *download, const DownloadPath::Target &target);

    // Follows `download`, just accepted to be saved at `path`.
    void follow(QWebEngineDownloadRequest *download, const QString &path);
    // Accepts `download` at the place chosen before when it is one the engine hands back
    // for resumption; false for a download seen for the first time.
    bool takeBack(QWebEngineDownloadRequest *download);

signals:
    // `fn`: the file name of the chosen path.
    void finished(const QString &fn);
    // `reason`: the engine's words for it, empty when it gives none that fits.
    void failed(const QString &fn, const QString &reason);

private:
    struct Followed
    {
        QString path;
        QPointer<QWebEngineDownloadRequest> current;
        bool announced = false;
    };

    void connectEnd(QWebEngineDownloadRequest *download, const QString &path);
    void onStateChanged(QWebEngineDownloadRequest *download, const QString &path);
    void onFinishedChanged(QWebEngineDownloadRequest *download, const QString &path);
    // The entry of `download` while it is the newest request of its download.
    Followed *entryOf(QWebEngineDownloadRequest *download);

    QHash<quint32, Followed> m_followed;
};
