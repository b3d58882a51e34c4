#pragma once

#include "VelmoraCore/Account/Account.h"

#include <optional>

namespace velmora {

// The account manager's published state. signedIn and refreshing carry the
// account; the two are never equal, even for the same account.
class AccountSession {
public:
    enum class State {
        // A session exists and the account is known.
        signedIn,
        // A session exists and its tokens are being renewed.
        refreshing,
        signedOut,
        signingIn,
    };

    static AccountSession signedIn(Account account);
    static AccountSession refreshing(Account account);
    static AccountSession signedOut();
    static AccountSession signingIn();

    State state() const { return state_; }
    // The account of signedIn and refreshing; none otherwise.
    const std::optional<Account>& account() const { return account_; }

    bool operator==(const AccountSession&) const = default;

private:
    AccountSession(State state, std::optional<Account> account);

    State state_;
    std::optional<Account> account_;
};

} // namespace velmora
