#pragma once

#include "ContinuousClock.h"

#include <functional>
#include <memory>

namespace velmora {

// Runs a piece of main-thread work once after a delay, unless it is cancelled
// first. The delay is counted on a continuous clock, so time the computer
// spends asleep counts: work whose deadline passed during a suspend runs on
// wake-up.
//
// Scheduling, cancelling and the work itself all belong to the main thread.
// The work runs from the event loop, never inside schedule(), not even with a
// delay of zero; a negative delay counts as zero. The check for cancellation
// and the call of the work happen in the same turn of the event loop, so a
// cancel() made on the main thread before that turn always wins.
class DelayedMainActorTask {
public:
    // The caller's hold on one piece of scheduled work. Destroying or
    // overwriting a handle cancels its work, so a caller that keeps one
    // handle per kind of delayed action has at most one of each pending.
    // Move-only; a default handle holds no work.
    class Handle {
    public:
        Handle() = default;
        ~Handle();
        Handle(Handle&& other) noexcept = default;
        Handle& operator=(Handle&& other) noexcept;
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;

        // Drops work that has not started: the wait ends at once and the
        // work, with everything it captured, is released. Once the work has
        // started (including from inside the work), does nothing.
        void cancel();

    private:
        friend class DelayedMainActorTask;
        struct State;
        explicit Handle(std::shared_ptr<State> state);

        std::shared_ptr<State> state_;
    };

    DelayedMainActorTask() = delete;

    [[nodiscard]] static Handle schedule(ContinuousClock& clock, ContinuousClock::Duration after,
                                         std::function<void()> operation);
};

} // namespace velmora
