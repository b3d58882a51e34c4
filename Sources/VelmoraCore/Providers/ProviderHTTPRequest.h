#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <utility>

namespace velmora {

// One request to a provider's HTTP API, as ProviderHTTPTransport sends it.
struct ProviderHTTPRequest {
    // "GET", "POST", "DELETE", ...
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    // Sent as given, in order. Values may be secrets: nothing logs them.
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // When set, the body is sent from this file instead, read as it goes
    // out, so a large upload is never held in memory.
    std::filesystem::path bodyFile = {};
    // The longest the exchange may go without progress (the request going
    // out, the answer's head, a piece of its body) before it fails as timed
    // out. Each piece of progress starts the wait afresh, so a long body
    // that keeps arriving is not cut off.
    std::chrono::nanoseconds timeout = std::chrono::seconds(60);
    // A whole body read fails beyond this many bytes, a line read on a
    // longer line.
    qint64 maximumResponseBytes = 4 * 1024 * 1024;

    bool operator==(const ProviderHTTPRequest&) const = default;
};

} // namespace velmora
