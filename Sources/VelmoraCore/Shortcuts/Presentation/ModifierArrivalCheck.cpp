/*
 * Runs one timed watch for a lone modifier press and reports a single outcome. start() installs a
 * monitor and then a timeout; whichever fires first goes through finish(), which tears both down
 * before it calls back. monitor_ doubles as the running flag, and both handlers reach the object
 * through a weak pointer to self_.
 */
#include "ModifierArrivalCheck.h"

#include "VelmoraCore/Shortcuts/ShortcutStoreLookup.h"

#include <utility>

namespace velmora {

ModifierArrivalCheck::ModifierArrivalCheck(
    ShortcutCaptureMonitorCoordinator::AddGlobalMonitor addGlobalMonitor,
    ShortcutCaptureMonitorCoordinator::RemoveMonitor removeMonitor,
    ScheduledHandle::ScheduleAfter scheduleAfter)
    : addGlobalMonitor_(std::move(addGlobalMonitor))
    , removeMonitor_(std::move(removeMonitor))
    , scheduleAfter_(std::move(scheduleAfter))
    , self_(std::make_shared<ModifierArrivalCheck*>(this)) {}

ModifierArrivalCheck::~ModifierArrivalCheck() {
    // Dropping self_ first makes lock() fail in both handlers, so one that fires during or after
    // the teardown does nothing.
    self_.reset();
    stopWatching();
}

void ModifierArrivalCheck::start(Done done) {
    stopWatching();
    done_ = std::move(done);
    const std::weak_ptr<ModifierArrivalCheck*> weak = self_;
    // monitor_ stays null until addGlobalMonitor_ returns, so an event delivered during that call
    // finds isRunning() false and is ignored.
    monitor_ =
        addGlobalMonitor_
            ? addGlobalMonitor_(
                  ShortcutCaptureMonitorCoordinator::EventMask::flagsChanged,
                  [weak](const HotkeyKeyEvent& event) {
                      const auto self = weak.lock();
                      const auto standalone =
                          ShortcutCaptureMonitorCoordinator::standaloneModifier(event.keyCode);
                      // Only a modifier going down counts, not its release.
                      if (self && (*self)->isRunning() && standalone &&
                          (ShortcutStoreLookup::normalizedModifiers(event.modifierFlags) &
                           standalone->modifier) != 0) {
                          (*self)->finish(Outcome::arrived);
                      }
                  })
            : nullptr;
    // Checked before the timeout is scheduled, so a failed watch reports at once and leaves no
    // timer behind.
    if (monitor_ == nullptr) {
        finish(Outcome::cannotWatch);
        return;
    }
    timeout_.emplace(scheduleAfter_(watchTime, [weak] {
        if (const auto self = weak.lock()) {
            (*self)->finish(Outcome::didNotArrive);
        }
    }));
}

QString ModifierArrivalCheck::text(Outcome outcome) {
    switch (outcome) {
    case Outcome::arrived:
        return arrivedText;
    case Outcome::didNotArrive:
        return didNotArriveText;
    case Outcome::cannotWatch:
        break;
    }
    return cannotWatchText;
}

void ModifierArrivalCheck::finish(Outcome outcome) {
    stopWatching();
    // done_ is emptied before the call, so the callback can call start() again without its new
    // done_ being cleared here.
    if (const Done done = std::exchange(done_, {})) {
        done(outcome);
    }
}

void ModifierArrivalCheck::stopWatching() {
    if (timeout_) {
        timeout_->cancel();
        timeout_.reset();
    }
    if (monitor_ != nullptr) {
        // monitor_ is cleared before the removal, so a nested call cannot remove the same token
        // twice.
        const ShortcutCaptureMonitorCoordinator::MonitorToken token = std::exchange(monitor_, {});
        if (removeMonitor_) {
            removeMonitor_(token);
        }
    }
}

} // namespace velmora
