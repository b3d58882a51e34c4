#pragma once

#include "DesktopActions.h"
#include "FloatingWindowHints.h"
#include "VelmoraCore/Contracts/Audio/AudioDeviceServer.h"
#include "VelmoraCore/Contracts/Audio/AudioInputEngine.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureMonitorCoordinator.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadStatus.h"
#include "VelmoraCore/Text/Insertion/PasteIntoOtherApps.h"

#include <functional>
#include <memory>

namespace velmora {

// The desktop and sound-server layers the views work through. The program
// chooses them once and hands them on, so that a view never builds or
// includes a platform layer itself; tests hand in their own.
struct DesktopEnvironment {
    using AudioInputEngineFactory = std::function<std::unique_ptr<AudioInputEngine>()>;
    using ShortcutCaptureMonitorsFactory =
        std::function<ShortcutCaptureMonitorCoordinator::MonitorOperations()>;

    std::shared_ptr<const DesktopActions> actions;
    std::shared_ptr<const FloatingWindowHints> floatingWindowHints;
    // The keyboard monitors of one shortcut capture.
    ShortcutCaptureMonitorsFactory shortcutCaptureMonitors;
    // Makes the input a test capture of the audio devices records from.
    AudioInputEngineFactory makeAudioInputEngine;
    // The sound server's inputs and playback devices.
    std::shared_ptr<const AudioDeviceServer> audioDevices;
    // How dictated text reaches other applications now; empty where the
    // program's delivery is not built (tests, previews).
    std::function<PasteIntoOtherApps::Status()> pasteIntoOtherApps{};
    // Lets the next dictation ask the desktop again after it refused.
    std::function<void()> allowAskingToTypeAgain{};
    // The road the global hotkey takes; null where the program's hotkey is
    // not built (previews), and the views then say nothing of a road.
    std::shared_ptr<HotkeyRoadStatus> hotkeyRoad{};

    // This session's: the file manager on the session bus and xdg-open, the
    // window manager and keyboard of $DISPLAY, the sound server's inputs.
    // Made once; every part is stateless.
    static const DesktopEnvironment& standard();
};

} // namespace velmora
