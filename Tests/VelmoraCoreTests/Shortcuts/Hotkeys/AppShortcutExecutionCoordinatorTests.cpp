/*
 * Hands matched shortcuts to the execution coordinator and checks which application action
 * follows, if any. Application stands in for the whole program: its fields are the state that the
 * coordinator asks about, and its callbacks write down what they are told to do. The table runs
 * one match against one fixed state, and the last test changes the state between two presses. An
 * empty list of calls means that the shortcut was refused.
 */
#include "VelmoraCore/Shortcuts/Hotkeys/AppShortcutExecutionCoordinator.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

using Match = AppHotkeyShortcutRoutingCoordinator::Match;

const QUuid notesMode = QUuid::fromString(QStringLiteral("{6f1c1c49-98a5-4bb4-9a43-5a3e9e0f3f11}"));
const QUuid deletedMode =
    QUuid::fromString(QStringLiteral("{0d7b6f3e-1d0e-4b43-8a3e-9e5f7b1a2c33}"));

// What the shortcuts act on, written down as they act.
struct Application {
    bool recording = false;
    MeetingLiveCapturePhase phase = MeetingLiveCapturePhase::idle;
    bool canStart = true;
    bool canStop = true;
    QStringList calls;

    // The callbacks capture this, so the Application must outlive the coordinator and stay where
    // it is. They are passed by position, and canStart and canStop have the same type, so swapping
    // those two would still compile.
    AppShortcutExecutionCoordinator coordinator() {
        return {
            [this] { return recording; },
            [this] { calls.append("startCommandMode"); },
            [this](const QUuid& id) -> std::optional<QString> {
                // An unknown id gives no name and records nothing, which is how a shortcut left
                // over from a deleted mode ends without effect.
                if (id != notesMode) {
                    return std::nullopt;
                }
                calls.append("activateMode:Notes");
                // The returned name is what the coordinator puts in its log line, "Activated mode
                // shortcut for Notes".
                return QStringLiteral("Notes");
            },
            [this] { calls.append("presentFileImporter"); },
            [this] { return phase; },
            [this] { return canStart; },
            [this] { return canStop; },
            [this] { calls.append("startMeeting"); },
            [this] { calls.append("stopMeeting"); },
            [this](MainWindowTab tab) { calls.append("show:" + toRawValue(tab)); },
            [this](const QString& text) { calls.append("log:" + text); },
        };
    }
};

// One row: the match to run, the state it meets and the exact calls expected, in order. The flags
// canStart and canStop matter just for the meeting shortcut, but each row sets them.
struct ExecutionCase {
    const char* name;
    Match match;
    bool recording;
    MeetingLiveCapturePhase phase;
    bool canStart;
    bool canStop;
    QStringList expected;
};

class AppShortcutExecutionCoordinatorTest : public testing::TestWithParam<ExecutionCase> {};

TEST_P(AppShortcutExecutionCoordinatorTest, RunsTheMatchUnlessARecordingRefusesIt) {
    const ExecutionCase& example = GetParam();
    Application application;
    application.recording = example.recording;
    application.phase = example.phase;
    application.canStart = example.canStart;
    application.canStop = example.canStop;
    // The state is filled in first and the coordinator is a temporary that lives for this one
    // call, so nothing carries over between rows.
    application.coordinator().execute(example.match);
    EXPECT_EQ(application.calls, example.expected);
}

using Phase = MeetingLiveCapturePhase;
using Mode = AppHotkeyShortcutRoutingCoordinator::CommandMode;

