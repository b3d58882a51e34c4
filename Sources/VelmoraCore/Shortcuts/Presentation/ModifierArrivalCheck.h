#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/ScheduledHandle.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureMonitorCoordinator.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

// "Press it now": watches the keyboard the X11 source observes (a global
// modifier-change monitor) for a few seconds and says whether a modifier
// key on its own arrived there. On a Wayland desktop the keys typed into
// native windows reach X11 only where the desktop forwards them (KDE's
// "Legacy X11 App Support"), so this tells the user whether a modifier
// alone can work. Main thread only.
class ModifierArrivalCheck {
public:
    enum class Outcome {
        // A modifier key went down within the time.
        arrived,
        // None did.
        didNotArrive,
        // The keyboard cannot be watched (no X display).
        cannotWatch,
    };

    using Done = std::function<void(Outcome)>;

    static constexpr std::chrono::seconds watchTime{5};

    static inline const QString waitingText =
        QStringLiteral("Press the modifier key on its own now, in any window…");
    static inline const QString arrivedText =
        QStringLiteral("The key arrived: Dantrel can use a modifier on its own here.");
    static inline const QString didNotArriveText =
        QStringLiteral("The key did not arrive within 5 seconds: Dantrel can't see a modifier on "
                       "its own here.");
    static inline const QString cannotWatchText =
        QStringLiteral("Dantrel can't watch the keyboard here, so the check can't run.");

    ModifierArrivalCheck(ShortcutCaptureMonitorCoordinator::AddGlobalMonitor addGlobalMonitor,
                         ShortcutCaptureMonitorCoordinator::RemoveMonitor removeMonitor,
                         ScheduledHandle::ScheduleAfter scheduleAfter);
    // Stops watching without telling.
    ~ModifierArrivalCheck();
    ModifierArrivalCheck(const ModifierArrivalCheck&) = delete;
    ModifierArrivalCheck& operator=(const ModifierArrivalCheck&) = delete;

    // Starts watching, replacing a check that runs (whose `done` is not
    // called); `done` is called once, after the monitor is gone.
    void start(Done done);
    bool isRunning() const { return monitor_ != nullptr; }

    // What the page says for an outcome.
    static QString text(Outcome outcome);

private:
    void finish(Outcome outcome);
    void stopWatching();

    const ShortcutCaptureMonitorCoordinator::AddGlobalMonitor addGlobalMonitor_;
    const ShortcutCaptureMonitorCoordinator::RemoveMonitor removeMonitor_;
    const ScheduledHandle::ScheduleAfter scheduleAfter_;
    ShortcutCaptureMonitorCoordinator::MonitorToken monitor_;
    std::optional<ScheduledHandle> timeout_;
    Done done_;
    // Handlers hold this weakly: one that outlives the check does nothing.
    std::shared_ptr<ModifierArrivalCheck*> self_;
};

} // namespace velmora
