/*
 * Runs one set of typed tests against three cloud speech-to-text engines, then a smaller set
 * against the two that upload multipart forms. The fixture gives each test its own loopback
 * server, hand-driven clock, consent store and audio files. A typical test acknowledges the
 * provider, scripts the replies, builds an engine and calls transcribe(), which plays the retry
 * pauses through on that clock. The timeout and cancellation tests hold the running task
 * themselves, because they have to act while a request is still open.
 */
#include "Support/LogCapture.h"
#include "Support/NetworkReplyHead.h"
#include "Support/RawHttpRecorder.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidationError.h"
#include "VelmoraCore/Engines/Cloud/CloudCircuitBreakerTranscriptionEngine.h"
#include "VelmoraCore/Engines/Cloud/DeepgramEngine.h"
#include "VelmoraCore/Engines/Cloud/GroqEngine.h"
#include "VelmoraCore/Engines/Cloud/OpenAIWhisperEngine.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCore/Support/NetworkError.h"
#include "VelmoraCoreTests/Engines/Cloud/CloudEngineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::LoopbackProviderServer;

// What differs between the three providers in these tests: where the audio
// goes and how a reply holding a transcript looks.
template <typename Engine>
struct ProviderReplies;

// The reported duration of 3.5 differs on purpose from any time a test measures, so an engine that
// copied it into its result would be caught.
template <>
struct ProviderReplies<OpenAIWhisperEngine> {
    // The text is pasted into the JSON without escaping, so it must not hold quotes, backslashes
    // or line breaks. withText("hello") gives {"text":"hello","language":"french","duration":3.5}.
    static std::string withText(const std::string& text) {
        return R"({"text":")" + text + R"(","language":"french","duration":3.5})";
    }
    static inline const QString language = QStringLiteral("french");
};

// Inherits everything, because both engines are fed replies of the same shape.
template <>
struct ProviderReplies<GroqEngine> : ProviderReplies<OpenAIWhisperEngine> {};

// The transcript sits in the first alternative of the first channel, while the language belongs to
// the channel itself and is a code rather than a word.
template <>
struct ProviderReplies<DeepgramEngine> {
    // As above, the text goes in unescaped.
    static std::string withText(const std::string& text) {
        return R"({"metadata":{},"results":{"channels":[{"alternatives":[{"transcript":")" + text +
               R"(","confidence":0.98}],"detected_language":"fr"}]}})";
    }
    static inline const QString language = QStringLiteral("fr");
};

// The three cloud speech-to-text engines of the built-in providers share
// their contract; each case runs against every one of them and a provider on
// 127.0.0.1.
template <typename Engine>
class CloudProviderEngineTest : public testing::Test {
protected:
    using Replies = ProviderReplies<Engine>;
    // Scripting and the engine share this one path, so an engine posting anywhere else would not
    // get the scripted answer.
    const std::string path_ = Engine::endpointPath.toStdString();

    // The engine is built on the fixture's consent_, and an acknowledgement made after this call
    // still reaches it. Pass an empty key to exercise the missing-key path.
    Engine engine(const QString& apiKey = QStringLiteral("sk-test-key")) {
        return Engine(apiKey, QStringLiteral("model-x"), consent_,
                      ProviderEndpoints::allAt(harness_.server.origin()), harness_.transport);
    }

    void acknowledge() {
        consent_.acknowledge(Engine::providerName,
                             CloudProviderConsent::ContentType::transcriptionAudio);
    }

    // Scripts replies for POSTs to the engine's path, in order. The last one repeats once the list
    // is used up: the stalling test scripts one answer and receives it twice.
    void answer(std::vector<LoopbackProviderServer::Answer> answers) {
        harness_.server.script("POST", path_, std::move(answers));
    }

    // Runs the call to its end and advances the clock through each pause the engine takes, adding
    // the number of pauses to the result through the optional pointer. The default language is
    // "fr"; pass std::nullopt to request none. The empty last argument is a stop token that can
    // never be triggered.
    TranscriptionResult transcribe(Engine& engine, const std::filesystem::path& file,
                                   std::optional<QString> language = QStringLiteral("fr"),
                                   int* pauses = nullptr) {
        return test::runThroughPauses(engine.transcribe(file, std::move(language), {}),
                                      harness_.clock, pauses);
    }

