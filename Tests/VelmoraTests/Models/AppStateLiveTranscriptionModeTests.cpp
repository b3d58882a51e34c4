/*
 * Checks that a live transcription result reaches the state only through the coordinator of the
 * current session. The fixture sets up a dictation caught in the middle of processing, with a real
 * audio file on disk. The single test runs a superseded coordinator first and finds nothing
 * changed, then lets the current one deliver the same text, and moves the harness clock to see the
 * state return to idle.
 */
#include "AppStateHarness.h"
#include "Support/EventLoopWait.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace velmora {
namespace {
namespace appStateLiveTranscriptionModeTests {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;
namespace fs = std::filesystem;

const QString spoken = QStringLiteral("take notes");

// With AI off the text is not rewritten, so the test can compare what was delivered with the
// spoken text exactly.
TranscriptionMode plainMode() {
    TranscriptionMode mode = BuiltInModes::voice();
    mode.aiEnabled = false;
    return mode;
}

class AppStateLiveTranscriptionModeTest : public testing::Test {
protected:
    AppStateLiveTranscriptionModeTest() {
        harness_.makeState();
        harness_.frontmost(FrontmostAppContext{4242, QStringLiteral("org.gnome.TextEditor"),
                                               QStringLiteral("Text Editor"), std::nullopt});
        recording_ = harness_.toneFile(QStringLiteral("take.wav"), 1.0);
        // No recording runs here, so the stage and the processing state are set by hand. The
        // superseded coordinator must leave exactly these two values in place.
        state().setProcessingStage(AppState::transcribingStage);
        state().setRecordingState(RecordingState::processing());
    }

    AppState& state() { return *harness_.state; }
    LiveTranscriptionSessionGate& sessions() {
        return state().recording().liveTranscriptionSessionGate();
    }

    LiveTranscriptionModeCoordinator::Request requestIn(const TranscriptionMode& mode) const {
        return {
            .text = spoken,
            .result = TranscriptionResult(spoken, QStringLiteral("en"), 1.0),
            .voiceCommandResult = VoiceCommandFormatResult{spoken, false},
            .mode = mode,
            .audioURL = recording_,
        };
    }

    test::AppStateHarness harness_;
    fs::path recording_;
};

TEST_F(AppStateLiveTranscriptionModeTest, ACoordinatorActsOnlyWhileItsSessionIsCurrent) {
    // This coordinator is bound to the first session, and the next beginSession() makes that one
    // stale, so it is out of date before it first runs.
    const LiveTranscriptionModeCoordinator superseded =
        state().makeLiveTranscriptionModeCoordinator(sessions().beginSession());
    const quint64 current = sessions().beginSession();

    // The standard branch stops at the translation; the command branch runs
    // nothing. Neither touches what the newer dictation shows.
    EXPECT_THROW(runTask(superseded.execute(requestIn(plainMode()))), CancellationError);
    runTask(superseded.execute(requestIn(BuiltInModes::command())));
    EXPECT_EQ(state().rawTranscription(), QString());
    EXPECT_EQ(state().processingStage(), AppState::transcribingStage);
    EXPECT_EQ(state().recordingState(), RecordingState::processing());
    EXPECT_EQ(state().transcriptionVersion(), 0);
    EXPECT_TRUE(fs::exists(recording_));

    const LiveTranscriptionModeCoordinator live =
        state().makeLiveTranscriptionModeCoordinator(current);
    const LiveTranscriptionModeCoordinator::Request request = requestIn(plainMode());
    // Started as a task instead of being run to its end, so the test can see the complete state
    // before it moves the clock on towards idle.
    const WorkflowTask delivery = WorkflowTask::run(
        [live, request](std::stop_token stop) { return live.execute(request, std::move(stop)); });
    ASSERT_TRUE(
        runEventLoopUntil([&] { return state().recordingState() == RecordingState::complete(); }));
    EXPECT_EQ(state().rawTranscription(), spoken);
    EXPECT_EQ(state().lastTranscription(), spoken);
    EXPECT_EQ(state().processingStage(), std::nullopt);
    // The take is gone from its original path, yet the stored record below still has to name an
    // audio file.
    EXPECT_FALSE(fs::exists(recording_));
    ASSERT_EQ(harness_.storedRecords().size(), 1);
    EXPECT_NE(harness_.storedRecords().front().audioFileIdentifier, std::nullopt);

    // Past the longest wait of a completion.
    harness_.clock.advance(8s);
    EXPECT_TRUE(
        runEventLoopUntil([&] { return state().recordingState() == RecordingState::idle(); }));
}

} // namespace appStateLiveTranscriptionModeTests
} // namespace
} // namespace velmora
