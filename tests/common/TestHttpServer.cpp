/*
 * Each accepted socket gets its own readyRead handler, which collects bytes until a request head
 * is complete, parses it, emits requestReceived() and passes it to answer(). answer() looks the
 * path up among the routes and writes the reply whole, cut short, held back in part or not at all.
 * The rest of a held reply waits in m_heldReplies until releaseHeldReplies() sends it. The
 * connection stays open after a whole reply, so one socket can carry several requests.
 */
#include "TestHttpServer.h"

#include <QTcpSocket>

#include <utility>

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            handleConnection(socket);
    });
}

bool TestHttpServer::start()
{
    // Port 0 lets the system pick a free port, so port(), url() and chromiumFlags() give usable
    // values only after this has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpServer::port() const
{
    return m_server.serverPort();
}

QUrl TestHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

QUrl TestHttpServer::serviceUrl(const QString &path)
{
    return QUrl(QStringLiteral("http://localhost") + path);
}

QByteArray TestHttpServer::chromiumFlags() const
{
    // The engine sends loopback addresses past a proxy; "<-loopback>" takes that rule back
    // for localhost alone. localhost is a secure context as it is, so its pages may ask for
    // the camera and the microphone (fake devices, no prompt of the engine's own).
    return QByteArrayLiteral("--proxy-server=http://127.0.0.1:") + QByteArray::number(port())
        + " --proxy-bypass-list=<-loopback>;127.0.0.1"
          " --use-fake-device-for-media-stream --disable-gpu";
}

void TestHttpServer::route(const QString &path, Handler handler)
{
    // A second handler for the same path replaces the first.
    m_routes.insert(path, std::move(handler));
}

void TestHttpServer::route(const QString &path, const QByteArray &html)
{
    // The lambda holds its own copy of the page, as it outlives this call.
    route(path, [html](const Request &) {
        Reply reply;
        reply.body = html;
        return reply;
    });
}

void TestHttpServer::handleConnection(QTcpSocket *socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        // A head may arrive in pieces, or several at once. Whatever lacks its closing blank line
        // is kept in the socket's property and put before the next bytes.
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        qsizetype end;
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            buffer.remove(0, end + 4);
            const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
            Request request;
            request.method = requestLine.value(0);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                // Only the first colon separates: "Host: localhost:8080" becomes "host" with
                // "localhost:8080". Lines with no colon, or with nothing before it, are skipped.
                const qsizetype colon = lines.at(i).indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                           lines.at(i).mid(colon + 1).trimmed());
            }
            const QByteArray target = requestLine.value(1);
            request.url = target.startsWith('/')
                ? QUrl(QStringLiteral("http://") + QString::fromLatin1(request.headers.value("host"))
                       + QString::fromLatin1(target))
                : QUrl(QString::fromLatin1(target));
            // Emitted before the reply is chosen, so requests that end in a 404 or are withheld
            // are reported too.
            emit requestReceived(request);
            answer(socket, request);
        }
        socket->setProperty("buffer", buffer);
    });
}

void TestHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    // path() leaves out the query, so "/a?x=1" finds the route "/a".
    const auto route = m_routes.constFind(request.url.path());
    Reply reply;
    if (route == m_routes.constEnd()) {
        reply.status = 404;
        reply.body = "not found";
    } else {
        reply = (*route)(request);
    }
    if (reply.withhold)
        return;

    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status)
        + (reply.status < 400 ? " OK\r\n" : " Error\r\n");
    head += "Content-Type: " + reply.contentType + "\r\n";
    // The full size is announced even when less is sent: with a body of 1000 bytes and cutAfter
    // 400, the client is promised 1000 and can tell that 600 are missing.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    socket->write(head);
    // Tested before cutAfter, so a reply that sets both is held, not cut.
    if (reply.holdAfter >= 0) {
        socket->write(reply.body.left(reply.holdAfter));
        m_heldReplies.append({socket, reply.body.mid(reply.holdAfter)});
        return;
    }
    if (reply.cutAfter >= 0) {
        socket->write(reply.body.left(reply.cutAfter));
        socket->flush();
        // Closing this way still sends what is waiting to be written, so the bytes before the cut
        // go out first.
        socket->disconnectFromHost();
        return;
    }
    socket->write(reply.body);
}

void TestHttpServer::releaseHeldReplies()
{
    // The list is emptied before anything is written, so each remainder is sent at most once.
    const auto held = std::exchange(m_heldReplies, {});
    for (const auto &[socket, rest] : held) {
        // The pointer is null when the client has disconnected meanwhile and the socket was
        // deleted.
        if (socket)
            socket->write(rest);
    }
}
