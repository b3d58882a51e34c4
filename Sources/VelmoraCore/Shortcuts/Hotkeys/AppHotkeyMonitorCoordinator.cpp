#include "AppHotkeyMonitorCoordinator.h"

#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>

namespace velmora {
namespace {

// Repeats `action` every interval until invalidated.
struct RepeatingTimer {
    ContinuousClock& clock;
    ContinuousClock::Duration interval;
    std::function<void()> action;
    DelayedMainActorTask::Handle next;

    void schedule(const std::shared_ptr<RepeatingTimer>& self) {
        const std::weak_ptr<RepeatingTimer> weak = self;
        next = DelayedMainActorTask::schedule(clock, interval, [weak] {
            if (const auto timer = weak.lock()) {
                timer->schedule(timer);
                timer->action();
            }
        });
    }
};

using MonitorHandlers = AppHotkeyMonitorCoordinator::MonitorHandlers;
using MonitorDelivery = std::function<void(std::function<void(MonitorHandlers&)>)>;

// Hands every observed key to the monitor's handlers; swallows nothing.
class ObservedKeyListener final : public HotkeySource::Listener {
public:
    explicit ObservedKeyListener(MonitorDelivery deliver) : deliver_(std::move(deliver)) {}

    bool keyDown(const HotkeySourceEvent& event) override {
        deliver_([key = event.key](auto& handlers) { handlers.handleHotkeyDown(key); });
        return false;
    }
    bool keyUp(const HotkeySourceEvent& event) override {
        deliver_([key = HotkeyKeyEvent{event.key.keyCode, event.key.modifierFlags, false}](
                     auto& handlers) { handlers.handleHotkeyUp(key); });
        return false;
    }
    void modifiersChanged(const HotkeySourceEvent& event) override {
        deliver_([key = HotkeyKeyEvent{event.key.keyCode, event.key.modifierFlags, false}](
                     auto& handlers) { handlers.handleFlagsChanged(key); });
    }
    void otherKeyDown(const HotkeySourceEvent&) override {}

private:
    const MonitorDelivery deliver_;
};

// An observing source, its listener and the handlers they call.
struct ObservingMonitor {
    ObservingMonitor(std::shared_ptr<MonitorHandlers> handlers,
                     std::shared_ptr<ObservedKeyListener> listener,
                     std::shared_ptr<HotkeySource> source)
        : handlers(std::move(handlers)), listener(std::move(listener)), source(std::move(source)) {}
    ~ObservingMonitor() { source->stop(); }
    ObservingMonitor(const ObservingMonitor&) = delete;
    ObservingMonitor& operator=(const ObservingMonitor&) = delete;

    std::shared_ptr<MonitorHandlers> handlers;
    std::shared_ptr<ObservedKeyListener> listener;
    std::shared_ptr<HotkeySource> source;
};

} // namespace

void AppHotkeyMonitorCoordinator::InvalidatableHandle::invalidate() {
    if (isInvalidated_) {
        return;
    }
    isInvalidated_ = true;
    if (invalidateHandler_) {
        invalidateHandler_();
    }
}

AppHotkeyMonitorCoordinator::AddMonitor
AppHotkeyMonitorCoordinator::observingMonitor(MakeHotkeySource makeSource,
                                              std::function<bool()> skipEvent) {
    return
        [makeSource = std::move(makeSource), skipEvent](MonitorHandlers handlers) -> MonitorToken {
            // Raw events arrive on the source's thread; the handlers run on the
            // main thread, and never after the monitor is gone.
            auto alive = std::make_shared<MonitorHandlers>(std::move(handlers));
            const std::weak_ptr<MonitorHandlers> weak = alive;
            const MonitorDelivery deliver =
                [weak, skipEvent](std::function<void(MonitorHandlers&)> call) {
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [weak, skipEvent, call = std::move(call)] {
                            const auto handlers = weak.lock();
                            if (handlers && !(skipEvent && skipEvent())) {
                                call(*handlers);
                            }
                        },
                        Qt::QueuedConnection);
                };
            auto listener = std::make_shared<ObservedKeyListener>(deliver);
            std::shared_ptr<HotkeySource> source = makeSource ? makeSource() : nullptr;
            if (!source || !source->start({}, *listener)) {
                return nullptr;
            }
            // The token owns the handlers, the listener and the source; dropping
            // it stops the source first.
            return std::make_shared<ObservingMonitor>(std::move(alive), std::move(listener),
                                                      std::move(source));
        };
}

AppHotkeyMonitorCoordinator::MakeRepeatingTimer
AppHotkeyMonitorCoordinator::repeatingTimer(ContinuousClock& clock) {
    return [&clock](double intervalSeconds, std::function<void()> action) {
        auto timer = std::make_shared<RepeatingTimer>(RepeatingTimer{
            clock,
            std::chrono::duration_cast<ContinuousClock::Duration>(
                std::chrono::duration<double>(intervalSeconds)),
            std::move(action),
            {},
        });
        timer->schedule(timer);
        return std::make_shared<InvalidatableHandle>([timer] { timer->next.cancel(); });
    };
}

AppHotkeyMonitorCoordinator::AppHotkeyMonitorCoordinator(AddMonitor addGlobalMonitor,
                                                         AddMonitor addLocalMonitor,
                                                         MakeRepeatingTimer makeRepeatingTimer)
    : addGlobalMonitor_(std::move(addGlobalMonitor))
    , addLocalMonitor_(std::move(addLocalMonitor))
    , makeRepeatingTimer_(std::move(makeRepeatingTimer)) {}

AppHotkeyMonitorCoordinator::~AppHotkeyMonitorCoordinator() {
    removeAllEventMonitors();
    invalidateTapHealthTimer();
}

void AppHotkeyMonitorCoordinator::installFallbackMonitors(const MonitorHandlers& handlers) {
    globalMonitor_ = addGlobalMonitor_ ? addGlobalMonitor_(handlers) : nullptr;
    localMonitor_ = addLocalMonitor_ ? addLocalMonitor_(handlers) : nullptr;
}

void AppHotkeyMonitorCoordinator::removeAllEventMonitors() {
    globalMonitor_.reset();
    localMonitor_.reset();
}

void AppHotkeyMonitorCoordinator::startTapHealthCheck(
    std::function<std::optional<bool>()> isTapEnabled, std::function<void()> reenableTap,
    std::function<void(const QString&)> logWarning) {
    invalidateTapHealthTimer();
    tapHealthTimer_ =
        makeRepeatingTimer_(tapHealthCheckInterval, [isTapEnabled = std::move(isTapEnabled),
                                                     reenableTap = std::move(reenableTap),
                                                     logWarning = std::move(logWarning)] {
            if (isTapEnabled().value_or(true)) {
                return;
            }
            logWarning(tapDisabledWarning);
            reenableTap();
            logWarning(tapReenabledWarning);
        });
}

void AppHotkeyMonitorCoordinator::invalidateTapHealthTimer() {
    if (tapHealthTimer_) {
        tapHealthTimer_->invalidate();
    }
    tapHealthTimer_.reset();
}

} // namespace velmora
