// Starting a dictation: the checks that refuse it and the start-up task that
// brings the microphone up.

#include "AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Presentation/EngineFailureTable.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace velmora {
namespace {
namespace appStateRecordingStartTests {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using Case = RecordingState::Case;

const QString base = QStringLiteral("ggml-base");

class AppStateRecordingStartTest : public testing::Test {
protected:
    // The model file is placed and scanned before the state is made, so the state finds a usable
    // local engine from the outset. Settling then lets the work queued by its construction finish
    // before a test acts.
    AppState& makeState(bool withModel = true) {
        if (withModel) {
            harness_.placeModel(base);
            harness_.rescan();
        }
        AppState& made = harness_.makeState();
        test::AppStateHarness::settle();
        return made;
    }

    AppState& state() { return *harness_.state; }

    // Ends on any state other than starting, an error included, so a caller still has to check
    // which one was reached.
    bool waitWhileStarting() {
        return runEventLoopUntil(
            [&] { return state().recordingState().stateCase() != Case::starting; });
    }

    test::AppStateHarness harness_;
};

TEST_F(AppStateRecordingStartTest, AStartBringsTheMicrophoneUpAndRemembersTheTarget) {
    makeState();
    harness_.frontmost(FrontmostAppContext{4242, QStringLiteral("org.example.Editor"),
                                           QStringLiteral("Editor"), std::nullopt});
    // Leftovers of an earlier dictation, which the start must clear.
    state().setCompletionTitle(QStringLiteral("Insert queued · 3 words"));
    state().setRawTranscription(QStringLiteral("older"));

    state().startRecording();

    // Everything up to the next wait is checked before the event loop runs: the call itself sets
    // the state, clears the old text and plays the sound, while the microphone is left to the
    // start-up task.
    EXPECT_EQ(state().recordingState(), RecordingState::starting());
    EXPECT_EQ(state().recordingStartDate(), std::nullopt);
    EXPECT_EQ(state().completionTitle(), AppState::defaultCompletionTitle);
    EXPECT_TRUE(state().rawTranscription().isEmpty());
    EXPECT_EQ(harness_.sounds, std::vector{SoundEffect::recordStart});
    EXPECT_FALSE(harness_.hardware->isRunning());

    ASSERT_TRUE(waitWhileStarting());
    EXPECT_EQ(state().recordingState(), RecordingState::recording());
    EXPECT_TRUE(harness_.hardware->isRunning());
    // The start date is absent while starting and set only once the capture runs, so the time
    // needed to bring up the microphone is not counted as recording.
    EXPECT_EQ(state().recordingStartDate(), harness_.wallClock());
    ASSERT_TRUE(state().recording().captureSessionGate().activeGeneration.has_value());
    // The gate and the capture must agree on the generation.
    EXPECT_TRUE(state().recording().audioCapture()->isCurrentCaptureGeneration(
        *state().recording().captureSessionGate().activeGeneration));
    ASSERT_TRUE(state().outputTargetMemory().recordingOutputTarget().has_value());
    EXPECT_EQ(state().outputTargetMemory().recordingOutputTarget()->processIdentifier, 4242);
    EXPECT_TRUE(std::filesystem::exists(*state().recording().audioCapture()->lastRecordingURL()));
    // The state turns to recording before the start-up task has left its slot, so this is waited
    // for instead of being checked at once.
    EXPECT_TRUE(
        runEventLoopUntil([&] { return !state().recording().recordingStartupTask().has_value(); }));
}

TEST_F(AppStateRecordingStartTest, AStartDuringADictationChangesNothing) {
    makeState();
    for (const RecordingState& busy : {RecordingState::starting(), RecordingState::recording(),
                                       RecordingState::paused(), RecordingState::processing()}) {
        // Only the state is set, with no capture or task behind it, so a start-up task found below
        // could only come from the refused start.
        state().setRecordingState(busy);
        harness_.sounds.clear();
        state().startRecording();
        EXPECT_EQ(state().recordingState(), busy);
        EXPECT_TRUE(harness_.sounds.empty());
        EXPECT_FALSE(state().recording().recordingStartupTask().has_value());
    }
}

// Whether nothing was started: no sound, no microphone, no start-up, and the
// home's last failure left as it was.
void expectNothingStarted(test::AppStateHarness& harness, AppState& state,
                          const std::optional<RecordingFailure>& earlierFailure) {
    EXPECT_TRUE(harness.sounds.empty());
    // A start-up task runs only when the event loop does, so the engine count is read after
    // settling; read earlier it would be zero even if a start were on its way.
    test::AppStateHarness::settle();
    EXPECT_EQ(harness.hardware->enginesMade, 0);
    EXPECT_FALSE(harness.hardware->isRunning());
    EXPECT_FALSE(state.recording().recordingStartupTask().has_value());
    // The caller reads the earlier failure just before the start, so this shows that the refusal
    // did not replace it.
    EXPECT_EQ(state.lastFailure(), earlierFailure);
}

TEST(AppStateNoEngineStartTest, WithoutAUsableLocalModelNothingIsRecordedAndAModelIsRequired) {
    const QString small = QStringLiteral("ggml-small");
    struct Example {
        const char* name;
        TranscriptionEnginePreference preference;
        // Places the files and keys before the state is made.
        std::function<void(test::AppStateHarness&)> arrange;
        // The damaged model itself is named, and its row is where to fix it.
        bool namesTheDamagedModel = false;
    };
    // Each row gets a harness of its own, because the files must be in place before the state is
    // made and must not reach the next row.
    const Example examples[] = {
        {"no model at all", TranscriptionEnginePreference::automatic,
         [](test::AppStateHarness&) {
         }},
        {"only a model that would not load", TranscriptionEnginePreference::automatic,
         [&](test::AppStateHarness& harness) { harness.placeBrokenModel(small); }, true},
        // Without its key the cloud engine gives way to the local one, which
        // cannot transcribe either.
        {"a cloud engine without its key, and a damaged model", TranscriptionEnginePreference::groq,
         [&](test::AppStateHarness& harness) { harness.placeBrokenModel(small); }, true},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.name);
        test::AppStateHarness harness;
        example.arrange(harness);
        harness.rescan();
        AppState& state = harness.makeState();
        test::AppStateHarness::settle();
        const std::optional<WhisperModel> model = WhisperModelCatalog::model(small);
        // True for the rows that placed the damaged file: it counts as downloaded until a load is
        // tried. The first row has no file and skips this.
        if (harness.modelManager->isDownloaded(*model)) {
            // The home learnt that the file would not load.
            EXPECT_ANY_THROW(dantrel::test::runTask(harness.modelManager->loadModel(*model)));
            ASSERT_TRUE(harness.modelManager->isDamaged(*model));
        }
        state.setEnginePreference(example.preference);
        const std::optional<RecordingFailure> earlier = state.lastFailure();

        state.startRecording();

        // Holds for the Groq row too: with no key stored the choice falls to the local engine, so
        // the refusal is about the local model and not about a key.
        EXPECT_EQ(state.selectedBackend(), TranscriptionBackend::whisperLocal);
        if (example.namesTheDamagedModel) {
            ASSERT_EQ(state.recordingState(),
                      RecordingState::error(EngineFailureTable::whisperModelNotLoaded(*model)));
            EXPECT_EQ(state.recordingState().failure()->message(),
                      QStringLiteral("The Small model could not be loaded."));
        } else {
            ASSERT_EQ(state.recordingState(),
                      RecordingState::error(RecordingFailure::localModelRequired()));
            EXPECT_EQ(state.recordingState().failure()->message(),
                      QStringLiteral("Download a local voice quality profile so Dantrel has a "
                                     "whisper.cpp fallback ready."));
        }
        expectNothingStarted(harness, state, earlier);
    }
}

TEST(AppStateNoEngineStartTest, AKeyGoneAfterTheEngineWasChosenWithNoLocalEngineNamesTheProvider) {
    test::AppStateHarness harness;
    harness.storeKey(CloudProvider::groq);
    // The keyring answers the engine's choice, then loses the key.
    auto readsSinceArmed = std::make_shared<std::optional<int>>();
    // The old function is captured before the new one takes its place, so reads that are let
    // through still reach the stored key.
    harness.keychain.copyMatching = [read = harness.keychain.copyMatching,
                                     readsSinceArmed](const KeychainClient::Query& query,
                                                      std::optional<QByteArray>& result) {
        if (*readsSinceArmed && (**readsSinceArmed)++ >= 1) {
            result.reset();
            return KeychainClient::itemNotFound;
        }
        return read(query, result);
    };
    // Built again after the keychain function was replaced, so that the key store works with the
    // replacement.
    harness.apiKeys.emplace(harness.keychain, harness.preferences);
    AppState& state = harness.makeState();
    test::AppStateHarness::settle();
    state.setEnginePreference(TranscriptionEnginePreference::groq);
    // Read before arming, so it uses up none of the counted reads, and it proves the cloud engine
    // was usable at first.
    ASSERT_EQ(state.selectedBackend(), TranscriptionBackend::cloudGroq);
    const std::optional<RecordingFailure> earlier = state.lastFailure();

    *readsSinceArmed = 0;
    state.startRecording();

    ASSERT_EQ(state.recordingState(),
              RecordingState::error(RecordingFailure::missingAPIKey(QStringLiteral("Groq"))));
    EXPECT_EQ(state.recordingState().failure()->message(),
              QStringLiteral("No API key for Groq. Add one in AI & Modes or switch to a local "
                             "engine."));
    // There is no local model to fall back on, so no notice of a fallback may appear beside the
    // error.
    EXPECT_FALSE(state.engineFallbackNotice().has_value());
    expectNothingStarted(harness, state, earlier);
}

TEST_F(AppStateRecordingStartTest, ACloudEngineWithoutNetworkIsRefused) {
    harness_.storeKey(CloudProvider::deepgram);
    makeState();
    state().setEnginePreference(TranscriptionEnginePreference::deepgram);
    // The report has to reach the state before the start, hence the settling after it.
    harness_.network.report(false);
    test::AppStateHarness::settle();

    state().startRecording();

    // A local model is present, yet the choice stays with the cloud engine: being offline refuses
    // the start and does not switch engines.
    EXPECT_EQ(state().selectedBackend(), TranscriptionBackend::cloudDeepgram);
    EXPECT_EQ(state().recordingState(),
              RecordingState::error(RecordingFailure::networkUnavailable()));
}

TEST_F(AppStateRecordingStartTest, AMicrophoneThatCannotStartShowsStartFailed) {
    makeState();
    harness_.hardware->failStart = [](std::optional<quint32>) {
        throw PlatformError(QStringLiteral("PulseAudio"), 5, QStringLiteral("No such entity"));
    };

    state().startRecording();
    ASSERT_TRUE(waitWhileStarting());

    ASSERT_EQ(state().recordingState().stateCase(), Case::error);
    EXPECT_EQ(state().recordingState().failure()->kind(), RecordingFailure::Kind::startFailed);
    // The start sound plays before the microphone is tried, so a failed start is heard as both
    // sounds, in this order.
    EXPECT_EQ(harness_.sounds, (std::vector{SoundEffect::recordStart, SoundEffect::error}));
    // What the start had prepared is taken back: no generation, target or start date may remain
    // for a recording that never ran.
    EXPECT_FALSE(state().recording().captureSessionGate().activeGeneration.has_value());
    EXPECT_EQ(state().outputTargetMemory().recordingOutputTarget(), std::nullopt);
    EXPECT_EQ(state().recordingStartDate(), std::nullopt);
}

// Without a sound server the start says so and offers no permission; a
// refused microphone keeps the permission's words and button. Neither opens
// a settings program on its own.
TEST_F(AppStateRecordingStartTest, AMissingSoundServerIsNamedAndARefusedMicrophoneIsAPermission) {
    // A button is expected only where the user can grant something: a refusal offers "Open
    // Permissions", a missing server offers nothing.
    const struct {
        const char* name;
        MicrophoneAuthorization answer;
        RecordingFailure failure;
        std::optional<QString> button;
    } cases[] = {
        {"no sound server", MicrophoneAuthorization::noSoundServer,
         RecordingFailure::soundServerUnavailable(), std::nullopt},
        {"refused", MicrophoneAuthorization::denied,
         RecordingFailure::microphonePermissionRequired(), QStringLiteral("Open Permissions")},
    };
    makeState();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        harness_.permissionSystem->microphone = testCase.answer;

        state().startRecording();
        // The answer arrives through the event loop, so the error is waited for and not expected
        // straight after the call.
        ASSERT_TRUE(
            runEventLoopUntil([&] { return state().recordingState().stateCase() == Case::error; }));

        EXPECT_EQ(state().recordingState(), RecordingState::error(testCase.failure));
        const std::optional<RecordingRecoveryAction> action =
            state().recordingState().failure()->recoveryAction();
        // Turns an absent action into an absent title, so one comparison covers both rows.
        EXPECT_EQ(action ? std::optional(action->title) : std::nullopt, testCase.button);
        EXPECT_FALSE(harness_.hardware->isRunning());
        // Gives a settings program that was opened late the time to show up before the check.
        test::AppStateHarness::settle();
        EXPECT_TRUE(harness_.permissionSystem->openedSettings.isEmpty());
        // Clears the error, which could otherwise satisfy the next pass's wait before its own
        // start had failed.
        state().setRecordingState(RecordingState::idle());
    }
    EXPECT_EQ(state().recordingState().failure(), std::nullopt);
    EXPECT_EQ(RecordingFailure::soundServerUnavailable().message(),
              QStringLiteral("The sound server is not running (PulseAudio or PipeWire): start "
                             "it, then try again"));
}

