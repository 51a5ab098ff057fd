/*
 * Serves pages that ask for permissions, the script that does the asking, and the address it
 * reports to. What page() builds loads that script, which serve() reads from the fixtures once and
 * keeps in its route. /with-frame is put together on each request: its frame-asks value becomes
 * the frame's own ask value, so the request comes from the frame.
 */
#include "PermissionPages.h"

#include "TestHttpServer.h"

#include <QFile>
#include <QUrlQuery>

namespace PermissionPages {

namespace {

const QString scriptPath = QStringLiteral("/permission-requests.js");

QByteArray script()
{
    QFile file(QStringLiteral(ULVOCHAT_SOURCE_DIR "/tests/fixtures/permission-requests.js"));
    // qFatal() ends the test program here, since without the script no page would ask or report.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

} // namespace

QByteArray page(const QByteArray &body)
{
    return "<!doctype html><meta charset=\"utf-8\"><title>permissions</title><script src=\""
        + scriptPath.toUtf8() + "\"></script><body>" + body + "</body>";
}

QByteArray frameOf(const TestHttpServer &server, const QString &feature)
{
    const QUrl frame = server.url(QStringLiteral("/frame?ask=") + feature);
    // A frame of another origin gets these features only when the allow attribute delegates them.
    return "<iframe allow=\"camera; microphone; geolocation\" src=\"" + frame.toEncoded() + "\"></iframe>";
}

QUrl serviceWithFrame(const QString &feature)
{
    return TestHttpServer::serviceUrl(QStringLiteral("/with-frame?frame-asks=") + feature);
}

void serve(TestHttpServer &server)
{
    for (const QString &path : {QStringLiteral("/"), QStringLiteral("/rooms/7"), QStringLiteral("/other"),
                                QStringLiteral("/frame")})
        server.route(path, page());
    // The server is captured by reference because the frame's address is worked out only when the
    // page is requested.
    server.route(QStringLiteral("/with-frame"), [&server](const TestHttpServer::Request &request) {
        TestHttpServer::Reply reply;
        // Named differently from "ask", which would make the outer page ask as well.
        const QString feature = QUrlQuery(request.url).queryItemValue(QStringLiteral("frame-asks"));
        reply.body = page(frameOf(server, feature));
        return reply;
    });
    // The initialiser runs once, while routing, so a missing script shows before any page is
    // served.
    server.route(scriptPath, [source = script()](const TestHttpServer::Request &) {
        TestHttpServer::Reply reply;
        reply.contentType = "text/javascript; charset=utf-8";
        reply.body = source;
        return reply;
    });
    // The reply is fixed: the result itself travels in the query of the request.
    server.route(reportPath, [](const TestHttpServer::Request &) {
        TestHttpServer::Reply reply;
        reply.contentType = "text/plain";
        reply.body = "reported";
        return reply;
    });
}

} // namespace PermissionPages
