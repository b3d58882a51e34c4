/*
 * Dispatches a matched shortcut by the type held in the match variant and calls the injected
 * operations for it. The recording check sits in each branch rather than in front of the dispatch,
 * because the branches differ in whether a recording blocks them. Refused shortcuts return
 * silently.
 */
#include "AppShortcutExecutionCoordinator.h"

#include <type_traits>

namespace velmora {

void AppShortcutExecutionCoordinator::execute(
    const AppHotkeyShortcutRoutingCoordinator::Match& match) const {
    std::visit(
        [this](const auto& matched) {
            using Matched = std::decay_t<decltype(matched)>;
            if constexpr (std::is_same_v<Matched, WorkflowShortcutAction>) {
                executeWorkflowAction(matched);
            } else if constexpr (std::is_same_v<Matched, WorkspaceShortcutAction>) {
                if (!isRecordingActive()) {
                    showWorkspaceTab(targetTab(matched));
                }
            } else if constexpr (std::is_same_v<Matched, QUuid>) {
                // No check here because activateModeShortcut makes its own, which also covers
                // callers that use it directly.
                activateModeShortcut(matched);
            } else {
                // The type left over after the three tests is the command mode alternative.
                if (!isRecordingActive()) {
                    startCommandModeSession();
                }
            }
        },
        match);
}

void AppShortcutExecutionCoordinator::executeWorkflowAction(WorkflowShortcutAction action) const {
    switch (action) {
    case WorkflowShortcutAction::importTranscriptionFile:
        presentFileImporter();
        return;
    case WorkflowShortcutAction::toggleMeetingCapture:
        switch (meetingPhase()) {
        case MeetingLiveCapturePhase::idle:
            if (!isRecordingActive() && canStartMeetingCapture()) {
                startMeetingCapture();
            }
            return;
        // Stopping does not ask about a recording, so a running capture can be ended during one.
        case MeetingLiveCapturePhase::capturing:
            if (canStopMeetingCapture()) {
                stopMeetingCapture();
            }
            return;
        // A capture between states ignores the key, so repeated presses cannot start or stop it
        // twice.
        case MeetingLiveCapturePhase::starting:
        case MeetingLiveCapturePhase::stopping:
            return;
        }
        return;
    }
}

void AppShortcutExecutionCoordinator::activateModeShortcut(const QUuid& modeID) const {
    if (isRecordingActive()) {
        return;
    }
    // An identifier that no mode has gives no name, and nothing is logged.
    if (const std::optional<QString> name = activateMode(modeID)) {
        logInfo(QStringLiteral("Activated mode shortcut for ") + *name);
    }
}

} // namespace velmora
