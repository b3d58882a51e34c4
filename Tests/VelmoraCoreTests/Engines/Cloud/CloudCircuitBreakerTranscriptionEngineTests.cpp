/*
 * Runs the circuit breaker wrapper around a scripted engine and a real breaker on a manual clock.
 * The fixture and the wrapper share one breaker, so a test can set its state under the key "Groq"
 * before a call and read it afterwards. Together the tests cover a success, a refusal, which
 * errors count as failures, and whether errors come through unchanged.
 */
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Cloud/CloudCircuitBreakerTranscriptionEngine.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Providers/CloudProviderConsentError.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <system_error>

namespace velmora {
namespace {

using State = CloudProviderCircuitBreaker::State;
using dantrel::test::runTask;

// An engine that answers with what the test scripts and counts its calls.
class ScriptedEngine final : public TranscriptionEngine {
public:
    explicit ScriptedEngine(std::function<TranscriptionResult()> answer)
        : answer_(std::move(answer)) {}

    using TranscriptionEngine::transcribe;
    // Records the call before running the answer, so a call that throws is counted too. The
    // exception leaves through the task and reaches whoever awaits it.
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token) override {
        ++calls;
        lastFile = audioFile;
        lastLanguage = language;
        co_return answer_();
    }

    int calls = 0;
    std::filesystem::path lastFile;
    std::optional<QString> lastLanguage;

private:
    std::function<TranscriptionResult()> answer_;
};

// Keeps the error's concrete type: the lambda holds its own copy and throws it as Error, so
// handlers that choose by type see what a real engine would throw. Passing it as a base class
// would slice it.
template <typename Error>
std::function<TranscriptionResult()> throwing(Error error) {
    return [error]() -> TranscriptionResult {
        throw error;
    };
}

class CloudCircuitBreakerTranscriptionEngineTest : public testing::Test {
protected:
    // Declared before breaker_, whose initializer uses it; members are initialized in declaration
    // order.
    dantrel::test::ManualClock clock_;
    // Opens on the first counted failure, so one call shows whether it counted.
    std::shared_ptr<CloudProviderCircuitBreaker> breaker_ =
        std::make_shared<CloudProviderCircuitBreaker>(1, 60.0, clock_);

    // Shares the engine rather than taking sole ownership, so a test that keeps its own pointer
    // can read the call count and arguments afterwards.
    CloudCircuitBreakerTranscriptionEngine wrap(std::shared_ptr<ScriptedEngine> engine) {
        return {CloudProvider::groq, std::move(engine), breaker_};
    }
};

TEST_F(CloudCircuitBreakerTranscriptionEngineTest, SuccessPassesThroughAndClosesTheKey) {
    const TranscriptionResult expected(QStringLiteral("hello"), QStringLiteral("en"), 1.5,
                                       QStringLiteral("en"));
    const auto engine = std::make_shared<ScriptedEngine>([&] { return expected; });
    CloudCircuitBreakerTranscriptionEngine wrapper = wrap(engine);
    // With a threshold of 1 this single failure opens the breaker, and exactly 60 seconds later it
    // admits a call again. Starting here keeps the final check from merely seeing a breaker that
    // had never opened.
    breaker_->recordFailure(QStringLiteral("Groq"));
    clock_.advance(std::chrono::seconds(60));
    ASSERT_TRUE(breaker_->isAvailable(QStringLiteral("Groq")));

    EXPECT_EQ(runTask(wrapper.transcribe("/tmp/a.wav", QStringLiteral("en"), {})), expected);
    EXPECT_EQ(engine->lastFile, std::filesystem::path("/tmp/a.wav"));
    EXPECT_EQ(engine->lastLanguage, QStringLiteral("en"));
    EXPECT_EQ(breaker_->state(QStringLiteral("Groq")), State::closed);
}

TEST_F(CloudCircuitBreakerTranscriptionEngineTest, OpenBreakerRefusesWithoutCallingTheProvider) {
    const auto engine = std::make_shared<ScriptedEngine>([] { return TranscriptionResult(); });
    CloudCircuitBreakerTranscriptionEngine wrapper = wrap(engine);
    breaker_->recordFailure(QStringLiteral("Groq"));

    try {
        runTask(wrapper.transcribe("/tmp/a.wav"));
        FAIL() << "the open breaker let the call through";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error, TranscriptionError::transcriptionFailed(QStringLiteral(
                             "Groq is temporarily unavailable after repeated failures. Try "
                             "another backend or wait before retrying.")));
    }
    // The scripted engine would have returned an empty result, so a count of zero shows that the
    // refusal came before the call.
    EXPECT_EQ(engine->calls, 0);
}

