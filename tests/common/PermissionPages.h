#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class TestHttpServer;

// Pages that ask for features (notifications, microphone, camera, screen, location) the
// way a web application does, and report what they were told to "/report" on their own
// origin: "/report?feature=<feature>&result=<granted|denied|error name>".
// Any page opened with "?ask=<feature>,<feature>" asks for those in turn once loaded;
// the script's ask('<feature>') asks for one.
namespace PermissionPages {

inline const QString reportPath = QStringLiteral("/report");

// Routes "/", "/rooms/7", "/other", "/frame", "/with-frame", the script and "/report".
void serve(TestHttpServer &server);

// A page that loads the asking script, with `body` in it.
QByteArray page(const QByteArray &body = {});

// The service's page holding a frame of the server's loopback origin (allowed to use the
// camera, the microphone and the location) that asks for `feature` once loaded.
QUrl serviceWithFrame(const QString &feature);
QByteArray frameOf(const TestHttpServer &server, const QString &feature);

} // namespace PermissionPages
