#include "Support/EventLoopWait.h"
#include "Support/LoadScaledTime.h"
#include "VelmoraCore/Platform/Desktop/AnsweringKeychain.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::loadScaled;
using dantrel::test::runEventLoopUntil;
using GateClock = std::chrono::steady_clock;
using State = KeychainAnswers::State;

const KeychainClient::Query storedItem{QStringLiteral("com.dantrel.test.stored"), QString()};
const KeychainClient::Query checkItem{QStringLiteral("com.dantrel.test.check"), QString()};

// A desktop keychain holding one item, whose every request waits until the
// test opens its gate (as a Secret Service that does not answer holds
// libsecret), counting the requests that reached it. Shared with the
// keychain's thread, which may still wait in it when a test ends.
class GatedDesktopKeychain {
public:
    ~GatedDesktopKeychain() { open(); }

    void open() {
        const std::lock_guard lock(state_->mutex);
        state_->open = true;
        state_->opened.notify_all();
    }
    int calls() const {
        const std::lock_guard lock(state_->mutex);
        return state_->calls;
    }

    KeychainClient client() const {
        KeychainClient client;
        client.copyMatching = [state = state_](const KeychainClient::Query& query,
                                               std::optional<QByteArray>& result) {
            std::unique_lock lock(state->mutex);
            ++state->calls;
            state->opened.wait(lock, [&state] { return state->open; });
            if (query == storedItem) {
                result = QByteArray("sk-stored");
                return KeychainClient::success;
            }
            return KeychainClient::itemNotFound;
        };
        client.add = [state = state_](const KeychainClient::Query&, const QByteArray&) {
            std::unique_lock lock(state->mutex);
            ++state->calls;
            state->opened.wait(lock, [&state] { return state->open; });
            return KeychainClient::success;
        };
        client.deleteItem = [state = state_](const KeychainClient::Query&) {
            std::unique_lock lock(state->mutex);
            ++state->calls;
            state->opened.wait(lock, [&state] { return state->open; });
            return KeychainClient::itemNotFound;
        };
        return client;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
        int calls = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A read of the stored item on a thread of its own.
std::future<std::pair<KeychainClient::Status, std::optional<QByteArray>>>
readElsewhere(const KeychainClient& client) {
    return std::async(std::launch::async, [client] {
        std::optional<QByteArray> result;
        const KeychainClient::Status status = client.copyMatching(storedItem, result);
        return std::pair(status, result);
    });
}

template <typename Result>
bool answeredWithin(std::future<Result>& future, std::chrono::milliseconds limit) {
    return runEventLoopUntil([&future] { return future.wait_for(0s) == std::future_status::ready; },
                             limit);
}

TEST(AnsweringKeychainTest, AKeyringThatAnswersHandsEveryRequestOn) {
    GatedDesktopKeychain desktop;
    desktop.open();
    const AnsweringKeychain keychain(desktop.client(), checkItem);
    const KeychainClient client = keychain.client();
    ASSERT_EQ(client.answers.get(), &keychain.answers());
    ASSERT_TRUE(runEventLoopUntil([&] { return keychain.answers().state() == State::answering; }));

    std::optional<QByteArray> read;
    EXPECT_EQ(client.copyMatching(storedItem, read), KeychainClient::success);
    EXPECT_EQ(read, QByteArray("sk-stored"));
    std::optional<QByteArray> missing = QByteArray("left over");
    EXPECT_EQ(client.copyMatching(checkItem, missing), KeychainClient::itemNotFound);
    EXPECT_EQ(missing, std::nullopt);
    EXPECT_EQ(client.add(storedItem, "sk-new"), KeychainClient::success);
    EXPECT_EQ(client.deleteItem(checkItem), KeychainClient::itemNotFound);
    // The check and the four requests.
    EXPECT_EQ(desktop.calls(), 5);
}

// Nothing waits on the keyring on the main thread before it has answered;
// other threads wait their turn and hear the real answer.
TEST(AnsweringKeychainTest, BeforeTheFirstAnswerTheMainThreadHearsAtOnceAndOthersWait) {
    GatedDesktopKeychain desktop;
    const AnsweringKeychain keychain(desktop.client(), checkItem, loadScaled(10s));
    const KeychainClient client = keychain.client();
    ASSERT_TRUE(runEventLoopUntil([&] { return desktop.calls() == 1; })) << "no check was made";

    const GateClock::time_point asked = GateClock::now();
    std::optional<QByteArray> read;
    EXPECT_EQ(client.copyMatching(storedItem, read), KeychainClient::notAvailable);
    EXPECT_EQ(client.add(storedItem, "sk-typed"), KeychainClient::notAvailable);
    EXPECT_LT(GateClock::now() - asked, 500ms);
    EXPECT_EQ(read, std::nullopt);
    EXPECT_EQ(keychain.answers().state(), State::checking);

    auto elsewhere = readElsewhere(client);
    EXPECT_FALSE(answeredWithin(elsewhere, 200ms));
    desktop.open();
    ASSERT_TRUE(answeredWithin(elsewhere, loadScaled(10s)));
    const auto [status, secret] = elsewhere.get();
    EXPECT_EQ(status, KeychainClient::success);
    EXPECT_EQ(secret, QByteArray("sk-stored"));
    ASSERT_TRUE(runEventLoopUntil([&] { return keychain.answers().state() == State::answering; }));
    // The main thread's requests never reached the desktop's keychain.
    EXPECT_EQ(desktop.calls(), 2);
}

// One bounded wait, then every request fails at once without reaching the
// keyring, until a check a recheck interval later is answered.
TEST(AnsweringKeychainTest, AKeyringThatDoesNotAnswerCostsOneWaitAndIsCheckedAgainLater) {
    GatedDesktopKeychain desktop;
    const std::chrono::milliseconds wait = 300ms;
    const std::chrono::milliseconds recheck = loadScaled(1500ms);
    const AnsweringKeychain keychain(desktop.client(), checkItem, wait, recheck);
    const KeychainClient client = keychain.client();

    const GateClock::time_point asked = GateClock::now();
    auto elsewhere = readElsewhere(client);
    ASSERT_TRUE(answeredWithin(elsewhere, loadScaled(5s)));
    const std::chrono::nanoseconds waited = GateClock::now() - asked;
    EXPECT_EQ(elsewhere.get().first, KeychainClient::notAvailable);
    EXPECT_GE(waited, wait - 50ms);
    EXPECT_LT(waited, loadScaled(wait + 1s));
    ASSERT_TRUE(
        runEventLoopUntil([&] { return keychain.answers().state() == State::notAnswering; }));

    // Known not to answer: every request, on any thread, fails at once.
    const GateClock::time_point later = GateClock::now();
    for (int request = 0; request < 10; ++request) {
        std::optional<QByteArray> read;
        EXPECT_EQ(client.copyMatching(storedItem, read), KeychainClient::notAvailable);
        EXPECT_EQ(client.add(storedItem, "sk-typed"), KeychainClient::notAvailable);
        EXPECT_EQ(client.deleteItem(storedItem), KeychainClient::notAvailable);
        auto other = readElsewhere(client);
        ASSERT_TRUE(answeredWithin(other, loadScaled(1s)));
        EXPECT_EQ(other.get().first, KeychainClient::notAvailable);
    }
    EXPECT_LT(GateClock::now() - later, loadScaled(1s));
    EXPECT_EQ(desktop.calls(), 1) << "only the first check reached the keyring";

    // The keyring answers again (the stuck check ends, too late to count);
    // the next check finds it answering.
    desktop.open();
    ASSERT_TRUE(runEventLoopUntil([&] { return keychain.answers().state() == State::answering; },
                                  loadScaled(10s)));
    EXPECT_GE(GateClock::now() - asked, recheck);
    EXPECT_EQ(desktop.calls(), 2);
    std::optional<QByteArray> read;
    EXPECT_EQ(client.copyMatching(storedItem, read), KeychainClient::success);
    EXPECT_EQ(read, QByteArray("sk-stored"));
}

// A client outliving its keychain fails at once.
TEST(AnsweringKeychainTest, AClientThatOutlivesItsKeychainFailsAtOnce) {
    GatedDesktopKeychain desktop;
    desktop.open();
    KeychainClient client;
    {
        const AnsweringKeychain keychain(desktop.client(), checkItem);
        client = keychain.client();
        ASSERT_TRUE(
            runEventLoopUntil([&] { return keychain.answers().state() == State::answering; }));
    }
    std::optional<QByteArray> read;
    EXPECT_EQ(client.copyMatching(storedItem, read), KeychainClient::notAvailable);
    EXPECT_EQ(read, std::nullopt);
}

} // namespace
} // namespace velmora
