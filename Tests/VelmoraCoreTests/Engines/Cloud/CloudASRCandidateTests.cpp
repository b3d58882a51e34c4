/*
 * Checks the candidate table and the engines that makeEngine builds from it. The first two tests
 * use only the lookup functions, and the third builds engines and reads their settings without
 * sending anything. The last two run real requests against local servers, with runThroughPauses
 * moving the harness clock over retry and poll pauses so that no test waits in real time.
 */
#include "Support/RawHttpRecorder.h"
#include "VelmoraCore/Engines/Cloud/CloudASRCandidate.h"
#include "VelmoraCore/Engines/Cloud/OpenAICompatibleTranscriptionEngine.h"
#include "VelmoraCore/Engines/Hosted/AssemblyAIEngine.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCoreTests/Engines/Cloud/CloudEngineTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::LoopbackProviderServer;

TEST(CloudASRCandidateTests, TheTableNamesEachCandidate) {
    struct Row {
        CloudASRCandidate candidate;
        const char* id;
        QString displayName;
        const char* environmentVariable;
        const char* defaultModel;
    };
    // Rows stand in the order of allCloudASRCandidates, because the loop compares by index. The
    // two Together rows share one key variable, so only the id, name and model tell them apart.
    const Row rows[] = {
        {CloudASRCandidate::togetherParakeet, "together-parakeet",
         QStringLiteral("Together AI \u00B7 Parakeet TDT v3"), "TOGETHER_API_KEY",
         "parakeet-tdt-0-6b-v3"},
        {CloudASRCandidate::togetherWhisper, "together-whisper",
         QStringLiteral("Together AI \u00B7 Whisper Large v3"), "TOGETHER_API_KEY",
         "whisper-large-v3"},
        {CloudASRCandidate::assemblyAI, "assemblyai", QStringLiteral("AssemblyAI"),
         "ASSEMBLYAI_API_KEY", "best"},
        {CloudASRCandidate::groq, "groq", QStringLiteral("Groq \u00B7 Whisper Large v3 Turbo"),
         "GROQ_API_KEY", "whisper-large-v3-turbo"},
    };
    // Must stop the test on a mismatch: the loop indexes allCloudASRCandidates by row number and
    // would read past its end if the table had more rows.
    ASSERT_EQ(std::size(rows), allCloudASRCandidates.size());
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(allCloudASRCandidates[index], row.candidate);
        EXPECT_EQ(toRawValue(row.candidate), QLatin1String(row.id));
        EXPECT_EQ(displayName(row.candidate), row.displayName);
        EXPECT_EQ(apiKeyEnvironmentVariable(row.candidate), QLatin1String(row.environmentVariable));
        EXPECT_EQ(defaultModel(row.candidate), QLatin1String(row.defaultModel));
    }
}

// Only letter case is forgiven. "Together-Whisper" becomes "together-whisper" and matches, while
// an underscore or a space in place of the hyphen gives no candidate.
TEST(CloudASRCandidateTests, IdsAreMatchedAfterLowerCasing) {
    EXPECT_EQ(cloudASRCandidateFromID(QStringLiteral("Together-Whisper")),
              CloudASRCandidate::togetherWhisper);
    EXPECT_EQ(cloudASRCandidateFromID(QStringLiteral("ASSEMBLYAI")), CloudASRCandidate::assemblyAI);
    EXPECT_EQ(cloudASRCandidateFromID(QStringLiteral("Groq")), CloudASRCandidate::groq);
    EXPECT_EQ(cloudASRCandidateFromID(QStringLiteral("together_whisper")), std::nullopt);
    EXPECT_EQ(cloudASRCandidateFromID(QStringLiteral("together whisper")), std::nullopt);
}

TEST(CloudASRCandidateTests, OpenAICompatibleCandidatesUseTheirHostsAndNames) {
    test::ProviderTestHarness harness;
    // Nothing connects to this origin. It is short so that the expected URLs show just what each
    // engine appends: /v1/audio/transcriptions for Together and /v2 for AssemblyAI.
    const ProviderEndpoints endpoints = ProviderEndpoints::allAt(QStringLiteral("http://h:1"));
    const auto parakeet = makeEngine(CloudASRCandidate::togetherParakeet, QStringLiteral("k"),
                                     std::nullopt, endpoints, harness.transport);
    // The pointer cast gives null for another engine type, which the assertion reports before the
    // pointer is used. The reference casts further down throw std::bad_cast instead, which also
    // fails the test.
    const auto* together = dynamic_cast<const OpenAICompatibleTranscriptionEngine*>(parakeet.get());
    ASSERT_NE(together, nullptr);
    EXPECT_EQ(together->endpointURL(), QStringLiteral("http://h:1/v1/audio/transcriptions"));
    EXPECT_EQ(together->model(), QStringLiteral("parakeet-tdt-0-6b-v3"));
    EXPECT_EQ(together->providerName(), QStringLiteral("Together AI \u00B7 Parakeet TDT v3"));
    EXPECT_EQ(together->maxFileSizeMB(), std::nullopt);
    EXPECT_EQ(together->timeoutInterval(), 300.0);

    // An empty string still counts as a given model and is passed on as it is; only std::nullopt
    // selects the table's default.
    const auto empty = makeEngine(CloudASRCandidate::togetherWhisper, QStringLiteral("k"),
                                  QString(), endpoints, harness.transport);
    EXPECT_EQ(dynamic_cast<const OpenAICompatibleTranscriptionEngine&>(*empty).model(), QString());

    const auto assembly = makeEngine(CloudASRCandidate::assemblyAI, QStringLiteral("k"),
                                     std::nullopt, endpoints, harness.transport);
    const auto& assemblyAI = dynamic_cast<const AssemblyAIEngine&>(*assembly);
    EXPECT_EQ(assemblyAI.baseURL(), QStringLiteral("http://h:1/v2"));
    // The table lists "best" as this candidate's default model, yet the engine is built without
    // one, so the choice is left to the service unless the caller overrides it.
    EXPECT_EQ(assemblyAI.speechModel(), std::nullopt);
    EXPECT_EQ(assemblyAI.pollInterval(), 2.0);
    EXPECT_EQ(assemblyAI.maxPollAttempts(), 300);
}

