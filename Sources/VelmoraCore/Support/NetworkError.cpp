/*
 * Maps Qt's network reply errors to a smaller set of codes and gives each code a fixed English
 * text. fromReplyError() picks the code, and the constructor hands the domain, the number and the
 * text from describe() to PlatformError. A result of none means that no transport failure was
 * found, so the caller still has to look at the HTTP status.
 */
#include "NetworkError.h"

namespace velmora {

// describe() is static, so it can be called here before the object exists. The enumerator's value
// is stored as a plain int, which errorCode() casts back.
NetworkError::NetworkError(Code code)
    : PlatformError(domainName, static_cast<int>(code), describe(code)) {}

QString NetworkError::describe(Code code) {
    switch (code) {
    case Code::unknown:
        return QStringLiteral("An unknown network error occurred.");
    case Code::cancelled:
        return QStringLiteral("The request was cancelled.");
    case Code::timedOut:
        return QStringLiteral("The request timed out.");
    case Code::unsupportedURL:
        return QStringLiteral("The URL is not supported.");
    case Code::cannotFindHost:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case Code::cannotConnectToHost:
        return QStringLiteral("Could not connect to the server.");
    case Code::networkConnectionLost:
        return QStringLiteral("The network connection was lost.");
    case Code::httpTooManyRedirects:
        return QStringLiteral("The server redirected too many times or to another host.");
    case Code::notConnectedToInternet:
        return QStringLiteral("The Internet connection appears to be offline.");
    case Code::badServerResponse:
        return QStringLiteral("The server's response could not be understood.");
    case Code::dataLengthExceedsMaximum:
        return QStringLiteral("The server's response is too large.");
    case Code::secureConnectionFailed:
        return QStringLiteral("A secure connection to the server cannot be made.");
    }
    // Each enumerator returns above, so reaching this point is undefined behaviour. A new
    // enumerator needs its own case, and code must not be a number cast from outside the enum.
    Q_UNREACHABLE();
    return {};
}

// Several Qt errors share one code, so the original error cannot be recovered from the result.
// dataLengthExceedsMaximum is never produced here; code that enforces a size limit has to
// construct it itself.
std::optional<NetworkError> NetworkError::fromReplyError(QNetworkReply::NetworkError error) {
    using Reply = QNetworkReply;
    switch (error) {
    case Reply::NoError:
    // Answers with an HTTP error status.
    case Reply::ContentAccessDenied:
    case Reply::ContentOperationNotPermittedError:
    case Reply::ContentNotFoundError:
    case Reply::AuthenticationRequiredError:
    case Reply::ContentReSendError:
    case Reply::ContentConflictError:
    case Reply::ContentGoneError:
    case Reply::UnknownContentError:
    case Reply::ProtocolInvalidOperationError:
    case Reply::InternalServerError:
    case Reply::OperationNotImplementedError:
    case Reply::ServiceUnavailableError:
    case Reply::UnknownServerError:
        return std::nullopt;
    // A failing proxy is reported like a failing server, here and in the next three groups, so the
    // text for a refused proxy also reads "Could not connect to the server."
    case Reply::ConnectionRefusedError:
    case Reply::ProxyConnectionRefusedError:
        return NetworkError(Code::cannotConnectToHost);
    case Reply::RemoteHostClosedError:
    case Reply::ProxyConnectionClosedError:
        return NetworkError(Code::networkConnectionLost);
    case Reply::HostNotFoundError:
    case Reply::ProxyNotFoundError:
        return NetworkError(Code::cannotFindHost);
    case Reply::TimeoutError:
    case Reply::ProxyTimeoutError:
        return NetworkError(Code::timedOut);
    case Reply::OperationCanceledError:
        return NetworkError(Code::cancelled);
    case Reply::SslHandshakeFailedError:
        return NetworkError(Code::secureConnectionFailed);
    case Reply::TemporaryNetworkFailureError:
    case Reply::NetworkSessionFailedError:
    case Reply::BackgroundRequestNotAllowedError:
        return NetworkError(Code::notConnectedToInternet);
    // A redirect Qt refuses as insecure shares the code of a redirect loop, which is why that
    // code's text names two causes.
    case Reply::TooManyRedirectsError:
    case Reply::InsecureRedirectError:
        return NetworkError(Code::httpTooManyRedirects);
    case Reply::ProtocolUnknownError:
        return NetworkError(Code::unsupportedURL);
    // A proxy asking for credentials counts as a bad response, unlike AuthenticationRequiredError
    // from the server, which gives none above.
    case Reply::ProtocolFailure:
    case Reply::ProxyAuthenticationRequiredError:
        return NetworkError(Code::badServerResponse);
    case Reply::UnknownNetworkError:
    case Reply::UnknownProxyError:
        return NetworkError(Code::unknown);
    }
    // Reached only by a value not listed above, such as one added by another Qt release; it still
    // counts as a failure.
    return NetworkError(Code::unknown);
}

} // namespace velmora
