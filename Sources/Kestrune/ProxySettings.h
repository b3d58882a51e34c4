#pragma once

#include <optional>
#include <string>

namespace kestrune {

// The proxies the hub transport goes through, one per scheme of the address
// fetched, as read from the environment by ModelRegistry. A scheme without a
// proxy is fetched directly.
struct ProxySettings {
    struct Endpoint {
        // As libcurl reads it back (an IPv6 address keeps its brackets).
        std::string host;
        int port = 0;

        friend bool operator==(const Endpoint&, const Endpoint&) = default;
    };

    std::optional<Endpoint> https;
    std::optional<Endpoint> http;

    friend bool operator==(const ProxySettings&, const ProxySettings&) = default;
};

} // namespace kestrune
