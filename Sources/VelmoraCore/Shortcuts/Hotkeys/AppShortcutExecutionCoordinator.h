#pragma once

#include "VelmoraCore/Meetings/Capture/MeetingLiveCapturePhase.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyShortcutRoutingCoordinator.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace velmora {

// Runs the global shortcut a key press matched: command mode, a mode, the
// file importer, the live meeting capture or a workspace of the main window.
// Everything but the importer and a running meeting's stop is refused while
// a dictation records, so a stray shortcut cannot disturb it. A bundle of
// operations, built once by the application's owner; main thread only.
struct AppShortcutExecutionCoordinator {
    std::function<bool()> isRecordingActive;
    // Starts a recording in the built-in command mode.
    std::function<void()> startCommandModeSession;
    // Makes the mode with this identifier active and answers its name; none
    // when no mode has it.
    std::function<std::optional<QString>(const QUuid&)> activateMode;
    std::function<void()> presentFileImporter;
    std::function<MeetingLiveCapturePhase()> meetingPhase;
    std::function<bool()> canStartMeetingCapture;
    std::function<bool()> canStopMeetingCapture;
    // Both return at once; failures are the live capture's to publish.
    std::function<void()> startMeetingCapture;
    std::function<void()> stopMeetingCapture;
    std::function<void(MainWindowTab)> showWorkspaceTab;
    std::function<void(const QString&)> logInfo;

    void execute(const AppHotkeyShortcutRoutingCoordinator::Match& match) const;
    void activateModeShortcut(const QUuid& modeID) const;

private:
    void executeWorkflowAction(WorkflowShortcutAction action) const;
};

} // namespace velmora
