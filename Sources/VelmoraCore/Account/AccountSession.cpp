/*
 * Builds sessions through four factories that pair a state with its account. The private
 * constructor checks nothing, so the factories alone ensure that signedIn and refreshing carry an
 * account and the other two none.
 */
#include "AccountSession.h"

#include <utility>

namespace velmora {

AccountSession::AccountSession(State state, std::optional<Account> account)
    : state_(state), account_(std::move(account)) {}

AccountSession AccountSession::signedIn(Account account) {
    return {State::signedIn, std::move(account)};
}

AccountSession AccountSession::refreshing(Account account) {
    return {State::refreshing, std::move(account)};
}

AccountSession AccountSession::signedOut() {
    return {State::signedOut, std::nullopt};
}

AccountSession AccountSession::signingIn() {
    return {State::signingIn, std::nullopt};
}

} // namespace velmora
