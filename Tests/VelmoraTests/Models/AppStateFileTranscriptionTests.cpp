/*
 * Exercises the coordinator that an AppState builds for transcribing audio files: which engine
 * runs, what is retained, how failures surface and which labels are reported. A tone file is
 * wrapped in a request by the fixture's helper and run to completion through the coordinator. The
 * origin of the text identifies the engine, since local Whisper yields "hello" and the recording
 * HTTP server a fixed cloud sentence. The model manager's busy signal serves as a second witness,
 * as it changes for local Whisper work and stays quiet for cloud or scripted jobs. Harness parts
 * such as models and stores have to be in place before the state is created.
 */
#include "AppStateHarness.h"
#include "Support/RawHttpRecorder.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Batch/HighThroughputBatchTranscribing.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"

#include <QFile>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace appStateFileTranscriptionTests {

namespace fs = std::filesystem;
using dantrel::test::runTask;
using Backend = TranscriptionBackend;

// File-level name of the model the harness places; the labels show it as "Base".
const QString base = QStringLiteral("ggml-base");

// A batch runtime that records the jobs it is offered.
class RecordingBatchTranscriber final : public HighThroughputBatchTranscribing {
public:
    // Stays at zero as long as no job is routed to the batch runtime.
    int calls = 0;

    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path, std::optional<QString>,
                                                HighThroughputBatchTranscriptionRequest,
                                                std::stop_token) override {
        // The result is empty, so a job taken by this runtime would also show up as missing text
        // where the tests expect "hello".
        ++calls;
        co_return TranscriptionResult{};
    }
};

// Leaves the state uncreated until a test or useLocalWhisper() makes it, so harness parts can be
// replaced first.
class AppStateFileTranscriptionTest : public testing::Test {
protected:
    // Dereferences the harness's pointer, so it may be used only once makeState() has run.
    AppState& state() { return *harness_.state; }

    AudioFileTranscriptionOutput
    transcribe(const AudioFileTranscriptionCoordinator& coordinator, const fs::path& file,
               std::optional<BatchTranscriptionWorkload> workload = std::nullopt,
               std::optional<TranscriptionReprocessProfile> profile = std::nullopt) {
        // The labels are read from the state on every call, while the coordinator is passed in. A
        // test can thus switch backends between two files and see new labels from the same
        // coordinator.
        AudioFileTranscriptionCoordinator::Request request;
        request.inputURL = file;
        request.language = QStringLiteral("en");
        request.backendDisplayName = state().currentFileTranscriptionBackendDisplayName();
        request.modelName = state().currentFileTranscriptionModelName();
        request.batchWorkload = workload;
        request.reprocessProfile = profile;
        // The engine's words as they came.
        request.processingOptions.autoCapitalize = false;
        // With either option on, "hello" could come back with a capital or a full stop and miss
        // the exact comparisons.
        request.processingOptions.autoPunctuate = false;
        return runTask(coordinator.transcribeFile(request));
    }

    // The generated Whisper model, active and chosen.
    void useLocalWhisper() {
        // The order matters: the model must be on disk and found by the scan before the state is
        // built, and settling lets the state's pending start-up work finish before the backend is
        // checked.
        harness_.placeModel(base);
        harness_.rescan();
        harness_.makeState();
        test::AppStateHarness::settle();
        // A fatal assertion returns from this helper only; the calling test carries on with its
        // next line.
        ASSERT_EQ(state().selectedBackend(), Backend::whisperLocal);
    }

    test::AppStateHarness harness_;
};

