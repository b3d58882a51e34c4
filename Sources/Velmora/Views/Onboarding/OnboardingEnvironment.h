#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Audio/Sources/AudioInputDevice.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QList>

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

// The services onboarding works with besides its model manager and
// application state. The managers, the notice board, the clock and the
// reduced-motion choice must be handed in; the input devices, when left
// empty, are the application's own. The preferences are the application state's.
struct OnboardingEnvironment {
    using InputDeviceLister = std::function<QList<AudioInputDevice>()>;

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

    // The same environment with the notices and the input devices filled
    // with the application's own; fails when a required field is empty.
    OnboardingEnvironment resolved() const;
};

} // namespace velmora
