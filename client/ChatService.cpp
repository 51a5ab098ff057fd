#include "ChatService.h"

#include <QString>

#include <optional>

namespace ChatService {

namespace {

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return 80;
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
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

// An address without a host (about:blank, data:, file:) has an opaque origin,
// which equals no other.
std::optional<Origin> originOf(const QUrl &url)
{
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    return Origin{scheme, host, url.port(defaultPort(scheme))};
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