TEST_F(AppStateFileTranscriptionTest, EachFileUsesTheEngineSelectedWhenItsStepRuns) {
    // Answers with this fixed body and keeps the requests, so the test can tell both that the
    // cloud was used and how often.
    dantrel::test::RawHttpRecorder server(R"({"text":"from the cloud"})");
    harness_.useProviderOrigin(server.origin());
    harness_.storeKey(CloudProvider::groq);
    CloudProviderConsent(harness_.preferences)
        .acknowledge(CloudProvider::groq, CloudProviderConsent::ContentType::transcriptionAudio);
    // Builds the state, so the server origin, key and consent above are already in place when it
    // starts.
    useLocalWhisper();
    const AudioFileTranscriptionCoordinator coordinator =
        state().makeAudioFileTranscriptionCoordinator();

    // Local Whisper keeps the shared model busy, so it is not unloaded,
    // until the engine returns.
    std::vector<bool> busy;
    QObject::connect(harness_.modelManager.get(), &WhisperModelManager::isTranscribingChanged,
                     [&] { busy.push_back(harness_.modelManager->isTranscribing()); });
    // Runs on the engine selected at this moment. The coordinator itself was made once, before
    // either file, and is not rebuilt for the second.
    const AudioFileTranscriptionOutput local =
        transcribe(coordinator, harness_.toneFile(QStringLiteral("first.wav"), 2.0));
    EXPECT_EQ(local.text, QStringLiteral("hello"));
    EXPECT_EQ(local.backendDisplayName, QStringLiteral("Whisper"));
    EXPECT_EQ(local.modelName, QStringLiteral("Base"));
    // One change to busy and one back: a missing false would mean the model stays marked as in use
    // after the job.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_TRUE(harness_.modelManager->isModelLoaded());
    // Fatal because the next line dereferences the identifier.
    ASSERT_TRUE(local.retainedAudioIdentifier);
    EXPECT_TRUE(fs::exists(harness_.retained->url(*local.retainedAudioIdentifier)));
    EXPECT_TRUE(server.requests().isEmpty());

    // The same coordinator, after the backend changed: the next file goes to
    // Groq and marks no model activity.
    busy.clear();
    state().setSelectedBackend(Backend::cloudGroq);
    const AudioFileTranscriptionOutput cloud =
        transcribe(coordinator, harness_.toneFile(QStringLiteral("second.wav"), 2.0));
    EXPECT_EQ(cloud.text, QStringLiteral("from the cloud"));
    EXPECT_EQ(cloud.backendDisplayName, QStringLiteral("Groq"));
    // No cloud model was chosen for Groq, so there is a backend label but no model name.
    EXPECT_EQ(cloud.modelName, std::nullopt);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(busy.empty());
}

TEST_F(AppStateFileTranscriptionTest, AReprocessProfileReachesProfiledEnginesOnly) {
    dantrel::test::RawHttpRecorder server(R"({"text":"from the cloud"})");
    harness_.useProviderOrigin(server.origin());
    harness_.storeKey(CloudProvider::groq);
    CloudProviderConsent(harness_.preferences)
        .acknowledge(CloudProvider::groq, CloudProviderConsent::ContentType::transcriptionAudio);
    useLocalWhisper();
    const TranscriptionReprocessProfile profile{.id = QStringLiteral("english"),
                                                .displayName = QStringLiteral("English"),
                                                .languageOverride = QStringLiteral("en")};
    const AudioFileTranscriptionCoordinator coordinator =
        state().makeAudioFileTranscriptionCoordinator();
    // Created after the state has settled, so changes during start-up are not counted.
    const test::EmissionCounter busy(harness_.modelManager.get(),
                                     &WhisperModelManager::isTranscribingChanged);

    const AudioFileTranscriptionOutput local = transcribe(
        coordinator, harness_.toneFile(QStringLiteral("first.wav"), 2.0), std::nullopt, profile);
    EXPECT_EQ(local.text, QStringLiteral("hello"));
    EXPECT_EQ(local.appliedReprocessProfile, profile);
    // Two emissions for one local job, busy and idle again. The total is still 2 after the cloud
    // file, which shows that the second job never touched the model.
    EXPECT_EQ(busy.count(), 2);

    state().setSelectedBackend(Backend::cloudGroq);
    const AudioFileTranscriptionOutput cloud = transcribe(
        coordinator, harness_.toneFile(QStringLiteral("second.wav"), 2.0), std::nullopt, profile);
    EXPECT_EQ(cloud.text, QStringLiteral("from the cloud"));
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(busy.count(), 2);
}

