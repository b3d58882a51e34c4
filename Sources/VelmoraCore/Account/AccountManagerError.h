#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace velmora {

// The cases of AccountManagerError.
enum class AccountManagerErrorCase {
    tokenExchangeFailed,
    accountFetchFailed,
    refreshFailed,
    appleAuthorizationFailed,
    appleNonceGenerationFailed,
    appleIdentityTokenMissing,
    authCallbackRejected,
    // A browser sign-in gave up: no browser could be opened for the
    // start page, or no callback came within the sign-in limit.
    browserUnavailable,
    signInTimedOut,
};

// A failure of the account service; what() is the text the sign-in view
// shows.
class AccountManagerError : public kestrune::CaseError<AccountManagerErrorCase> {
public:
    using Case = AccountManagerErrorCase;

    // statusCode: the HTTP status of the reply that was refused, when there
    // was one.
    explicit AccountManagerError(Case errorCase, std::optional<int> statusCode = std::nullopt);

    static QString message(Case errorCase);

    std::optional<int> statusCode() const noexcept { return statusCode_; }
    QString description() const { return message(errorCase()); }

    // Same case; the status is a detail.
    bool operator==(const AccountManagerError& other) const {
        return errorCase() == other.errorCase();
    }

private:
    std::optional<int> statusCode_;
};

} // namespace velmora
