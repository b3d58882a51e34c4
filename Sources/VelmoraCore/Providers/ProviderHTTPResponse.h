#pragma once

#include <QByteArray>

namespace velmora {

// A provider's whole answer. The body may hold the provider's error text:
// callers never show or log it.
struct ProviderHTTPResponse {
    // The HTTP status; 0 for an answer that is not HTTP.
    int statusCode = 0;
    QByteArray body;

    bool operator==(const ProviderHTTPResponse&) const = default;
};

} // namespace velmora
