#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Audio/Sources/AudioInputDevice.h"
#include "VelmoraCore/Audio/Sources/AudioInputSourceDevice.h"
#include "VelmoraCore/Contracts/Audio/AudioInputEngine.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Text/Insertion/PasteIntoOtherApps.h"

#include <QList>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class AccountManager;
class APIKeyManager;
class DiagnosticsStore;
class ModeManager;
class NotificationCenter;
class HotkeyRoadStatus;
class PermissionsManager;
class RecordingActions;

// The services onboarding works with besides its model manager and
// application state. The managers, the notice board, the clock and the
// reduced-motion choice must be handed in; the input devices, when left
// empty, are the application's own. The preferences are the application state's.
struct OnboardingEnvironment {
    using InputDeviceLister = std::function<QList<AudioInputDevice>()>;
    using InputEngineFactory = std::function<std::unique_ptr<AudioInputEngine>()>;
    using InputSourceLister = std::function<QList<AudioInputSourceDevice>()>;

    // The permission statuses and requests.
    PermissionsManager* permissions = nullptr;
    // The signed-in account.
    AccountManager* accountManager = nullptr;
    // The modes and the active one.
    ModeManager* modeManager = nullptr;
    // Local event counts.
    DiagnosticsStore* diagnosticsStore = nullptr;
    // The cloud providers' keys.
    APIKeyManager* apiKeyManager = nullptr;
    // Where input hot-plug notices are posted.
    NotificationCenter* notifications = nullptr;
    // Times step changes, the logo mark and the completion.
    ContinuousClock* clock = nullptr;
    // The desktop's reduced-motion choice.
    std::optional<bool> reduceMotion{};
    // Decides whether the hosted service is offered.
    AppDistributionChannel channel = AppDistributionTarget::channel;
    // Lists the input devices (AudioCaptureManager::availableInputDevices
    // over the desktop's sound server). Must be handed in.
    InputDeviceLister listInputDevices{};
    // The road the global hotkey takes; the ready step names the stored
    // hotkey as on X11 without one.
    std::shared_ptr<HotkeyRoadStatus> hotkeyRoad{};
    // How the test dictation starts, as the hotkey's do (the program's
    // recording actions, which bring up the pill); the application state's
    // own when empty.
    RecordingActions* recordingActions = nullptr;
    // Makes the input the microphone step listens to for its level mark,
    // found among the inputs listInputSources gives; without both the mark
    // follows only the application state's level.
    InputEngineFactory makeInputEngine{};
    InputSourceLister listInputSources{};
    // Whether the desktop shows a tray for the icon (a StatusNotifierWatcher
    // or an X11 system tray, as Qt finds it); assumed when empty.
    std::function<bool()> systemTrayAvailable{};
    // The wall-clock time a download try is stamped with (the current time
    // when empty).
    std::function<QTime()> timeOfDay{};
    // A Wayland session: the X display's paste and keyboard access reach
    // only the apps on Xwayland, and the permission rows say so.
    bool waylandSession = false;
    // How dictated text reaches other apps now (the program's delivery);
    // when left empty, the X display's paste access alone, as on an X11
    // session.
    std::function<PasteIntoOtherApps::Status()> pasteIntoOtherApps{};

    // The same environment with the notices and the input devices filled
    // with the application's own; fails when a required field is empty.
    OnboardingEnvironment resolved() const;
};

} // namespace velmora