    // Must stay declared before consent_, which is built from harness_.defaults; members are
    // initialised in declaration order.
    test::ProviderTestHarness harness_;
    CloudProviderConsent consent_{AppPreferences(harness_.defaults)};
    test::AudioFiles audio_;
};

using CloudEngines = testing::Types<OpenAIWhisperEngine, GroqEngine, DeepgramEngine>;
// Each TYPED_TEST below is instantiated once per engine, with TypeParam as the engine type. The
// fixture is then a dependent base class, which is why its members need this-> and its types
// TestFixture::.
TYPED_TEST_SUITE(CloudProviderEngineTest, CloudEngines);

// The file does not exist and the provider has not been acknowledged, so getting the missing-key
// error also proves that the key is checked before both of those.
TYPED_TEST(CloudProviderEngineTest, MissingKeyFailsBeforeTheFileIsTouched) {
    TypeParam engine = this->engine(QString());
    const auto error = test::failureOf<TranscriptionError>(
        [&] { this->transcribe(engine, "/nonexistent/recording.wav"); });
    EXPECT_EQ(error, TranscriptionError::missingAPIKey());
    EXPECT_EQ(this->harness_.server.requestCount(), 0u);
}

TYPED_TEST(CloudProviderEngineTest,
           AudioThatCannotBeTranscribedGetsTheValidatorsErrorAndNoRequest) {
    this->acknowledge();
    TypeParam engine = this->engine();
    // Returns a null string when no PlatformError was thrown, so a call that unexpectedly succeeds
    // fails the comparison instead of dereferencing an empty optional.
    const auto platformDomain = [&](const std::filesystem::path& file) {
        const auto error = test::failureOf<PlatformError>([&] { this->transcribe(engine, file); });
        return error ? error->domain() : QString();
    };
    // A path that cannot be opened is reported by the system, while a file that opens but holds no
    // readable audio is reported by the decoding library.
    EXPECT_EQ(platformDomain(this->audio_.pathFor(QStringLiteral("missing.wav"))),
              QStringLiteral("POSIX"));
    EXPECT_EQ(platformDomain(this->audio_.withBytes({}, QStringLiteral("empty.wav"))),
              QStringLiteral("libsndfile"));
    EXPECT_EQ(platformDomain(this->audio_.withBytes("just some notes\n", QStringLiteral("a.wav"))),
              QStringLiteral("libsndfile"));

    const auto validation = [&](const std::filesystem::path& file) {
        return test::failureOf<TranscriptionAudioValidationError>(
            [&] { this->transcribe(engine, file); });
    };
    // This file parses as audio but holds zero frames, so it gets past the decoder and is stopped
    // by the validator's own check.
    EXPECT_EQ(validation(this->audio_.tone(0.0, QStringLiteral("header-only.wav"))),
              TranscriptionAudioValidationError::noFrames());
    // 0.05 seconds lies below the minimum of 0.1, and the error carries the minimum rather than
    // the measured length.
    EXPECT_EQ(validation(this->audio_.tone(0.05, QStringLiteral("short.wav"))),
              TranscriptionAudioValidationError::tooShort(0.1));
    // One count covers all five files above.
    EXPECT_EQ(this->harness_.server.requestCount(), 0u);
}

