/*
 * Tests the engine for providers with an OpenAI-style endpoint, where the URL, model, provider
 * name, size limit and timeout are all constructor arguments. Each test scripts replies, runs a
 * transcription on the harness clock and checks the result or the exact error. Between them they
 * cover the optional reply fields, malformed replies, the size check made before sending and the
 * wording of failures.
 */
#include "Support/RawHttpRecorder.h"
#include "VelmoraCore/Engines/Cloud/OpenAICompatibleTranscriptionEngine.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Engines/Cloud/CloudEngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using test::LoopbackProviderServer;

class OpenAICompatibleTranscriptionEngineTest : public testing::Test {
protected:
    // Without an argument the engine has no size limit at all; there is no default one.
    OpenAICompatibleTranscriptionEngine engine(std::optional<qint64> maxFileSizeMB = std::nullopt) {
        return OpenAICompatibleTranscriptionEngine(
            QStringLiteral("tg-key"), QStringLiteral("whisper-large-v3"),
            harness_.server.origin() + QStringLiteral("/v1/audio/transcriptions"),
            QStringLiteral("Example STT"), maxFileSizeMB, 300, harness_.transport);
    }

    // Several answers are given out in order, one per request, which lets a test script a failure
    // followed by a success.
    void answer(std::vector<LoopbackProviderServer::Answer> answers) {
        harness_.server.script("POST", "/v1/audio/transcriptions", std::move(answers));
    }

    // Taking the engine by value keeps it alive in this call until the task has finished.
    TranscriptionResult transcribe(OpenAICompatibleTranscriptionEngine engine,
                                   const std::filesystem::path& file) {
        return test::runThroughPauses(engine.transcribe(file, QStringLiteral("en"), {}),
                                      harness_.clock);
    }

    // audio_ must be declared before file_, whose initializer uses it.
    test::ProviderTestHarness harness_;
    test::AudioFiles audio_;
    std::filesystem::path file_ = audio_.tone(1.0);
};

TEST_F(OpenAICompatibleTranscriptionEngineTest, ReadsTheRepliesDurationAndSegments) {
    // The second segment has no id and gives its end as a whole number; both are accepted. Spaces
    // in the text and in the segments are kept.
    answer({LoopbackProviderServer::json(
        R"({"text":" Two parts. ","language":"english","duration":12.5,"segments":[)"
        R"({"id":0,"start":0.0,"end":1.25,"text":" Two"},{"start":1.25,"end":2,"text":" parts."}]})")});
    const TranscriptionResult result = transcribe(engine(), file_);
    EXPECT_EQ(result.text, QStringLiteral(" Two parts. "));
    EXPECT_EQ(result.language, QStringLiteral("english"));
    EXPECT_EQ(result.requestedLanguage, QStringLiteral("en"));
    EXPECT_DOUBLE_EQ(result.duration, 12.5);
    EXPECT_EQ(result.segments,
              (QList<TranscriptionSegment>{{0.0, 1.25, QStringLiteral(" Two")},
                                           {1.25, 2.0, QStringLiteral(" parts.")}}));
    EXPECT_EQ(result.qualityReport, TranscriptionQualityReport::good());

    const auto request = harness_.server.requests().at(0);
    EXPECT_EQ(request.header("Authorization"), "Bearer tg-key");
}

TEST_F(OpenAICompatibleTranscriptionEngineTest,
       WithoutThemTheExchangeIsTimedAndSegmentsStayAbsent) {
    // The 502 forces one retry, and the plain reply after it has no duration, language or
    // segments.
    answer({LoopbackProviderServer::json("{}", 502),
            LoopbackProviderServer::json(R"({"text":"plain"})")});
    const TranscriptionResult plain = transcribe(engine(), file_);
    // The clock moves only for the pause after the 502, so the measured time is that pause, 2
    // seconds. A duration given in the reply would take its place, as the 12.5 above does.
    EXPECT_DOUBLE_EQ(plain.duration, 2.0);
    EXPECT_EQ(plain.segments, std::nullopt);
    EXPECT_EQ(plain.language, std::nullopt);

    // An empty array gives an empty list, which is distinct from the missing value for a reply
    // without segments.
    answer({LoopbackProviderServer::json(R"({"text":"none","segments":[]})")});
    EXPECT_EQ(transcribe(engine(), file_).segments, QList<TranscriptionSegment>());
}

