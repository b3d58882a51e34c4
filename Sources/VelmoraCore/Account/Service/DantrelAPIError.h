#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace velmora {

// The cases of DantrelAPIError.
enum class DantrelAPIErrorCase {
    // Status 401; payload: the service's message, if any.
    unauthorized,
    // Status 429; payload: a message, always present.
    rateLimited,
    // Any other status from 400 on; payload: status and message.
    server,
    // The request itself failed; payload: the failure's description.
    transport,
    // The body failed to encode or the reply to decode; payload: the
    // description.
    decoding,
    // The reply is not an HTTP response.
    invalidResponse,
};

// Why a request of DantrelAPIClient failed. Carries no text of its own for
// the user; what() describes the case for logs.
class DantrelAPIError : public kestrune::CaseError<DantrelAPIErrorCase> {
public:
    using Case = DantrelAPIErrorCase;

    static inline const QString rateLimitedDefaultMessage = QStringLiteral(
        "Dantrel Cloud is temporarily handling too many requests. Wait a moment and try again.");

    static DantrelAPIError unauthorized(std::optional<QString> message);
    static DantrelAPIError rateLimited(QString message);
    static DantrelAPIError server(int status, std::optional<QString> message);
    static DantrelAPIError transport(QString description);
    static DantrelAPIError decoding(QString description);
    static DantrelAPIError invalidResponse();

    // The status of server; 0 otherwise.
    int status() const noexcept { return status_; }
    const std::optional<QString>& message() const noexcept { return message_; }

    bool operator==(const DantrelAPIError& other) const {
        return errorCase() == other.errorCase() && status_ == other.status_ &&
               message_ == other.message_;
    }

private:
    DantrelAPIError(Case errorCase, int status, std::optional<QString> message);

    int status_;
    std::optional<QString> message_;
};

} // namespace velmora
