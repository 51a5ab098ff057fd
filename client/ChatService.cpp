#include "ChatService.h"

#include <QString>

#include <optional>

namespace ChatService {

namespace {

// The schemes whose addresses have an origin of scheme, host and port, with the
// port a missing one stands for. Every other address (about:, data:, file:, blob:,
// the engine's own chrome: pages) has an opaque origin.
int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return 80;
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    if (scheme == QLatin1String("ftp"))
        return 21;
    return -1;
}

struct Origin
{
    QString scheme;
    QString host;
    int port = -1;

    bool operator==(const Origin &other) const
    {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

// A browser ends the authority at a backslash, so in "https://evil.example\@good.example/"
// it sees the host evil.example where QUrl sees user information and good.example.
bool hostIsAmbiguous(const QUrl &url)
{
    const QLatin1Char backslash('\\');
    return url.userName(QUrl::FullyDecoded).contains(backslash)
        || url.password(QUrl::FullyDecoded).contains(backslash);
}

// Hosts compare in their encoded (punycode) form, so that a Unicode name and its
// ASCII form are one host and a look-alike stays another.
std::optional<Origin> originOf(const QUrl &url)
{
    if (!url.isValid() || hostIsAmbiguous(url))
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const int port = defaultPort(scheme);
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (port < 0 || host.isEmpty())
        return std::nullopt;
    return Origin{scheme, host, url.port(port)};
}

} // namespace

QUrl startUrl()
{
    return QUrl(QStringLiteral(ULVOCHAT_SERVICE_URL));
}

bool isSameOrigin(const QUrl &a, const QUrl &b)
{
    const std::optional<Origin> originA = originOf(a);
    const std::optional<Origin> originB = originOf(b);
    return originA && originB && *originA == *originB;
}

bool isServiceOrigin(const QUrl &url)
{
    return isSameOrigin(url, startUrl());
}

} // namespace ChatService
