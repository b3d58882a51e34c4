#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyKeyEvent.h"
#include "VelmoraCore/Shortcuts/Hotkeys/InvalidatableHandle.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class ContinuousClock;

// The global hotkey's compatibility mode and its health check. When the key
// grabs cannot be installed, two monitors take over: a global one that
// observes every key through XInput2 raw events and swallows nothing, and a
// local one (an application event filter) that can swallow keys inside the
// program's own windows. While grabs are installed, a repeating timer checks
// every 5 s that they are still held and takes them again when not.
// Main thread only.
class AppHotkeyMonitorCoordinator {
public:
    // Handlers of the monitors, called on the main thread; a true answer of
    // the local monitor's key handlers swallows the event.
    struct MonitorHandlers {
        std::function<bool(const HotkeyKeyEvent&)> handleHotkeyDown;
        std::function<bool(const HotkeyKeyEvent&)> handleHotkeyUp;
        std::function<void(const HotkeyKeyEvent&)> handleFlagsChanged;
    };

    // A monitor stays installed while its token lives.
    using MonitorToken = std::shared_ptr<void>;
    using AddMonitor = std::function<MonitorToken(MonitorHandlers handlers)>;
    using MakeRepeatingTimer = std::function<std::shared_ptr<InvalidatableHandle>(
        double intervalSeconds, std::function<void()> action)>;

    static constexpr double tapHealthCheckInterval = 5.0;
    static inline const QString tapDisabledWarning =
        QStringLiteral("Global hotkey grabs were lost — taking them again");
    static inline const QString tapReenabledWarning =
        QStringLiteral("Global hotkey grabs taken again after being lost");

    // Observes the display named displayName ($DISPLAY when empty) through
    // raw events, handing every key to the handlers on the main thread
    // unless skipEvent answers true then (the program's own windows are in
    // front, where the local monitor sees the keys).
    static AddMonitor x11GlobalMonitor(const QString& displayName = {},
                                       std::function<bool()> skipEvent = {});
    // A repeating timer on the clock's DelayedMainActorTask.
    static MakeRepeatingTimer repeatingTimer(ContinuousClock& clock);

    AppHotkeyMonitorCoordinator(AddMonitor addGlobalMonitor, AddMonitor addLocalMonitor,
                                MakeRepeatingTimer makeRepeatingTimer);

    bool hasFallbackMonitors() const { return globalMonitor_ || localMonitor_; }
    bool hasTapHealthTimer() const { return tapHealthTimer_ != nullptr; }

    void installFallbackMonitors(MonitorHandlers handlers);
    void removeAllEventMonitors();

    // isTapEnabled: none when nothing is installed.
    void startTapHealthCheck(std::function<std::optional<bool>()> isTapEnabled,
                             std::function<void()> reenableTap,
                             std::function<void(const QString&)> logWarning);
    void invalidateTapHealthTimer();

private:
    const AddMonitor addGlobalMonitor_;
    const AddMonitor addLocalMonitor_;
    const MakeRepeatingTimer makeRepeatingTimer_;
    MonitorToken globalMonitor_;
    MonitorToken localMonitor_;
    std::shared_ptr<InvalidatableHandle> tapHealthTimer_;
};

} // namespace velmora
