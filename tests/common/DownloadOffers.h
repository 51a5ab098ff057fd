#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class TestHttpServer;

// The files a test server offers to the download tests, by path:
//   /attachment?name=N   an attachment under the name N, sent raw (percent-encoded in filename*)
//   /data?tag=T          bytes without a name of their own, for links with a download attribute
//   /held?tag=T          the head and a first part at once, the rest on releaseHeldReplies()
//   /missing             404
//   /broken?tag=T        with a validator, and cut short every time, also when asked for the rest
//   /flaky?tag=T         cut short the first time a tag is asked for, whole afterwards; with
//                        "&validators" it has an ETag, so that the engine may ask for the rest
// The body of N or T is bodyOf(N or T, 200), or of 20000 lines for the last three. A
// "Range: bytes=N-" request gets a partial reply; every Range header that /broken and
// /flaky are asked with (empty for none) is appended to `rangesAsked`.
namespace DownloadOffers {

constexpr int shortLines = 200;
constexpr int longLines = 20000;
constexpr int heldBytes = 4096;
constexpr int cutBytes = 10000;

// A body whose every line says where it stands: a part lost, doubled or shifted shows.
QByteArray bodyOf(const QString &tag, int lines);

void serve(TestHttpServer &server, QList<QByteArray> &rangesAsked);

} // namespace DownloadOffers
