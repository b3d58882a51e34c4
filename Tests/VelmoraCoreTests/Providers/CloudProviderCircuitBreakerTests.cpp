/*
 * Drives a per-key circuit breaker through closed, open and half-open with a clock the tests move
 * by hand, so no test waits for real time. Recorded failures open a key once enough come in a row.
 * After the recovery interval an availability check lets calls through again, and the next
 * recorded outcome either closes the key or opens it for a new interval. Log messages are captured
 * to pin the wording and level of the transitions.
 */
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using State = CloudProviderCircuitBreaker::State;

class CloudProviderCircuitBreakerTest : public testing::Test {
protected:
    // Declared before breaker_, which is constructed with it.
    dantrel::test::ManualClock clock_;
    // Opens after 5 consecutive failures and allows recovery after 60 seconds.
    CloudProviderCircuitBreaker breaker_{5, 60.0, clock_};
    const QString openAI_ = QStringLiteral("OpenAI");

    void fail(const QString& key, int times) {
        for (int index = 0; index < times; ++index) {
            breaker_.recordFailure(key);
        }
    }
};

TEST_F(CloudProviderCircuitBreakerTest, UnknownKeyIsClosedAndAvailable) {
    EXPECT_EQ(breaker_.state(openAI_), State::closed);
    EXPECT_TRUE(breaker_.isAvailable(openAI_));
}

TEST_F(CloudProviderCircuitBreakerTest, OnlyConsecutiveFailuresOpenAKey) {
    // Eight failures in total, but the success between them restarts the count, so neither run of
    // four reaches 5.
    fail(openAI_, 4);
    breaker_.recordSuccess(openAI_);
    fail(openAI_, 4);
    EXPECT_EQ(breaker_.state(openAI_), State::closed);
    EXPECT_TRUE(breaker_.isAvailable(openAI_));

    // The fifth failure since that success, which is exactly the threshold.
    breaker_.recordFailure(openAI_);
    EXPECT_EQ(breaker_.state(openAI_), State::open);
    EXPECT_FALSE(breaker_.isAvailable(openAI_));
}

TEST_F(CloudProviderCircuitBreakerTest, OpenKeyAdmitsCallsOnceTheRecoveryIntervalHasPassed) {
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.CircuitBreaker"));
    fail(openAI_, 5);

    // One millisecond short of the 60 seconds, to pin the boundary from below.
    clock_.advance(59s + 999ms);
    EXPECT_FALSE(breaker_.isAvailable(openAI_));
    EXPECT_EQ(breaker_.state(openAI_), State::open);

    // Reaching the interval exactly is enough; it need not be exceeded.
    clock_.advance(1ms);
    EXPECT_TRUE(breaker_.isAvailable(openAI_));
    EXPECT_EQ(breaker_.state(openAI_), State::halfOpen);
    // Half-open admits every caller until an outcome is recorded.
    EXPECT_TRUE(breaker_.isAvailable(openAI_));

    breaker_.recordSuccess(openAI_);
    EXPECT_EQ(breaker_.state(openAI_), State::closed);

    const auto messages = log.messages();
    // Three transitions give three messages. The first four failures, the refused check and the
    // second admitted check log nothing. The assertion is fatal because the entries are indexed
    // next.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0],
              std::pair(QtCriticalMsg, QStringLiteral("Circuit breaker opened for OpenAI — 5 "
                                                      "consecutive failures")));
    EXPECT_EQ(messages[1],
              std::pair(QtInfoMsg, QStringLiteral("Circuit breaker half-open for OpenAI — "
                                                  "allowing recovery attempt")));
    EXPECT_EQ(messages[2],
              std::pair(QtInfoMsg, QStringLiteral("Circuit breaker closed for OpenAI — provider "
                                                  "recovered")));
}

TEST_F(CloudProviderCircuitBreakerTest, FailureInHalfOpenReopensForAnotherFullInterval) {
    fail(openAI_, 5);
    clock_.advance(60s);
    // Needed for its effect as well as its answer: the failure below has to arrive in half-open.
    ASSERT_TRUE(breaker_.isAvailable(openAI_));

    // The failure comes at 70 seconds, and that one failure is enough to reopen the key. The new
    // interval runs from there: at 129 seconds the call is still refused, at 130 it is admitted.
    // Counted from the half-open moment at 60, the call at 129 would already pass.
    clock_.advance(10s);
    breaker_.recordFailure(openAI_);
    EXPECT_EQ(breaker_.state(openAI_), State::open);
    clock_.advance(59s);
    EXPECT_FALSE(breaker_.isAvailable(openAI_));
    clock_.advance(1s);
    EXPECT_TRUE(breaker_.isAvailable(openAI_));
}

TEST_F(CloudProviderCircuitBreakerTest, ReopeningAndResettingAreLogged) {
    fail(openAI_, 5);
    clock_.advance(60s);
    ASSERT_TRUE(breaker_.isAvailable(openAI_));
    // Starts only now, so the first opening and the half-open message stay out of the capture.
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.CircuitBreaker"));
    breaker_.recordFailure(openAI_);
    // Recorded while already open: counted and logged as an opening again.
    breaker_.recordFailure(openAI_);
    breaker_.resetAll();

    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0],
              std::pair(QtCriticalMsg, QStringLiteral("Circuit breaker re-opened for OpenAI — "
                                                      "recovery attempt failed")));
    // The count runs on through the openings: 5 failures at first, the failed recovery as the 6th,
    // and this one as the 7th.
    EXPECT_EQ(messages[1],
              std::pair(QtCriticalMsg, QStringLiteral("Circuit breaker opened for OpenAI — 7 "
                                                      "consecutive failures")));
    EXPECT_EQ(messages[2], std::pair(QtInfoMsg, QStringLiteral("All circuit breakers reset")));
}

TEST_F(CloudProviderCircuitBreakerTest, KeysAreIndependentAndResetForgetsThemAll) {
    // Opening one key must leave the other untouched.
    fail(QStringLiteral("Deepgram"), 5);
    EXPECT_FALSE(breaker_.isAvailable(QStringLiteral("Deepgram")));
    EXPECT_TRUE(breaker_.isAvailable(openAI_));

    breaker_.resetAll();
    EXPECT_TRUE(breaker_.isAvailable(QStringLiteral("Deepgram")));
    EXPECT_EQ(breaker_.state(QStringLiteral("Deepgram")), State::closed);
}

TEST_F(CloudProviderCircuitBreakerTest, ConcurrentFailuresAreAllCounted) {
    // The threshold equals 4 threads times 100 failures, so a single lost increment would leave
    // the key closed and fail the test.
    CloudProviderCircuitBreaker breaker(400, 60.0, clock_);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int index = 0; index < 100; ++index) {
                breaker.recordFailure(openAI_);
                // Mixes checks with the writes, so both run against the shared state at once. The
                // result is of no interest.
                breaker.isAvailable(openAI_);
            }
        });
    }
    // The threads hold references to breaker, so they must finish before it is read for the
    // verdict and destroyed.
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Exactly the 400th failure reaches the threshold.
    EXPECT_EQ(breaker.state(openAI_), State::open);
}

} // namespace
} // namespace velmora
