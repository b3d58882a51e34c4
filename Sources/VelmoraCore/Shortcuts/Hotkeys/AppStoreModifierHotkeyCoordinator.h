#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyKeyEvent.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ScheduledHandle.h"
#include "VelmoraCore/Shortcuts/Hotkeys/StandaloneModifierHotkeyPlanner.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// A modifier key used alone as the recording hotkey where the desktop binds
// only regular keys with modifiers: the key is observed through monitors
// (on KDE, the X11 source sees modifiers typed into Wayland windows once
// "Legacy X11 App Support" lets it), fed to the standalone-modifier planner
// with its activation delay, and the planner's outcomes reported through
// the callbacks: a tap as onPressed then onReleased, a hold past the delay
// as onHoldActivated, its end as onHoldReleased, a regular key during an
// active hold as onHoldCancelled. The monitors are installed only when the
// key events may be read (isProcessTrusted). Pure logic, main thread only.
class AppStoreModifierHotkeyCoordinator {
public:
    // A monitor's handlers: a modifier's flags changed, a regular key went
    // down.
    struct MonitorHandlers {
        std::function<void(const HotkeyKeyEvent&)> flagsChanged;
        std::function<void(const HotkeyKeyEvent&)> keyDown;
    };
    // A monitor stays installed while its token lives; dropping the token
    // removes it.
    using MonitorToken = std::shared_ptr<void>;
    using AddMonitor = std::function<MonitorToken(MonitorHandlers handlers)>;
    using Operation = std::function<void()>;

    struct Callbacks {
        Operation onPressed;
        Operation onReleased;
        Operation onHoldActivated;
        Operation onHoldReleased;
        Operation onHoldCancelled;
    };

    AppStoreModifierHotkeyCoordinator(
        AddMonitor addGlobalMonitor, AddMonitor addLocalMonitor,
        ScheduledHandle::ScheduleAfter scheduleAfter, std::function<bool()> isProcessTrusted,
        Callbacks callbacks,
        double standaloneActivationDelay = StandaloneModifierHotkeyPlanner::defaultActivationDelay);
    ~AppStoreModifierHotkeyCoordinator();
    AppStoreModifierHotkeyCoordinator(const AppStoreModifierHotkeyCoordinator&) = delete;
    AppStoreModifierHotkeyCoordinator& operator=(const AppStoreModifierHotkeyCoordinator&) = delete;

    // Watches the modifier-only key of `translation` under its effective
    // behaviour, replacing an earlier watch. False (and nothing installed)
    // for any other registration or when the key events may not be read.
    bool start(const AppStoreHotkeyTranslation& translation);
    // Removes the monitors, drops the activation timer and the planner's
    // state.
    void stop();

    bool isMonitoring() const { return globalMonitor_ || localMonitor_; }
    const std::optional<quint16>& keyCode() const { return keyCode_; }
    qint64 requiredModifier() const { return requiredModifier_; }
    const StandaloneModifierHotkeyPlanner& planner() const { return planner_; }

private:
    void flagsChanged(const HotkeyKeyEvent& event);
    void keyDown(const HotkeyKeyEvent& event);
    void act(StandaloneModifierHotkeyPlanner::Outcome outcome);
    void activationDelayElapsed();
    void cancelPendingActivation();
    static void run(const Operation& operation);

    const AddMonitor addGlobalMonitor_;
    const AddMonitor addLocalMonitor_;
    const ScheduledHandle::ScheduleAfter scheduleAfter_;
    const std::function<bool()> isProcessTrusted_;
    const Callbacks callbacks_;
    const double standaloneActivationDelay_;
    MonitorToken globalMonitor_;
    MonitorToken localMonitor_;
    std::optional<ScheduledHandle> pendingActivationTask_;
    std::optional<quint16> keyCode_;
    qint64 requiredModifier_ = 0;
    StandaloneModifierHotkeyPlanner planner_;
};

} // namespace velmora
