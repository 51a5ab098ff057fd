/*
 * Gives a test server downloads that arrive whole, pause midway, are missing or break off. Apart
 * from /missing, the handlers take a name or tag from the query and build the body with bodyOf().
 * The same tag and line count give the same bytes, so a later range can be cut from a body made
 * anew. The handlers of /broken and /flaky append to the caller's list by reference, so that list
 * has to outlive them.
 */
#include "DownloadOffers.h"

#include "TestHttpServer.h"

#include <QSet>
#include <QUrlQuery>

#include <memory>

namespace DownloadOffers {

namespace {

using Reply = TestHttpServer::Reply;
using Request = TestHttpServer::Request;

QString queryValue(const Request &request, const QString &key)
{
    // Fully decoded, so "%20" in the query comes back as a space and the name can be encoded
    // afresh for the header.
    return QUrlQuery(request.url).queryItemValue(key, QUrl::FullyDecoded);
}

void addHeader(Reply &reply, const QByteArray &name, const QByteArray &value)
{
    reply.headers.append(qMakePair(name, value));
}

Reply fileReply(const QByteArray &body)
{
    Reply reply;
    reply.contentType = "application/octet-stream";
    reply.body = body;
    return reply;
}

// The whole body, or the part that a "Range: bytes=N-" request asks for.
Reply rangedReply(const Request &request, const QByteArray &body)
{
    const QByteArray range = request.headers.value("range");
    if (!range.startsWith("bytes="))
        return fileReply(body);
    // For "bytes=10000-", mid() leaves "10000-" and the first piece of the split is "10000". An
    // end after the dash is not looked at: the reply runs to the end of the body.
    const qint64 from = range.mid(int(qstrlen("bytes="))).split('-').value(0).toLongLong();
    Reply reply = fileReply(body.mid(from));
    reply.status = 206;
    // The last position is inclusive, hence size - 1: from 10 in a body of 30 bytes gives "bytes
    // 10-29/30". The total is that of the whole body, not of the part sent.
    addHeader(reply, "Content-Range", "bytes " + QByteArray::number(from) + '-'
                                          + QByteArray::number(body.size() - 1) + '/'
                                          + QByteArray::number(body.size()));
    return reply;
}

void serveWhole(TestHttpServer &server)
{
    server.route(QStringLiteral("/attachment"), [](const Request &request) {
        const QString name = queryValue(request, QStringLiteral("name"));
        Reply reply = fileReply(bodyOf(name, shortLines));
        // Percent-encoding keeps the header plain ASCII whatever letters the name has.
        addHeader(reply, "Content-Disposition", "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(name));
        return reply;
    });
    server.route(QStringLiteral("/data"), [](const Request &request) {
        return fileReply(bodyOf(queryValue(request, QStringLiteral("tag")), shortLines));
    });
    server.route(QStringLiteral("/held"), [](const Request &request) {
        // With the tag "a", 20000 lines make 148890 bytes, so heldBytes and cutBytes both fall
        // well inside a long body.
        Reply reply = fileReply(bodyOf(queryValue(request, QStringLiteral("tag")), longLines));
        reply.holdAfter = heldBytes;
        return reply;
    });
    server.route(QStringLiteral("/missing"), [](const Request &) {
        Reply reply = fileReply("not here");
        reply.status = 404;
        return reply;
    });
}

void serveBroken(TestHttpServer &server, QList<QByteArray> &rangesAsked)
{
    server.route(QStringLiteral("/broken"), [&rangesAsked](const Request &request) {
        rangesAsked.append(request.headers.value("range"));
        Reply reply = rangedReply(request, bodyOf(queryValue(request, QStringLiteral("tag")), longLines));
        // The inner quotes are part of an ETag's syntax.
        addHeader(reply, "ETag", "\"broken\"");
        // Set on partial replies too, so a download that resumes is cut again.
        reply.cutAfter = cutBytes;
        return reply;
    });
    // Shared ownership keeps the set alive after this function returns, and copies of the handler
    // would still see the same tags.
    auto tagsAsked = std::make_shared<QSet<QString>>();
    server.route(QStringLiteral("/flaky"), [&rangesAsked, tagsAsked](const Request &request) {
        rangesAsked.append(request.headers.value("range"));
        const QString tag = queryValue(request, QStringLiteral("tag"));
        Reply reply = rangedReply(request, bodyOf(tag, longLines));
        if (QUrlQuery(request.url).hasQueryItem(QStringLiteral("validators")))
            addHeader(reply, "ETag", "\"flaky\"");
        // Tested before the tag is noted below; the other way round, no reply would be cut.
        if (!tagsAsked->contains(tag))
            reply.cutAfter = cutBytes;
        tagsAsked->insert(tag);
        return reply;
    });
}

} // namespace

QByteArray bodyOf(const QString &tag, int lines)
{
    QByteArray body;
    // Numbers start at 0, so bodyOf("a", 2) is "a 0\na 1\n".
    for (int i = 0; i < lines; ++i)
        body += tag.toUtf8() + ' ' + QByteArray::number(i) + '\n';
    return body;
}

void serve(TestHttpServer &server, QList<QByteArray> &rangesAsked)
{
    serveWhole(server);
    serveBroken(server, rangesAsked);
}

} // namespace DownloadOffers