TEST(CloudASRCandidateTests, GroqCandidateSendsItsDefaultModelAndNamesItselfInFailures) {
    test::ProviderTestHarness harness;
    test::AudioFiles audio;
    // One 401 reply is scripted. A retry would show up as a second request, since runThroughPauses
    // would step over the pause before it.
    harness.server.script("POST", "/openai/v1/audio/transcriptions",
                          {LoopbackProviderServer::json("{}", 401)});
    const auto engine =
        makeEngine(CloudASRCandidate::groq, QStringLiteral("gsk"), std::nullopt,
                   ProviderEndpoints::allAt(harness.server.origin()), harness.transport);
    const auto error = test::failureOf<TranscriptionError>([&] {
        test::runThroughPauses(engine->transcribe(audio.tone(1.0), std::nullopt, {}),
                               harness.clock);
    });
    ASSERT_TRUE(error);
    // Only the start of the message is fixed: the candidate's display name, not a bare "Groq",
    // followed by the status.
    EXPECT_TRUE(error->payloadText().startsWith(
        QStringLiteral("Groq \u00B7 Whisper Large v3 Turbo returned HTTP 401")));
    EXPECT_EQ(harness.server.requestCount(), 1u);

    // A second server keeps the raw request, so the path and the multipart body can be checked as
    // they were sent.
    dantrel::test::RawHttpRecorder recorder(R"({"text":"ok"})");
    const auto recorded =
        makeEngine(CloudASRCandidate::groq, QStringLiteral("gsk"), std::nullopt,
                   ProviderEndpoints::allAt(recorder.origin()), harness.transport);
    test::runThroughPauses(recorded->transcribe(audio.tone(1.0), std::nullopt, {}), harness.clock);
    ASSERT_EQ(recorder.requests().size(), 1);
    // The space after the path ends the request target, so a longer path or a query string would
    // not match.
    EXPECT_TRUE(recorder.requests()[0].head.startsWith("POST /openai/v1/audio/transcriptions "));
    // The blank line ends the part's headers and the last line break ends its value. The match
    // therefore needs the whole model name, and "whisper-large-v3" alone would fail.
    EXPECT_TRUE(
        recorder.requests()[0].body.contains("name=\"model\"\r\n\r\nwhisper-large-v3-turbo\r\n"));
}

TEST(CloudASRCandidateTests, AssemblyAISendsASpeechModelOnlyWhenOverridden) {
    // The first pass gives no model and the second gives "nano". The harness is made anew in each
    // pass, so request positions start from zero again.
    for (const std::optional<QString>& override :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("nano"))}) {
        test::ProviderTestHarness harness;
        test::AudioFiles audio;
        // The three replies follow the engine's sequence: upload the audio, create the job, poll
        // it. The id "t" from the second reply forms the polled path /v2/transcript/t, and the
        // first poll already reports completion.
        harness.server.script("POST", "/v2/upload",
                              {LoopbackProviderServer::json(R"({"upload_url":"u"})")});
        harness.server.script("POST", "/v2/transcript",
                              {LoopbackProviderServer::json(R"({"id":"t"})")});
        harness.server.script("GET", "/v2/transcript/t",
                              {LoopbackProviderServer::json(R"({"status":"completed"})")});
        const auto engine =
            makeEngine(CloudASRCandidate::assemblyAI, QStringLiteral("aai"), override,
                       ProviderEndpoints::allAt(harness.server.origin()), harness.transport);
        test::runThroughPauses(engine->transcribe(audio.tone(1.0), std::nullopt, {}),
                               harness.clock);
        // Request 0 is the upload, so request 1 is the job creation whose JSON may carry the
        // model.
        const QJsonObject job =
            QJsonDocument::fromJson(QByteArray::fromStdString(harness.server.requests()[1].body))
                .object();
        // Without an override the key must be missing altogether; a null or empty value would
        // still make contains() true.
        EXPECT_EQ(job.contains(QStringLiteral("speech_model")), override.has_value());
        if (override) {
            EXPECT_EQ(job.value(QStringLiteral("speech_model")).toString(), *override);
        }
    }
}

} // namespace
} // namespace velmora
