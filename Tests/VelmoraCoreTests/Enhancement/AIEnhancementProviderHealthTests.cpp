/*
 * Drives the provider health tracker on a clock moved by hand, so a skip of a whole minute is
 * tested without waiting. Failures and successes are recorded per provider, and isAvailable is
 * then read on both sides of the 60-second mark. The fixture gives each test its own clock and
 * tracker, so no count carries over.
 */
#include "Support/ManualClock.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using enum AIProvider;

class AIEnhancementProviderHealthTest : public testing::Test {
protected:
    // Must stay declared before health_, which is built from it: members are initialised in
    // declaration order.
    dantrel::test::ManualClock clock_;
    AIEnhancementProviderHealth health_{clock_};
};

TEST_F(AIEnhancementProviderHealthTest, TwoFailuresInARowSkipAProviderForAMinute) {
    health_.recordFailure(openAI);
    EXPECT_TRUE(health_.isAvailable(openAI));

    health_.recordFailure(openAI);
    EXPECT_FALSE(health_.isAvailable(openAI));
    EXPECT_TRUE(health_.isAvailable(anthropic));
    EXPECT_TRUE(health_.isAvailable(ollama));

    // The two steps bracket the limit: still skipped at 59 s, available again at exactly 60 s.
    clock_.advance(59s);
    EXPECT_FALSE(health_.isAvailable(openAI));
    clock_.advance(1s);
    EXPECT_TRUE(health_.isAvailable(openAI));
    // Asked twice because the question itself must not use up the recovery.
    EXPECT_TRUE(health_.isAvailable(openAI));
}

TEST_F(AIEnhancementProviderHealthTest, AFailedRecoveryAttemptSkipsForAnotherMinute) {
    health_.recordFailure(groq);
    health_.recordFailure(groq);
    clock_.advance(60s);
    ASSERT_TRUE(health_.isAvailable(groq));

    // One failure is enough here, where a fresh provider takes two: the minute running out does
    // not clear the record.
    health_.recordFailure(groq);
    EXPECT_FALSE(health_.isAvailable(groq));
    clock_.advance(59s);
    EXPECT_FALSE(health_.isAvailable(groq));
    clock_.advance(1s);
    EXPECT_TRUE(health_.isAvailable(groq));
}

TEST_F(AIEnhancementProviderHealthTest, ASuccessClearsTheCount) {
    health_.recordFailure(mistral);
    health_.recordSuccess(mistral);
    health_.recordFailure(mistral);
    EXPECT_TRUE(health_.isAvailable(mistral));

    health_.recordFailure(mistral);
    clock_.advance(60s);
    ASSERT_TRUE(health_.isAvailable(mistral));
    // A success after the minute restores the full allowance, so the single failure that follows
    // does not skip the provider.
    health_.recordSuccess(mistral);
    health_.recordFailure(mistral);
    EXPECT_TRUE(health_.isAvailable(mistral));
}

TEST_F(AIEnhancementProviderHealthTest, IdentifiersNameTheProviderAndStayApartFromTranscription) {
    EXPECT_EQ(AIEnhancementProviderHealth::identifier(openAI),
              QStringLiteral("ai-enhancement.OpenAI"));
    EXPECT_EQ(AIEnhancementProviderHealth::identifier(ollama),
              QStringLiteral("ai-enhancement.Ollama (Local)"));
}

} // namespace
} // namespace velmora
