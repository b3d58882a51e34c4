/*
 * Builds the callbacks through which the shortcut coordinator reaches the application. They
 * capture pointers and moved functions, not the wiring itself, which is a by-value parameter that
 * ends with the call. Guarded pointers are tested again on each call, so a query about a destroyed
 * object gets a neutral answer.
 */
#include "AppShortcutExecutionWiring.h"

#include "AppState.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowNavigationModel.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppRecordingActionCoordinator.h"

#include <QLoggingCategory>
#include <QPointer>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(shortcutExecutionLog, "com.dantrel.AppDelegate")

} // namespace

AppShortcutExecutionCoordinator
makeAppShortcutExecutionCoordinator(AppShortcutExecutionWiring wiring) {
    // A QPointer turns null when its QObject is destroyed, which the checks in the lambdas rely
    // on.
    const QPointer<AppState> appState = &wiring.appState;
    const QPointer<CommandModeManager> commandModeManager = &wiring.commandModeManager;
    const QPointer<ModeManager> modeManager = &wiring.modeManager;
    const QPointer<MainWindowNavigationModel> navigation = &wiring.navigation;
    const QPointer<MeetingLiveCaptureSession> meetingCapture = &wiring.meetingCapture;
    AppRecordingActionCoordinator* recordingActions = &wiring.recordingActions;
    // Calling an empty std::function throws std::bad_function_call, so the wrapper turns an unset
    // operation into one that does nothing.
    const auto runIfSet = [](std::function<void()> operation) {
        return [operation = std::move(operation)] {
            if (operation) {
                operation();
            }
        };
    };
    // Operations are matched by position, and some share a signature: swapping the capture's start
    // and stop would still compile.
    return AppShortcutExecutionCoordinator{
        [appState] { return appState && appState->isActiveRecording(); },
        [appState, commandModeManager, modeManager, recordingActions] {
            if (!appState || !commandModeManager || !modeManager) {
                return;
            }
            // Command mode and its active mode are set before the recording begins, so the take
            // starts with both in place.
            commandModeManager->startCommandMode();
            modeManager->setActiveMode(BuiltInModes::command());
            recordingActions->beginRecording();
        },
        [modeManager](const QUuid& identifier) -> std::optional<QString> {
            if (!modeManager) {
                return std::nullopt;
            }
            // An identifier that matches no mode leaves the active mode unchanged and returns
            // nullopt.
            for (const TranscriptionMode& mode : modeManager->modes()) {
                if (mode.id == identifier) {
                    modeManager->setActiveMode(mode);
                    return mode.name;
                }
            }
            return std::nullopt;
        },
        runIfSet(std::move(wiring.presentFileImporter)),
        [meetingCapture] {
            return meetingCapture ? meetingCapture->phase() : MeetingLiveCapturePhase::idle;
        },
        [meetingCapture] { return meetingCapture && meetingCapture->canStart(); },
        [meetingCapture] { return meetingCapture && meetingCapture->canStop(); },
        runIfSet(std::move(wiring.startMeetingCapture)),
        runIfSet(std::move(wiring.stopMeetingCapture)),
        [navigation](MainWindowTab tab) {
            if (navigation) {
                navigation->show(tab);
            }
        },
        [](const QString& text) { qCInfo(shortcutExecutionLog, "%s", qUtf8Printable(text)); },
    };
}

} // namespace velmora