TYPED_TEST(CloudProviderEngineTest, NothingIsSentUntilTheUserAcknowledgesTheProvider) {
    // The reply is ready from the start, so a request sent too early would succeed and make the
    // refusal checks fail.
    this->answer({LoopbackProviderServer::json(TestFixture::Replies::withText("hello"))});
    TypeParam engine = this->engine();
    const std::filesystem::path file = this->audio_.tone(1.0);

    const auto refused =
        test::failureOf<CloudProviderConsentError>([&] { this->transcribe(engine, file); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused,
              CloudProviderConsentError(TypeParam::providerName,
                                        CloudProviderConsent::ContentType::transcriptionAudio,
                                        {QStringLiteral("recording audio")}));
    // An acknowledgement recorded with 0 as its last argument does not satisfy the engine; the
    // fixture's acknowledge() leaves that argument at its default.
    this->consent_.acknowledge(TypeParam::providerName,
                               CloudProviderConsent::ContentType::transcriptionAudio, 0);
    EXPECT_TRUE(
        test::failureOf<CloudProviderConsentError>([&] { this->transcribe(engine, file); }));
    EXPECT_EQ(this->harness_.server.requestCount(), 0u);

    // The same engine object now succeeds, so consent has to be looked up on each call and not
    // remembered from construction.
    this->acknowledge();
    EXPECT_EQ(this->transcribe(engine, file).text, QStringLiteral("hello"));
    EXPECT_EQ(this->harness_.server.requestCount(), 1u);
}

TYPED_TEST(CloudProviderEngineTest, ResultKeepsTheRepliesTextAndTimesTheExchange) {
    this->acknowledge();
    // The 500 forces exactly one retry, which puts one pause into the measured time.
    this->answer({LoopbackProviderServer::json("{}", 500),
                  LoopbackProviderServer::json(TestFixture::Replies::withText("  Hello there. "))});
    TypeParam engine = this->engine();
    int pauses = 0;
    const TranscriptionResult result =
        this->transcribe(engine, this->audio_.tone(1.0), QStringLiteral("fr"), &pauses);

    // The surrounding spaces stay: the engine hands the text on untrimmed.
    EXPECT_EQ(result.text, QStringLiteral("  Hello there. "));
    EXPECT_EQ(result.language, TestFixture::Replies::language);
    EXPECT_EQ(result.requestedLanguage, QStringLiteral("fr"));
    // The time the exchange took, the pause before the retry included; not
    // the length of the audio nor a duration the provider reports.
    EXPECT_EQ(pauses, 1);
    // The clock moves only through the 2-second retry pause, so the exchange takes 2.0. The audio
    // lasts 1.0 and some replies claim 3.5, so neither can be mistaken for it.
    EXPECT_DOUBLE_EQ(result.duration, 2.0);
    EXPECT_EQ(result.segments, std::nullopt);
    EXPECT_EQ(result.qualityReport, TranscriptionQualityReport::good());
}

TYPED_TEST(CloudProviderEngineTest, FailuresNameOnlyTheProviderAndTheStatus) {
    this->acknowledge();
    TypeParam engine = this->engine(QStringLiteral("sk-SECRET-KEY"));
    const std::filesystem::path file = this->audio_.tone(1.0);
    const dantrel::test::LogCapture log{QString()};

    // The provider echoes the key in its error body. The exact message expected below leaves no
    // room for any part of that body.
    this->answer({LoopbackProviderServer::json(R"({"error":"sk-SECRET-KEY is not valid"})", 401)});
    const auto error = test::failureOf<TranscriptionError>([&] { this->transcribe(engine, file); });
    // Status 200 gets this page past the status check, so the failure has to come from decoding.
    // Scripting again replaces the 401 answer.
    this->answer({LoopbackProviderServer::json("<html>Bad gateway</html>", 200)});
    const auto undecodable =
        test::failureOf<JsonReadError>([&] { this->transcribe(engine, file); });

    ASSERT_TRUE(error);
    EXPECT_EQ(*error, TranscriptionError::apiError(
                          401, TypeParam::providerName +
                                   QStringLiteral(" returned HTTP 401. Check credentials, quota, "
                                                  "provider status, or the selected model.")));
    ASSERT_TRUE(undecodable);
    EXPECT_EQ(undecodable->errorCase(), JsonReadError::Case::notJson);
    // "SECRET" finds the key and "not valid" finds the reply body, so neither may reach the log at
    // any level.
    for (const auto& [type, line] : log.messages()) {
        EXPECT_FALSE(line.contains(QStringLiteral("SECRET"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("not valid"))) << line.toStdString();
    }
}

TYPED_TEST(CloudProviderEngineTest, AServerThatStallsMidAnswerFailsAfterTheProvidersTimeout) {
    this->acknowledge();
    LoopbackProviderServer::Answer stalled;
    stalled.chunks = {"{}"};
    stalled.contentType = LoopbackProviderServer::uncompressedType;
    // No test step opens this gate, so the body never continues.
    stalled.bodyGates = {{0, "never"}};
    this->answer({stalled});
    TypeParam engine = this->engine();
    // Started directly rather than through transcribe(), which would move the clock on its own.
    test::RunningTask<TranscriptionResult> running(
        engine.transcribe(this->audio_.tone(1.0), std::nullopt, {}));
    // The head has arrived, and the body stops before its first byte.
    const auto answerStarted = [&](std::size_t requests) {
        return running.waitUntil([&] {
            return this->harness_.server.requestCount() == requests &&
                   dantrel::test::aRunningReplyHasHead(this->harness_.network);
        });
    };
    // The timeout is a floating-point number of seconds and must become whole clock ticks before
    // 1ms can be subtracted from it.
    const auto timeout = std::chrono::duration_cast<ContinuousClock::Duration>(
        std::chrono::duration<double>(TypeParam::requestTimeoutSeconds));

    ASSERT_TRUE(answerStarted(1));
    // One millisecond before the limit nothing may happen; the next millisecond must end the
    // attempt and start the 2-second retry pause.
    this->harness_.clock.advance(timeout - 1ms);
    EXPECT_FALSE(test::pauseTaken(this->harness_.clock, 2s));
    EXPECT_FALSE(running.finished());
    this->harness_.clock.advance(1ms);
    ASSERT_TRUE(running.waitUntil([&] { return test::pauseTaken(this->harness_.clock, 2s); }));
    this->harness_.clock.advance(2s);
    ASSERT_TRUE(answerStarted(2));
    // The retry gets a full timeout of its own, and when that runs out too the error reaches the
    // caller.
    this->harness_.clock.advance(timeout);
    ASSERT_TRUE(running.waitForEnd());
    const auto error = test::failureOf<NetworkError>([&] { running.take(); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCode(), NetworkError::Code::timedOut);
}

TYPED_TEST(CloudProviderEngineTest, ACancelledUploadEndsAtOnceAndDoesNotCountAgainstTheProvider) {
    this->acknowledge();
    LoopbackProviderServer::Answer stalled;
    // The server receives the request but sends no head, so the call is still waiting when the
    // stop comes.
    stalled.headGate = "never";
    this->answer({stalled});
    const auto breaker =
        std::make_shared<CloudProviderCircuitBreaker>(1, 60.0, this->harness_.clock);
    const TypeParam wrappedEngine = this->engine();
    // Wraps a copy of the engine. value() throws if the provider's name does not map to a known
    // provider, which fails the test at once.
    CloudCircuitBreakerTranscriptionEngine engine(
        cloudProviderFromRawValue(TypeParam::providerName).value(),
        std::make_shared<TypeParam>(wrappedEngine), breaker);
    std::stop_source stop;
    test::RunningTask<TranscriptionResult> running(
        engine.transcribe(this->audio_.tone(1.0), std::nullopt, stop.get_token()));
    ASSERT_TRUE(running.waitUntil([&] { return this->harness_.server.requestCount() == 1; }));

    stop.request_stop();
    ASSERT_TRUE(running.waitForEnd());
    EXPECT_TRUE(test::failureOf<CancellationError>([&] { running.take(); }));
    // A cancellation is the user's decision and says nothing about the provider's health, so the
    // breaker must stay closed.
    EXPECT_EQ(breaker->state(TypeParam::providerName), CloudProviderCircuitBreaker::State::closed);
    // Two seconds is the retry pause; passing it would release a retry that had survived the
    // cancellation.
    this->harness_.clock.advance(2s);
    EXPECT_EQ(this->harness_.server.requestCount(), 1u);
}

TYPED_TEST(CloudProviderEngineTest, KeepsItsConfigurationAndAddressesTheConfiguredHost) {
    const TypeParam engine(QStringLiteral("sk-test"), QStringLiteral("model-x"), this->consent_,
                           ProviderEndpoints::allAt(QStringLiteral("http://127.0.0.1:8088")),
                           this->harness_.transport);
    EXPECT_EQ(engine.apiKey(), QStringLiteral("sk-test"));
    EXPECT_EQ(engine.model(), QStringLiteral("model-x"));
    EXPECT_EQ(engine.endpointURL(),
              QStringLiteral("http://127.0.0.1:8088") + TypeParam::endpointPath);
}

// The two OpenAI-style twins: a multipart upload with a 25 MiB limit.
template <typename Engine>
class MultipartCloudEngineTest : public CloudProviderEngineTest<Engine> {};

using MultipartEngines = testing::Types<OpenAIWhisperEngine, GroqEngine>;
// Only the tests named after this suite run here; the inherited fixture does not bring the base
// suite's cases with it.
TYPED_TEST_SUITE(MultipartCloudEngineTest, MultipartEngines);

TYPED_TEST(MultipartCloudEngineTest, UploadsTheFileAsTheEndpointExpectsByteForByte) {
    this->acknowledge();
    // Keeps each request's head and body as raw bytes, so the form can be compared exactly. It
    // stands in for the harness's server in this test.
    dantrel::test::RawHttpRecorder server(R"({"text":"ok"})");
    TypeParam engine(QStringLiteral("sk-test-key"), QStringLiteral("whisper-large-v3"),
                     this->consent_, ProviderEndpoints::allAt(server.origin()),
                     this->harness_.transport);
    const std::filesystem::path file = this->audio_.tone(1.0);
    EXPECT_EQ(this->transcribe(engine, file, QStringLiteral("fr")).text, QStringLiteral("ok"));
    EXPECT_EQ(this->transcribe(engine, file, std::nullopt).text, QStringLiteral("ok"));

    ASSERT_EQ(server.requests().size(), 2);
    for (qsizetype index = 0; index < 2; ++index) {
        const dantrel::test::RawHttpRecorder::Request& request = server.requests()[index];
        const QByteArray head = request.head;
        EXPECT_TRUE(head.startsWith("POST " + TypeParam::endpointPath.toUtf8() + " HTTP/1.1\r\n"));
        EXPECT_TRUE(head.contains("\r\nAuthorization: Bearer sk-test-key\r\n"));
        // Skips the 9 characters of "boundary=" and reads to the end of the header line, so the
        // boundary must be the last parameter and unquoted; quotes would make it 38 characters
        // long.
        const qsizetype at = head.indexOf("boundary=") + 9;
        const QByteArray boundary = head.mid(at, head.indexOf("\r\n", at) - at);
        ASSERT_EQ(boundary.size(), 36);
        // The boundary is taken from the request and everything else is spelled out, so field
        // order matters: model, response_format, language, file.
        const QByteArray line = "--" + boundary + "\r\n";
        QByteArray expected = line +
                              "Content-Disposition: form-data; name=\"model\"\r\n\r\n"
                              "whisper-large-v3\r\n" +
                              line +
                              "Content-Disposition: form-data; name=\"response_format\"\r\n\r\n"
                              "verbose_json\r\n";
        // Only the first call named a language. Without one the field must be absent, not present
        // and empty.
        if (index == 0) {
            expected += line + "Content-Disposition: form-data; name=\"language\"\r\n\r\nfr\r\n";
        }
        // The line break after the file's bytes belongs to the closing delimiter, not to the
        // audio.
        expected += line +
                    "Content-Disposition: form-data; name=\"file\"; filename=\"audio.wav\"\r\n"
                    "Content-Type: audio/wav\r\n\r\n" +
                    test::AudioFiles::contents(file) + "\r\n--" + boundary + "--\r\n";
        EXPECT_EQ(request.body, expected);
    }
}

// 25 MiB is 25 × 1024 × 1024 = 26,214,400 bytes. That size is already refused, while 26,214,399
// passes, so the limit itself is exclusive.
TYPED_TEST(MultipartCloudEngineTest, FilesOf25MiBOrMoreAreRefusedBeforeAnythingIsSent) {
    this->acknowledge();
    this->answer({LoopbackProviderServer::json(R"({"text":"long"})")});
    TypeParam engine = this->engine();
    const auto tooLarge = test::failureOf<TranscriptionError>([&] {
        this->transcribe(engine, this->audio_.ofSize(26'214'400, QStringLiteral("at-limit.wav")));
    });
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->message(), QStringLiteral("Audio file too large (25MB). Maximum is 25MB."));
    EXPECT_EQ(this->harness_.server.requestCount(), 0u);

    EXPECT_EQ(
        this->transcribe(engine, this->audio_.ofSize(26'214'399, QStringLiteral("below-limit.wav")))
            .text,
        QStringLiteral("long"));
    EXPECT_EQ(this->harness_.server.requestCount(), 1u);
}

} // namespace
} // namespace velmora
