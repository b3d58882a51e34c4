#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// A failure of the transfer itself (no answer, a broken connection, a
// refused redirect), under the URL-loading code callers judge it by.
class URLError : public std::runtime_error {
public:
    enum class Code {
        unknown,
        cancelled,
        badURL,
        unsupportedURL,
        timedOut,
        cannotFindHost,
        cannotConnectToHost,
        networkConnectionLost,
        dnsLookupFailed,
        httpTooManyRedirects,
        resourceUnavailable,
        notConnectedToInternet,
        badServerResponse,
        secureConnectionFailed,
        cannotDecodeContentData,
    };

    URLError(Code code, std::string description);

    Code code() const noexcept { return code_; }

private:
    Code code_;
};

} // namespace kestrune