// A running recording refuses command mode, workspace tabs, modes and the start of a meeting, but
// not the file importer or the stop of a meeting. For the meeting shortcut the phase picks the
// action: idle starts if canStart holds, capturing stops if canStop holds, and starting or
// stopping does nothing, so a press during a change of phase is dropped. For example, capturing
// with recording true still gives "stopMeeting", while idle with recording true gives no call at
// all.
INSTANTIATE_TEST_SUITE_P(
    Table, AppShortcutExecutionCoordinatorTest,
    testing::Values(
        ExecutionCase{
            "commandModeWhenIdle", Mode{}, false, Phase::idle, true, true, {"startCommandMode"}},
        ExecutionCase{
            "commandModeRefusedWhileRecording", Mode{}, true, Phase::idle, true, true, {}},
        ExecutionCase{"meetingStartsWhenIdle",
                      WorkflowShortcutAction::toggleMeetingCapture,
                      false,
                      Phase::idle,
                      true,
                      true,
                      {"startMeeting"}},
        ExecutionCase{"meetingThatCannotStart",
                      WorkflowShortcutAction::toggleMeetingCapture,
                      false,
                      Phase::idle,
                      false,
                      true,
                      {}},
        ExecutionCase{"meetingNotStartedDuringDictation",
                      WorkflowShortcutAction::toggleMeetingCapture,
                      true,
                      Phase::idle,
                      true,
                      true,
                      {}},
        ExecutionCase{"meetingStopsWhileCapturing",
                      WorkflowShortcutAction::toggleMeetingCapture,
                      false,
                      Phase::capturing,
                      true,
                      true,
                      {"stopMeeting"}},
        ExecutionCase{"meetingStopsEvenDuringDictation",
                      WorkflowShortcutAction::toggleMeetingCapture,
                      true,
                      Phase::capturing,
                      true,
                      true,
                      {"stopMeeting"}},
        ExecutionCase{"meetingThatCannotStop",
                      WorkflowShortcutAction::toggleMeetingCapture,
                      false,
                      Phase::capturing,
                      true,
                      false,
                      {}},
        ExecutionCase{"meetingStarting",
                      WorkflowShortcutAction::toggleMeetingCapture,
                      false,
                      Phase::starting,
                      true,
                      true,
                      {}},
        ExecutionCase{"meetingStopping",
                      WorkflowShortcutAction::toggleMeetingCapture,
                      false,
                      Phase::stopping,
                      true,
                      true,
                      {}},
        ExecutionCase{"importWhileRecording",
                      WorkflowShortcutAction::importTranscriptionFile,
                      true,
                      Phase::idle,
                      true,
                      true,
                      {"presentFileImporter"}},
        ExecutionCase{"workspaceWhenIdle",
                      WorkspaceShortcutAction::audioSources,
                      false,
                      Phase::idle,
                      true,
                      true,
                      {"show:audioSources"}},
        ExecutionCase{"workspaceRefusedWhileRecording",
                      WorkspaceShortcutAction::history,
                      true,
                      Phase::idle,
                      true,
                      true,
                      {}},
        ExecutionCase{"modeActivatesWithoutRecording",
                      notesMode,
                      false,
                      Phase::idle,
                      true,
                      true,
                      {"activateMode:Notes", "log:Activated mode shortcut for Notes"}},
        ExecutionCase{"modeRefusedWhileRecording", notesMode, true, Phase::idle, true, true, {}},
        ExecutionCase{"deletedModeDoesNothing", deletedMode, false, Phase::idle, true, true, {}}),
    [](const testing::TestParamInfo<ExecutionCase>& info) { return info.param.name; });

TEST(AppShortcutExecutionCoordinatorSequenceTest, TheMeetingShortcutPressedTwiceStartsThenStops) {
    Application application;
    // The same coordinator serves both presses, to show that it asks for the phase anew each time
    // and does not remember its last action.
    const AppShortcutExecutionCoordinator coordinator = application.coordinator();
    coordinator.execute(WorkflowShortcutAction::toggleMeetingCapture);
    // The fake "startMeeting" leaves the phase alone, so the test moves it on by hand; left at
    // idle, the second press would start a meeting again.
    application.phase = MeetingLiveCapturePhase::capturing;
    coordinator.execute(WorkflowShortcutAction::toggleMeetingCapture);
    EXPECT_EQ(application.calls, (QStringList{"startMeeting", "stopMeeting"}));
}

} // namespace
} // namespace velmora
