/*
 * Builds the errors of the service client. Each factory fixes a case and passes what is known
 * about it to the private constructor, which composes the message through describe and keeps the
 * status and optional text for callers.
 */
#include "DantrelAPIError.h"

#include <utility>

namespace velmora {
namespace {

std::string describe(DantrelAPIError::Case errorCase, int status,
                     const std::optional<QString>& message) {
    // An absent message adds nothing, while an empty one still adds the colon. Status 503 with the
    // text "busy" reads "server error 503: busy".
    const std::string detail = message ? ": " + message->toStdString() : std::string();
    switch (errorCase) {
    case DantrelAPIError::Case::unauthorized:
        return "unauthorized" + detail;
    case DantrelAPIError::Case::rateLimited:
        return "rate limited" + detail;
    case DantrelAPIError::Case::server:
        return "server error " + std::to_string(status) + detail;
    case DantrelAPIError::Case::transport:
        return "transport failure" + detail;
    case DantrelAPIError::Case::decoding:
        return "decoding failure" + detail;
    case DantrelAPIError::Case::invalidResponse:
        return "invalid response";
    }
    return {};
}

} // namespace

// The base class comes first in initialisation order, so describe sees the message before it is
// moved into message_.
DantrelAPIError::DantrelAPIError(Case errorCase, int status, std::optional<QString> message)
    : CaseError(errorCase, describe(errorCase, status, message))
    , status_(status)
    , message_(std::move(message)) {}

DantrelAPIError DantrelAPIError::unauthorized(std::optional<QString> message) {
    // Only server keeps an HTTP status. A 401 is told by its case, and the stored status is 0.
    return {Case::unauthorized, 0, std::move(message)};
}

// Takes a plain string, so this case always has a message; callers supply the default text
// themselves.
DantrelAPIError DantrelAPIError::rateLimited(QString message) {
    return {Case::rateLimited, 0, std::move(message)};
}

DantrelAPIError DantrelAPIError::server(int status, std::optional<QString> message) {
    return {Case::server, status, std::move(message)};
}

DantrelAPIError DantrelAPIError::transport(QString description) {
    return {Case::transport, 0, std::move(description)};
}

DantrelAPIError DantrelAPIError::decoding(QString description) {
    return {Case::decoding, 0, std::move(description)};
}

DantrelAPIError DantrelAPIError::invalidResponse() {
    return {Case::invalidResponse, 0, std::nullopt};
}

} // namespace velmora
