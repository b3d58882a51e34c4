#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/AppShortcutExecutionCoordinator.h"

#include <QString>

#include <filesystem>
#include <functional>

namespace velmora {

class AppRecordingActionCoordinator;
class AppState;
class CommandModeManager;
class MainWindowNavigationModel;
class MeetingLiveCaptureSession;
class ModeManager;

// What the global shortcuts act on, for the coordinator that runs them.
struct AppShortcutExecutionWiring {
    AppState& appState;
    CommandModeManager& commandModeManager;
    ModeManager& modeManager;
    // Starts recordings (its start operation is the application state's).
    AppRecordingActionCoordinator& recordingActions;
    MainWindowNavigationModel& navigation;
    MeetingLiveCaptureSession& meetingCapture;
    // Opens the importer; the chosen file is transcribed into the library.
    std::function<void()> presentFileImporter;
    // The live capture's start (empty title, general template) and stop,
    // each returning at once. Nothing happens while they are empty.
    std::function<void()> startMeetingCapture;
    std::function<void()> stopMeetingCapture;
};

// Every operation holds the application state weakly and does nothing (a
// query answers false) once it is gone.
AppShortcutExecutionCoordinator
makeAppShortcutExecutionCoordinator(AppShortcutExecutionWiring wiring);

} // namespace velmora
