#include "ClockSleep.h"

#include "DelayedMainActorTask.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace velmora {
namespace {

// The one outcome of a wait and its waiter; touched on the main thread only.
struct SleepOutcome {
    std::optional<bool> elapsed;
    std::coroutine_handle<> waiter;

    void finish(bool value) {
        if (elapsed) {
            return;
        }
        elapsed = value;
        if (const std::coroutine_handle<> parked = std::exchange(waiter, {})) {
            parked.resume();
        }
    }
};

struct SleepAwaiter {
    std::shared_ptr<SleepOutcome> outcome;

    bool await_ready() const { return outcome->elapsed.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) { outcome->waiter = waiter; }
    bool await_resume() const { return *outcome->elapsed; }
};

} // namespace

QCoro::Task<bool> sleepFor(ContinuousClock& clock, ContinuousClock::Duration duration,
                           std::stop_token stop) {
    const auto outcome = std::make_shared<SleepOutcome>();
    if (stop.stop_requested()) {
        co_return false;
    }
    const DelayedMainActorTask::Handle alarm =
        DelayedMainActorTask::schedule(clock, duration, [outcome] { outcome->finish(true); });
    const std::stop_callback interrupt(stop, [outcome] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [outcome] { outcome->finish(false); },
            Qt::QueuedConnection);
    });
    // Named: g++ 12 releases the shared outcome of a brace-initialised
    // awaiter temporary in a co_await expression once too often.
    SleepAwaiter awaiter{outcome};
    const bool elapsed = co_await awaiter;
    co_return elapsed;
}

} // namespace velmora
