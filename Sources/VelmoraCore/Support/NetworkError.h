#pragma once

#include "VelmoraCore/Support/PlatformError.h"

#include <QNetworkReply>
#include <QString>

#include <optional>

namespace velmora {

// A request that failed in transport: no connection, a timeout, a dropped
// connection, a refused URL. Carried under the URL-loading domain
// "NSURLErrorDomain" with that domain's codes, so the failure the user sees
// (RecordingFailure) treats it like any other network failure. The
// description is a fixed text per code: never a server's words, a URL or a
// header.
class NetworkError : public PlatformError {
public:
    enum class Code {
        unknown = -1,
        cancelled = -999,
        timedOut = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        httpTooManyRedirects = -1007,
        notConnectedToInternet = -1009,
        badServerResponse = -1011,
        dataLengthExceedsMaximum = -1103,
        secureConnectionFailed = -1200,
    };

    static inline const QString domainName = QStringLiteral("NSURLErrorDomain");

    explicit NetworkError(Code code);

    Code errorCode() const noexcept { return static_cast<Code>(code()); }

    // The transport failure behind a reply's error; none for no error and for
    // the errors Qt derives from an HTTP status (404, 500, ...), where the
    // exchange itself worked and the status tells the rest.
    static std::optional<NetworkError> fromReplyError(QNetworkReply::NetworkError error);

    // "The request timed out.", "Could not connect to the server.", ...
    static QString describe(Code code);
};

} // namespace velmora
