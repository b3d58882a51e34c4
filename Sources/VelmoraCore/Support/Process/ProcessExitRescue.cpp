/*
 * Keeps the exit hooks in a map under rising ids, so walking the map calls them in the order
 * added. One recursive mutex guards the map, the flags and the calls themselves: other threads
 * wait while hooks run, yet a hook may come back in on its own thread. callHooks() and remove()
 * share two fields to settle a hook that drops itself.
 */
#include "ProcessExitRescue.h"

#include <iterator>
#include <utility>

namespace velmora {

ProcessExitRescue::Registration::Registration(Registration&& other) noexcept
    : rescue_(std::exchange(other.rescue_, nullptr)), id_(std::exchange(other.id_, 0)) {}

ProcessExitRescue::Registration&
ProcessExitRescue::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        reset();
        rescue_ = std::exchange(other.rescue_, nullptr);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void ProcessExitRescue::Registration::reset() {
    // rescue_ is cleared first, so a second reset, or one on a moved-from registration, does
    // nothing.
    if (ProcessExitRescue* const rescue = std::exchange(rescue_, nullptr)) {
        rescue->remove(id_);
    }
}

ProcessExitRescue::Registration ProcessExitRescue::add(Hook hook) {
    const std::lock_guard lock(mutex_);
    const std::uint64_t id = nextId_++;
    hooks_.emplace(id, std::move(hook));
    return Registration(*this, id);
}

ProcessExitRescue::Registration ProcessExitRescue::add(std::function<void()> hook) {
    return add(Hook([hook = std::move(hook)](Ending) { hook(); }));
}

void ProcessExitRescue::run(Ending ending) noexcept {
    const std::lock_guard lock(mutex_);
    // Set before the hooks run, so a hook that re-enters run() returns here.
    if (std::exchange(ran_, true)) {
        return;
    }
    callHooks(ending);
}

void ProcessExitRescue::announce(Ending ending) noexcept {
    const std::lock_guard lock(mutex_);
    if (ran_ || runningId_ != 0) {
        return;
    }
    callHooks(ending);
}

void ProcessExitRescue::callHooks(Ending ending) noexcept {
    for (auto hook = hooks_.begin(); hook != hooks_.end();) {
        runningId_ = hook->first;
        runningDropped_ = false;
        try {
            hook->second(ending);
        } catch (...) {
            // The others still get their turn; nobody is left to tell.
        }
        // Erasing here and not in remove() keeps the function alive while it executes. If hook 2
        // of 1, 2 and 3 drops itself, erase hands back 3. A hook added meanwhile has a higher id
        // and still gets its turn.
        hook = runningDropped_ ? hooks_.erase(hook) : std::next(hook);
    }
    runningId_ = 0;
}

bool ProcessExitRescue::hasRun() const {
    const std::lock_guard lock(mutex_);
    return ran_;
}

void ProcessExitRescue::remove(std::uint64_t id) {
    const std::lock_guard lock(mutex_);
    // A hook that drops its own registration is erased once it returns.
    if (id == runningId_) {
        runningDropped_ = true;
        return;
    }
    hooks_.erase(id);
}

} // namespace velmora
