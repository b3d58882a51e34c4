#include "ScheduledHandle.h"

#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <memory>
#include <utility>

namespace velmora {

ScheduledHandle::ScheduledHandle(std::function<void()> cancelHandler)
    : cancelHandler_(std::move(cancelHandler)) {}

ScheduledHandle::~ScheduledHandle() = default;

void ScheduledHandle::cancel() {
    if (isCancelled_) {
        return;
    }
    isCancelled_ = true;
    if (cancelHandler_) {
        cancelHandler_();
    }
}

ScheduledHandle::ScheduleAfter ScheduledHandle::delayedMainActorTask(ContinuousClock& clock) {
    return [&clock](ContinuousClock::Duration delay, std::function<void()> operation) {
        // Shared so the cancel handler stays copyable; the task is cancelled
        // when the last copy goes.
        auto task = std::make_shared<DelayedMainActorTask::Handle>(
            DelayedMainActorTask::schedule(clock, delay, std::move(operation)));
        return ScheduledHandle([task] { task->cancel(); });
    };
}

} // namespace velmora
