#include "AppStateHarness.h"
#include "Velmora/Models/AppShortcutExecutionWiring.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowNavigationModel.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppRecordingActionCoordinator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {
namespace {

using Match = AppHotkeyShortcutRoutingCoordinator::Match;

// The application state's answers, with the starts counted instead of run.
class CountedStarts final : public RecordingActions {
public:
    // Keeps a reference, so the state must outlive this object.
    explicit CountedStarts(const AppState& state) : state_(state) {}
    // Answered by the real state, so setRecordingState() in a test decides what the recording
    // actions see.
    bool isActiveRecording() const override { return state_.isActiveRecording(); }
    bool isProcessing() const override { return false; }
    void startRecording() override { starts += 1; }
    void stopRecording() override {}
    void cancelRecording(bool /*force*/) override {}
    void cancelProcessing() override {}

    int starts = 0;

private:
    const AppState& state_;
};

// The shortcuts wired to a real application state, its modes and command
// sessions, the main window's navigation and the live meeting capture.
class AppShortcutExecutionWiringTest : public testing::Test {
protected:
    // Members are initialised in the order of their declaration, not of this list. The coordinator
    // is declared last because it receives references to the state, the actions, the navigation
    // and the capture.
    AppShortcutExecutionWiringTest()
        : state_(harness_.makeState())
        , applicationState_(state_)
        , recordingActions_(
              applicationState_, [] { return true; }, [] {}, [] {})
        , navigation_(MainWindowTab::home, harness_.defaults)
        , coordinator_(makeAppShortcutExecutionCoordinator({
              state_,
              *harness_.commandModes,
              *harness_.modes,
              recordingActions_,
              navigation_,
              meetingCapture_,
              [this] { imports_ += 1; },
              [this] { meetingStarts_ += 1; },
              {},
          })) {}

    // Declared first, so it is built before the members that refer to its contents and destroyed
    // after them.
    test::AppStateHarness harness_;
    AppState& state_;
    CountedStarts applicationState_;
    int imports_ = 0;
    int meetingStarts_ = 0;
    AppRecordingActionCoordinator recordingActions_;
    MainWindowNavigationModel navigation_;
    MeetingLiveCaptureSession& meetingCapture_ = *harness_.meetingCapture;
    AppShortcutExecutionCoordinator coordinator_;
};

TEST_F(AppShortcutExecutionWiringTest, CommandModeStartsARecordingInTheCommandMode) {
    coordinator_.execute(AppHotkeyShortcutRoutingCoordinator::CommandMode{});
    EXPECT_TRUE(harness_.commandModes->isActive());
    // The command session must also switch the active mode; a start in the previous mode would
    // pass the other checks.
    EXPECT_EQ(harness_.modes->activeModeId(), BuiltInModes::command().id);
    EXPECT_EQ(applicationState_.starts, 1);
    EXPECT_TRUE(recordingActions_.isWaitingForRecordingDisplay());
}

TEST_F(AppShortcutExecutionWiringTest, ModeAndWorkspaceShortcutsActOnlyWhileNotRecording) {
    const QList<TranscriptionMode>& modes = harness_.modes->modes();
    // Takes the first mode that is not active, whatever it is, so that a switch is visible. It
    // needs at least two modes, and it is a copy, independent of the list.
    const TranscriptionMode email =
        *std::find_if(modes.begin(), modes.end(),
                      [&](const auto& mode) { return mode.id != harness_.modes->activeModeId(); });
    state_.setRecordingState(RecordingState::recording());
    coordinator_.execute(Match(email.id));
    coordinator_.execute(Match(WorkspaceShortcutAction::history));
    coordinator_.execute(Match(WorkflowShortcutAction::importTranscriptionFile));
    EXPECT_NE(harness_.modes->activeModeId(), email.id);
    EXPECT_EQ(navigation_.selectedTab(), MainWindowTab::home);
    // The import is not held back by a recording: of the three shortcuts executed so far, it alone
    // took effect.
    EXPECT_EQ(imports_, 1);

    // The same two shortcuts again with only the state changed, which shows that the recording was
    // what held them back.
    state_.setRecordingState(RecordingState::idle());
    coordinator_.execute(Match(email.id));
    coordinator_.execute(Match(WorkspaceShortcutAction::history));
    EXPECT_EQ(harness_.modes->activeModeId(), email.id);
    EXPECT_EQ(navigation_.selectedTab(), MainWindowTab::history);
    // Switching modes or tabs must not start a recording, in either state.
    EXPECT_EQ(applicationState_.starts, 0);
}

TEST_F(AppShortcutExecutionWiringTest, TheMeetingShortcutWaitsForALiveCaptureThatCanStart) {
    // The application's session decides from its permissions and its
    // capture backend: the shortcut starts a meeting only when it can.
    const bool canStart = meetingCapture_.canStart();
    coordinator_.execute(Match(WorkflowShortcutAction::toggleMeetingCapture));
    // The expected count follows the session's answer, read before the shortcut ran, so the test
    // holds on machines with and without a usable capture.
    EXPECT_EQ(meetingStarts_, canStart ? 1 : 0);
}

} // namespace
} // namespace velmora
