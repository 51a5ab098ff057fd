#pragma once

#include <QUrl>

// The chat service the client shows: its start address (fixed when the client is
// built) and the test for its origin, the only one that is granted feature permissions.
namespace ChatService {

QUrl startUrl();

// Same origin as a browser sees it: scheme, host (in its encoded form) and port,
// with a missing port taken as the scheme's default. Paths, queries and user
// information play no part. Addresses with an opaque origin (no host, or a scheme
// other than http, https, ws, wss and ftp) equal no address, not even themselves.
bool isSameOrigin(const QUrl &a, const QUrl &b);

bool isServiceOrigin(const QUrl &url);

} // namespace ChatService