TEST_F(AppStateFileTranscriptionTest, ACopyThatCannotBeRetainedLeavesTheJobWithoutAudio) {
    // An ordinary file stands where the store would need a directory. Nothing can be created
    // beneath it, so retaining the copy is bound to fail.
    QFile blocker(harness_.folder.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Swapped in before useLocalWhisper() builds the state, so that the state works with the
    // blocked store.
    harness_.retained = std::make_shared<RetainedRecordingStore>(
        FileOperations::standard(), fs::path(blocker.fileName().toStdString()) / "Retained",
        [] { return std::nullopt; });
    useLocalWhisper();

    const AudioFileTranscriptionOutput output =
        transcribe(state().makeAudioFileTranscriptionCoordinator(),
                   harness_.toneFile(QStringLiteral("talk.wav"), 2.0));
    // The failed copy costs only the identifier; the transcription itself still succeeds.
    EXPECT_EQ(output.text, QStringLiteral("hello"));
    EXPECT_EQ(output.retainedAudioIdentifier, std::nullopt);
}

TEST_F(AppStateFileTranscriptionTest, EngineFailuresReachTheCaller) {
    // Consent is given so that it cannot be the reason for the failure; what remains is the
    // missing sign-in.
    CloudProviderConsent(harness_.preferences)
        .acknowledge(CloudProviderConsent::dantrelCloudProviderID,
                     CloudProviderConsent::ContentType::transcriptionAudio);
    harness_.makeState();
    test::AppStateHarness::settle();
    state().setSelectedBackend(Backend::dantrelCloud);
    try {
        transcribe(state().makeAudioFileTranscriptionCoordinator(),
                   harness_.toneFile(QStringLiteral("talk.wav"), 1.0));
        // Reached only when nothing was thrown; without it the test would pass silently on a
        // successful transcription.
        ADD_FAILURE() << "the file was transcribed";
    } catch (const TranscriptionError& error) {
        // The error travels out of the coroutine through runTask with its type and value intact.
        EXPECT_EQ(error, TranscriptionError::notSignedIn());
    }
}

TEST_F(AppStateFileTranscriptionTest, LongJobsStayWithTheEngineUnlessTheBatchRuntimeTakesThem) {
    // Without a batch runtime, and with one while the stored backend names
    // nothing it knows (read as the platform recognizer, which it never
    // takes), the job runs on the selected engine.
    const auto batch = std::make_shared<RecordingBatchTranscriber>();
    for (const bool withBatch : {false, true}) {
        SCOPED_TRACE(withBatch);
        // The old state goes first, so none exists while the batch runtime is exchanged;
        // useLocalWhisper() then builds a new one with it.
        harness_.state.reset();
        harness_.batchTranscriber = withBatch ? batch : nullptr;
        useLocalWhisper();
        // Written straight to the preferences after the state has chosen Whisper, so the stored
        // name and the state's own selection differ during the job.
        harness_.preferences.setSelectedBackend(QStringLiteral("Banana"));
        // The workload is described by the caller, not measured from the file, so a short tone can
        // stand in for a long lecture.
        const AudioFileTranscriptionOutput output =
            transcribe(state().makeAudioFileTranscriptionCoordinator(),
                       harness_.toneFile(QStringLiteral("lecture.wav"), 2.0),
                       BatchTranscriptionWorkload::fileImport(600));
        EXPECT_EQ(output.text, QStringLiteral("hello"));
    }
    // Checked once after the loop, since the same recorder is kept across both passes.
    EXPECT_EQ(batch->calls, 0);
}

TEST_F(AppStateFileTranscriptionTest, AFactoryReplacesTheWholeWiring) {
    harness_.makeState();
    state().setSelectedBackend(Backend::parakeet); // its engine would fail
    // Counts factory calls; one coordinator request must lead to exactly one.
    int made = 0;
    state().audioFileTranscriptionCoordinatorFactory = [&made] {
        ++made;
        AudioFileTranscriptionCoordinator::Operations operations;
        operations.transcribeAudio = [](fs::path, std::optional<QString>,
                                        std::stop_token) -> QCoro::Task<TranscriptionResult> {
            TranscriptionResult result;
            result.text = QStringLiteral("scripted");
            co_return result;
        };
        // Keeps no copy. The check that the store's directory does not exist relies on this and
        // would fail if the default retaining still ran alongside the factory.
        operations.retainAudio = [](const fs::path&) {
            return std::optional<QString>();
        };
        operations.cleanupAudio = [](const fs::path&) {
        };
        return AudioFileTranscriptionCoordinator(operations);
    };
    const test::EmissionCounter busy(harness_.modelManager.get(),
                                     &WhisperModelManager::isTranscribingChanged);

    const AudioFileTranscriptionOutput output =
        transcribe(state().makeAudioFileTranscriptionCoordinator(),
                   harness_.toneFile(QStringLiteral("talk.wav"), 1.0));
    EXPECT_EQ(output.text, QStringLiteral("scripted"));
    EXPECT_EQ(made, 1);
    // Zero, because the scripted operation replaces the step that would mark the model busy.
    EXPECT_EQ(busy.count(), 0);
    EXPECT_FALSE(fs::exists(harness_.retained->baseDirectory()));
}

TEST_F(AppStateFileTranscriptionTest, LabelsNameTheBackendAndItsModel) {
    harness_.placeModel(base);
    // Lets the manager find the placed model, which is where "Base" in the first row comes from.
    harness_.rescan();
    harness_.makeState();
    struct Case {
        Backend backend;
        AppState::CloudModelMap chosen;
        QString label;
        std::optional<QString> model;
    };
    // Choices are keyed by provider name. The rows reuse this map with other backends to show that
    // an entry for Groq gives OpenAI no model name and does not change the platform recognizer's
    // fixed one.
    const AppState::CloudModelMap groqChosen{
        {QStringLiteral("Groq"), QStringLiteral("whisper-large-v3")}};
    const Case cases[] = {
        {Backend::whisperLocal, {}, QStringLiteral("Whisper"), QStringLiteral("Base")},
        {Backend::parakeet, {}, QStringLiteral("Parakeet"), QStringLiteral("Parakeet TDT 0.6B v3")},
        {Backend::appleSpeech, groqChosen, QStringLiteral("Platform Recognizer (unavailable)"),
         QStringLiteral("On-device")},
        {Backend::cloudGroq, groqChosen, QStringLiteral("Groq"),
         QStringLiteral("whisper-large-v3")},
        {Backend::cloudGroq, {}, QStringLiteral("Groq"), std::nullopt},
        {Backend::cloudOpenAI, groqChosen, QStringLiteral("OpenAI"), std::nullopt},
        {Backend::cloudDeepgram,
         {{QStringLiteral("Deepgram"), QStringLiteral("nova-2")}},
         QStringLiteral("Deepgram"),
         QStringLiteral("nova-2")},
        {Backend::dantrelCloud, groqChosen, QStringLiteral("Dantrel Cloud"), std::nullopt},
        {Backend::dantrelCloud,
         {{QString(), QStringLiteral("hosted")}},
         QStringLiteral("Dantrel Cloud"),
         QStringLiteral("hosted")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toRawValue(c.backend).toStdString());
        // Map and backend are both set in every pass, so an empty map really clears the previous
        // row's choice.
        state().setSelectedCloudModel(c.chosen);
        state().setSelectedBackend(c.backend);
        EXPECT_EQ(state().currentFileTranscriptionBackendDisplayName(), c.label);
        EXPECT_EQ(state().currentFileTranscriptionModelName(), c.model);
    }
    // With the models gone Whisper has no name to show. The backend is selected again because the
    // last row left a hosted one active.
    harness_.removeModels();
    state().setSelectedBackend(Backend::whisperLocal);
    EXPECT_EQ(state().currentFileTranscriptionModelName(), std::nullopt);
}

} // namespace appStateFileTranscriptionTests
} // namespace
} // namespace velmora
