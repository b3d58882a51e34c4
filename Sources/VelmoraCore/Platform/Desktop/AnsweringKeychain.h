#pragma once

#include "VelmoraCore/Contracts/Keychain/KeychainAnswers.h"
#include "VelmoraCore/Contracts/Keychain/KeychainClient.h"

#include <chrono>
#include <memory>

namespace velmora {

// The program's keychain over a keychain that may not answer: the desktop's
// Secret Service on a session bus where nobody serves it (a bus that
// dbus-launch started for a session that had none), whose every request
// would wait out libsecret's 25 s. Each request runs on a thread of this
// keychain's own, in the order asked; its caller waits for the answer at
// most answerWait. A request left unanswered that long makes the keychain
// known as not answering (KeychainAnswers), and from then on every request
// fails at once (notAvailable) without reaching the desktop's keychain,
// until a check is answered: the first one recheckInterval after the
// unanswered request, then every recheckInterval, one at a time, on the
// keychain's thread. A check answered in time makes it answer again.
//
// A check starts at construction. Until it is answered, a request made on
// the main thread fails at once instead of waiting: nothing at launch waits
// on the keyring there, and what shows or uses keys learns from
// KeychainAnswers when it answers. Requests from other threads wait their
// turn. Secrets stay in memory only, for as long as a request holds them.
//
// Build and destroy on the main thread. The clients it hands out may outlive
// it; their requests then fail at once. A request still running in the
// desktop's keychain when it goes is left to end on its own thread.
class AnsweringKeychain {
public:
    // How long a caller waits for an answer.
    static constexpr std::chrono::milliseconds answerWait{3000};
    // How long after a request went unanswered the next check is made.
    static constexpr std::chrono::milliseconds recheckInterval{30'000};
    // An item the program never stores, which a check reads.
    static inline const KeychainClient::Query checkQuery{
        QStringLiteral("com.dantrel.keyring-check"), QString()};

    // desktop: the keychain the requests go to; its check reads the item
    // checkQuery names (none needs to exist).
    AnsweringKeychain(KeychainClient desktop, KeychainClient::Query checkQuery,
                      std::chrono::milliseconds wait = answerWait,
                      std::chrono::milliseconds recheck = recheckInterval);
    ~AnsweringKeychain();
    AnsweringKeychain(const AnsweringKeychain&) = delete;
    AnsweringKeychain& operator=(const AnsweringKeychain&) = delete;

    // The keychain as its callers use it; its answers are this one's.
    KeychainClient client() const;
    const KeychainAnswers& answers() const { return *answers_; }

private:
    struct Requests;

    std::shared_ptr<KeychainAnswers> answers_;
    std::shared_ptr<Requests> requests_;
};

} // namespace velmora