// The capture finds no server even though the last check found one (it went
// away in between): the start fails with the same words.
TEST_F(AppStateRecordingStartTest, AServerGoneBetweenTheCheckAndTheStartIsNamedToo) {
    makeState();
    // The permission answer is left as it was, so the start passes that check and the capture is
    // the one to find the server gone.
    harness_.hardware->serverAnswers = false;
    harness_.hardware->format = {};

    state().startRecording();
    ASSERT_TRUE(waitWhileStarting());

    EXPECT_EQ(state().recordingState(),
              RecordingState::error(RecordingFailure::soundServerUnavailable()));
}

TEST_F(AppStateRecordingStartTest, ACancelWhileStartingEndsTheStartWithoutCapture) {
    makeState();
    // With streaming on, a start that went ahead could also leave a streaming session behind,
    // which the last check would find.
    harness_.preferences.setStreamingEnabled(true);
    state().startRecording();
    // Follows with no turn of the event loop in between, so the start-up task has not reached the
    // microphone yet and no engine is ever made.
    state().cancelRecording(true);
    test::AppStateHarness::settle();
    harness_.drainCapture();

    EXPECT_EQ(state().recordingState(), RecordingState::idle());
    EXPECT_EQ(harness_.hardware->enginesMade, 0);
    EXPECT_FALSE(state().recording().activeStreamingSession().has_value());
}

// A new start waits for the deletion of the recording it replaces.
TEST_F(AppStateRecordingStartTest, ARestartAfterACancelWaitsForTheCleanup) {
    makeState();
    state().startRecording();
    ASSERT_TRUE(waitWhileStarting());
    // Read before the cancel, because the second capture replaces the last URL with its own.
    const std::filesystem::path first = *state().recording().audioCapture()->lastRecordingURL();
    state().cancelRecording(true);

    state().startRecording();
    ASSERT_TRUE(waitWhileStarting());

    EXPECT_EQ(state().recordingState(), RecordingState::recording());
    // Nothing here drains the queue or runs the cleanup, so finding it finished once the second
    // recording is under way shows that the start itself waited.
    EXPECT_TRUE(state().recording().recordingCleanupTask()->isFinished());
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_NE(*state().recording().audioCapture()->lastRecordingURL(), first);
}

} // namespace appStateRecordingStartTests
} // namespace
} // namespace velmora