TEST_F(CloudCircuitBreakerTranscriptionEngineTest, OnlyFailuresAboutTheProviderCount) {
    struct Case {
        const char* name;
        std::function<TranscriptionResult()> answer;
        bool counts;
    };
    // The status decides for API errors: 400 and 401 concern the request or key and do not count,
    // while 429 and 503 do. The separate rateLimited error does not count although HTTP 429 does,
    // and an error of another type, such as std::system_error, counts.
    const Case cases[] = {
        {"cancellation", throwing(CancellationError()), false},
        {"missing consent",
         throwing(CloudProviderConsentError(
             "Groq", CloudProviderConsentContentType::transcriptionAudio, {"recording audio"})),
         false},
        {"file too large", throwing(TranscriptionError::audioFileTooLarge(30)), false},
        {"rate limited message", throwing(TranscriptionError::rateLimited("Slow down")), false},
        {"missing key", throwing(TranscriptionError::missingAPIKey()), false},
        {"HTTP 400", throwing(TranscriptionError::apiError(400, "bad")), false},
        {"HTTP 401", throwing(TranscriptionError::apiError(401, "no")), false},
        {"HTTP 429", throwing(TranscriptionError::apiError(429, "busy")), true},
        {"HTTP 503", throwing(TranscriptionError::apiError(503, "down")), true},
        {"failed transcription", throwing(TranscriptionError::transcriptionFailed("x")), true},
        {"invalid reply", throwing(TranscriptionError::invalidResponse()), true},
        {"transport failure",
         throwing(std::system_error(std::make_error_code(std::errc::connection_refused))), true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Needed because one counted case leaves the breaker open. Without the reset, HTTP 503
        // after HTTP 429 would be refused outright, and that refusal would still satisfy both
        // checks below without the engine being called.
        breaker_->resetAll();
        CloudCircuitBreakerTranscriptionEngine wrapper =
            wrap(std::make_shared<ScriptedEngine>(testCase.answer));
        // The wrapped engine's own error comes back unchanged.
        EXPECT_ANY_THROW(runTask(wrapper.transcribe("/tmp/a.wav")));
        EXPECT_EQ(breaker_->state(QStringLiteral("Groq")),
                  testCase.counts ? State::open : State::closed);
    }
}

TEST_F(CloudCircuitBreakerTranscriptionEngineTest, WrappedErrorsReachTheCallerUnchanged) {
    // Uses a 503 because it counts as a failure, so the error has to survive the path that also
    // records it.
    CloudCircuitBreakerTranscriptionEngine wrapper = wrap(std::make_shared<ScriptedEngine>(
        throwing(TranscriptionError::apiError(503, QStringLiteral("Groq returned HTTP 503.")))));
    try {
        runTask(wrapper.transcribe("/tmp/a.wav"));
        FAIL() << "no error";
    } catch (const TranscriptionError& error) {
        // Compares the whole error, since the breaker's own refusal is a TranscriptionError as
        // well and catching the type alone would not tell them apart.
        EXPECT_EQ(error,
                  TranscriptionError::apiError(503, QStringLiteral("Groq returned HTTP 503.")));
    }
}

} // namespace
} // namespace velmora
