#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace velmora {

// A failure of the account service; what() is the text the sign-in view
// shows.
class AccountManagerError : public std::runtime_error {
public:
    enum class Case {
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

    // statusCode: the HTTP status of the reply that was refused, when there
    // was one.
    explicit AccountManagerError(Case errorCase, std::optional<int> statusCode = std::nullopt);

    static QString message(Case errorCase);

    Case errorCase() const noexcept { return case_; }
    std::optional<int> statusCode() const noexcept { return statusCode_; }
    QString description() const { return message(case_); }

    // Same case; the status is a detail.
    bool operator==(const AccountManagerError& other) const { return case_ == other.case_; }

private:
    Case case_;
    std::optional<int> statusCode_;
};

} // namespace velmora
