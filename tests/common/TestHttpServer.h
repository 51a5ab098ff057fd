#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <functional>

// A small HTTP/1.1 server on 127.0.0.1 for the tests. It answers plain requests
// ("GET /path") and proxy requests ("GET http://host/path"), so that the client's
// engine can reach the chat service's test host through it (see chromiumFlags()).
// A reply can be cut short on the wire to test interrupted transfers.
class TestHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Reply
    {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // When >= 0, announce the whole body but send only this many bytes, then close.
        qint64 cutAfter = -1;
        // When true, send nothing and keep the connection open: a page that never loads.
        bool withhold = false;
        // When >= 0, send the head and this many bytes of the body at once, and the rest
        // only when releaseHeldReplies() is called: a transfer that stays in progress.
        qint64 holdAfter = -1;
    };
    struct Request
    {
        QByteArray method;
        QUrl url; // with the host the client asked for
        QHash<QByteArray, QByteArray> headers; // names in lower case
    };
    using Handler = std::function<Reply(const Request &)>;

    explicit TestHttpServer(QObject *parent = nullptr);

    bool start();
    quint16 port() const;

    // http://127.0.0.1:<port><path>: an origin other than the service's.
    QUrl url(const QString &path = QStringLiteral("/")) const;
    // The chat service's test address, served by this server through the engine's proxy.
    static QUrl serviceUrl(const QString &path = QStringLiteral("/"));
    // Engine flags that send the service's test host here, with fake media devices; every
    // permission request reaches the page's signal.
    QByteArray chromiumFlags() const;

    // Routes are matched on the path alone, whatever the host; unknown paths get 404.
    void route(const QString &path, Handler handler);
    void route(const QString &path, const QByteArray &html);

    // Sends the rest of every reply held back so far (see Reply::holdAfter).
    void releaseHeldReplies();

signals:
    void requestReceived(const TestHttpServer::Request &request);

private:
    void handleConnection(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);

    QTcpServer m_server;
    QHash<QString, Handler> m_routes;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_heldReplies;
};
