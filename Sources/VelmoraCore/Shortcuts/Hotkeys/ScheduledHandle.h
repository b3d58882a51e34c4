#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <functional>

namespace velmora {

// The hold on one piece of delayed main-thread work handed out by a
// ScheduleAfter: cancelling marks it cancelled and runs its cancel handler,
// once. Move-only.
class ScheduledHandle {
public:
    // Runs `operation` on the main thread after `delay` unless the returned
    // handle is cancelled first.
    using ScheduleAfter = std::function<ScheduledHandle(ContinuousClock::Duration delay,
                                                        std::function<void()> operation)>;

    explicit ScheduledHandle(std::function<void()> cancelHandler);
    ScheduledHandle(ScheduledHandle&&) noexcept = default;
    ScheduledHandle& operator=(ScheduledHandle&&) noexcept = default;
    ScheduledHandle(const ScheduledHandle&) = delete;
    ScheduledHandle& operator=(const ScheduledHandle&) = delete;
    ~ScheduledHandle();

    bool isCancelled() const { return isCancelled_; }
    void cancel();

    // Schedules with DelayedMainActorTask on `clock`; the handle's cancel
    // handler cancels that task, and so does dropping the handle.
    static ScheduleAfter delayedMainActorTask(ContinuousClock& clock);

private:
    std::function<void()> cancelHandler_;
    bool isCancelled_ = false;
};

} // namespace velmora
