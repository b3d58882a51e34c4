#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyKeyEvent.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeySource.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class ContinuousClock;

// The global hotkey's fallback when no key grab can be had: two observing
// monitors, one over every key (which swallows none) and one over the
// program's own windows; and, while grabs are installed, the health timer
// that takes lost grabs again. Main thread.
class AppHotkeyMonitorCoordinator {
public:
    // Handlers of the observing monitors, called on the main thread; a true
    // answer of the local monitor's key handlers swallows the event.
    struct MonitorHandlers {
        std::function<bool(const HotkeyKeyEvent&)> handleHotkeyDown;
        std::function<bool(const HotkeyKeyEvent&)> handleHotkeyUp;
        std::function<void(const HotkeyKeyEvent&)> handleFlagsChanged;
    };
    // A monitor stays installed while its token lives.
    using MonitorToken = std::shared_ptr<void>;
    using AddMonitor = std::function<MonitorToken(MonitorHandlers handlers)>;

    // The hold on a repeating timer: invalidating runs the handler, the
    // first time only.
    class InvalidatableHandle {
    public:
        explicit InvalidatableHandle(std::function<void()> invalidateHandler)
            : invalidateHandler_(std::move(invalidateHandler)) {}
        bool isInvalidated() const { return isInvalidated_; }
        void invalidate();

    private:
        std::function<void()> invalidateHandler_;
        bool isInvalidated_ = false;
    };
    using MakeRepeatingTimer = std::function<std::shared_ptr<InvalidatableHandle>(
        double intervalSeconds, std::function<void()> action)>;

    static constexpr double tapHealthCheckInterval = 5.0;
    static inline const QString tapDisabledWarning =
        QStringLiteral("Global hotkey grabs were lost — taking them again");
    static inline const QString tapReenabledWarning =
        QStringLiteral("Global hotkey grabs taken again after being lost");

    // Starts the observing source makeSource gives (every key, no chords),
    // handing every key to the handlers on the main thread unless skipEvent
    // answers true then (the program's own windows are in front, where the
    // local monitor sees the keys); the token stops the source when it goes.
    static AddMonitor observingMonitor(MakeHotkeySource makeSource,
                                       std::function<bool()> skipEvent = {});
    // A repeating timer on the clock's DelayedMainActorTask.
    static MakeRepeatingTimer repeatingTimer(ContinuousClock& clock);

    // An empty monitor installs nothing; makeRepeatingTimer is required.
    AppHotkeyMonitorCoordinator(AddMonitor addGlobalMonitor, AddMonitor addLocalMonitor,
                                MakeRepeatingTimer makeRepeatingTimer);
    ~AppHotkeyMonitorCoordinator();
    AppHotkeyMonitorCoordinator(const AppHotkeyMonitorCoordinator&) = delete;
    AppHotkeyMonitorCoordinator& operator=(const AppHotkeyMonitorCoordinator&) = delete;

    void installFallbackMonitors(const MonitorHandlers& handlers);
    void removeAllEventMonitors();
    bool hasFallbackMonitors() const { return globalMonitor_ || localMonitor_; }

    // Every tapHealthCheckInterval: when isTapEnabled answers false, logs
    // tapDisabledWarning, reenables and logs tapReenabledWarning; none (no
    // installation) or true does nothing. Replaces a running check.
    void startTapHealthCheck(std::function<std::optional<bool>()> isTapEnabled,
                             std::function<void()> reenableTap,
                             std::function<void(const QString&)> logWarning);
    void invalidateTapHealthTimer();
    bool hasTapHealthTimer() const { return tapHealthTimer_ != nullptr; }

private:
    const AddMonitor addGlobalMonitor_;
    const AddMonitor addLocalMonitor_;
    const MakeRepeatingTimer makeRepeatingTimer_;
    MonitorToken globalMonitor_;
    MonitorToken localMonitor_;
    std::shared_ptr<InvalidatableHandle> tapHealthTimer_;
};

} // namespace velmora