TEST_F(OpenAICompatibleTranscriptionEngineTest, IncompleteRepliesFailWithTheReadError) {
    struct Case {
        std::string reply;
        JsonReadError error;
    };
    // The text is required, while the duration may be absent but not of the wrong type. Errors
    // name the path to the value, down to the index: "segments[0].end".
    const Case cases[] = {
        {R"({"language":"en"})", JsonReadError::missingValue(QStringLiteral("text"))},
        {R"({"text":"x","segments":[{"start":0,"text":"x"}]})",
         JsonReadError::missingValue(QStringLiteral("segments[0].end"))},
        {R"({"text":"x","duration":"long"})", JsonReadError::wrongType(QStringLiteral("duration"))},
        {"not json", JsonReadError::notJson()},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.reply);
        answer({LoopbackProviderServer::json(testCase.reply)});
        EXPECT_EQ(test::failureOf<JsonReadError>([&] { transcribe(engine(), file_); }),
                  testCase.error);
    }
}

TEST_F(OpenAICompatibleTranscriptionEngineTest, TheSizeLimitIsASetting) {
    answer({LoopbackProviderServer::json(R"({"text":"big"})")});
    const std::filesystem::path large = audio_.ofSize(40 * 1024 * 1024, QStringLiteral("40.wav"));

    // The same 40 MiB file is refused with a limit of 25 and sent without one. The error reports
    // the file's size, 40.
    EXPECT_EQ(test::failureOf<TranscriptionError>([&] { transcribe(engine(25), large); }),
              TranscriptionError::audioFileTooLarge(40));
    // The check comes before the exchange, so nothing was sent.
    EXPECT_EQ(harness_.server.requestCount(), 0u);

    dantrel::test::RawHttpRecorder recorder(R"({"text":"big"})");
    const OpenAICompatibleTranscriptionEngine unlimited(
        QStringLiteral("tg-key"), QStringLiteral("m"),
        recorder.origin() + QStringLiteral("/v1/audio/transcriptions"), QStringLiteral("X"),
        std::nullopt, 300, harness_.transport);
    EXPECT_EQ(transcribe(unlimited, large).text, QStringLiteral("big"));
    ASSERT_EQ(recorder.requests().size(), 1);
    // The file is framed by multipart parts, so the body contains its bytes rather than being
    // equal to them.
    EXPECT_TRUE(recorder.requests()[0].body.contains(test::AudioFiles::contents(large)));
}

TEST_F(OpenAICompatibleTranscriptionEngineTest, FailuresNameTheConfiguredProvider) {
    answer({LoopbackProviderServer::json("{}", 403)});
    // The name in the message is the one passed to the constructor, not one fixed in the engine.
    EXPECT_EQ(test::failureOf<TranscriptionError>([&] { transcribe(engine(), file_); }),
              TranscriptionError::apiError(
                  403, QStringLiteral("Example STT returned HTTP 403. Check credentials, quota, "
                                      "provider status, or the selected model.")));

    // A bad URL is accepted by the constructor and fails only when transcribe builds the request,
    // as a PlatformError rather than a TranscriptionError.
    OpenAICompatibleTranscriptionEngine broken(QStringLiteral("k"), QStringLiteral("m"),
                                               QStringLiteral("::nowhere"), QStringLiteral("X"),
                                               std::nullopt, 300, harness_.transport);
    const auto error = test::failureOf<PlatformError>([&] { transcribe(broken, file_); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), QStringLiteral("Velmora"));
    EXPECT_EQ(error->description(), QStringLiteral("Invalid transcription URL: ::nowhere"));
}

} // namespace
} // namespace velmora
