#include "DelayedMainActorTask.h"

#include <utility>

namespace velmora {

// Pending while both members are set; run or cancelled once both are empty.
struct DelayedMainActorTask::Handle::State {
    std::function<void()> operation;
    std::unique_ptr<ClockAlarm> alarm;
};

DelayedMainActorTask::Handle::Handle(std::shared_ptr<State> state) : state_(std::move(state)) {}

DelayedMainActorTask::Handle::~Handle() {
    cancel();
}

DelayedMainActorTask::Handle& DelayedMainActorTask::Handle::operator=(Handle&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

void DelayedMainActorTask::Handle::cancel() {
    if (!state_) {
        return;
    }
    // Released only when this function ends: what the work captured may own
    // this very handle.
    const std::unique_ptr<ClockAlarm> alarm = std::move(state_->alarm);
    const std::function<void()> operation = std::exchange(state_->operation, {});
}

DelayedMainActorTask::Handle DelayedMainActorTask::schedule(ContinuousClock& clock,
                                                            ContinuousClock::Duration after,
                                                            std::function<void()> operation) {
    auto state = std::make_shared<Handle::State>();
    state->operation = std::move(operation);
    const std::weak_ptr<Handle::State> weakState = state;
    state->alarm = clock.wakeAt(clock.deadlineAfter(after), [weakState] {
        const std::shared_ptr<Handle::State> woken = weakState.lock();
        if (!woken || !woken->operation) {
            return;
        }
        // Taken out before the call: the work may cancel, replace or destroy
        // its own handle while it runs.
        const std::function<void()> operation = std::exchange(woken->operation, {});
        woken->alarm.reset();
        operation();
    });
    return Handle(std::move(state));
}

} // namespace velmora
