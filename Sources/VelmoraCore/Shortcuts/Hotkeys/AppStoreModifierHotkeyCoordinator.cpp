/*
 * Feeds modifier and key events from up to two monitors into a planner and carries out the outcome
 * it returns. start stores the watched key and sets up the planner before installing monitors;
 * each event then goes through flagsChanged or keyDown to act, which manages a single delay timer
 * and runs the callbacks. A hold is activated only from that timer. stop undoes all of this and
 * runs both before each start and on destruction.
 */
#include "AppStoreModifierHotkeyCoordinator.h"

#include <utility>

namespace velmora {

using Outcome = StandaloneModifierHotkeyPlanner::Outcome;

AppStoreModifierHotkeyCoordinator::AppStoreModifierHotkeyCoordinator(
    AddMonitor addGlobalMonitor, AddMonitor addLocalMonitor,
    ScheduledHandle::ScheduleAfter scheduleAfter, std::function<bool()> isProcessTrusted,
    Callbacks callbacks, double standaloneActivationDelay)
    : addGlobalMonitor_(std::move(addGlobalMonitor))
    , addLocalMonitor_(std::move(addLocalMonitor))
    , scheduleAfter_(std::move(scheduleAfter))
    , isProcessTrusted_(std::move(isProcessTrusted))
    , callbacks_(std::move(callbacks))
    , standaloneActivationDelay_(standaloneActivationDelay)
    , planner_{HotkeyInteractionBehavior::automatic, standaloneActivationDelay} {}

AppStoreModifierHotkeyCoordinator::~AppStoreModifierHotkeyCoordinator() {
    // The monitor handlers and the timer capture this, so they must be gone before the members
    // are.
    stop();
}

bool AppStoreModifierHotkeyCoordinator::start(const AppStoreHotkeyTranslation& translation) {
    // Comes before the checks, so a refused start also ends the earlier watch.
    stop();
    const AppStoreHotkeyTranslation::Registration& registration = translation.registration;
    // A missing permission query counts as a refusal.
    if (registration.kind != AppStoreHotkeyTranslation::Registration::Kind::modifierOnly ||
        !isProcessTrusted_ || !isProcessTrusted_()) {
        return false;
    }
    // Set before the monitors exist, so the first event already meets the right key and behaviour.
    keyCode_ = static_cast<quint16>(registration.keyCode);
    requiredModifier_ = registration.modifiersRaw;
    planner_ = {translation.effectiveBehavior, standaloneActivationDelay_};
    const auto handlers = [this] {
        return MonitorHandlers{[this](const HotkeyKeyEvent& event) { flagsChanged(event); },
                               [this](const HotkeyKeyEvent& event) {
                                   keyDown(event);
                               }};
    };
    if (addGlobalMonitor_) {
        globalMonitor_ = addGlobalMonitor_(handlers());
    }
    if (addLocalMonitor_) {
        localMonitor_ = addLocalMonitor_(handlers());
    }
    return isMonitoring();
}

// Monitors go first, so that no new event arrives while the timer and planner are cleared. No
// callback is run from here, even during a hold.
void AppStoreModifierHotkeyCoordinator::stop() {
    globalMonitor_.reset();
    localMonitor_.reset();
    cancelPendingActivation();
    keyCode_.reset();
    requiredModifier_ = 0;
    planner_.reset();
}

void AppStoreModifierHotkeyCoordinator::flagsChanged(const HotkeyKeyEvent& event) {
    if (!keyCode_ || event.keyCode != *keyCode_) {
        return;
    }
    const std::optional<bool> isDown =
        AppStoreHotkeyTranslation::isStandaloneModifierDown(*keyCode_, event.modifierFlags);
    // Empty when the watched code is not one of the standalone modifier keys; the planner is then
    // left alone.
    if (isDown) {
        act(planner_.modifierStateChanged(*isDown));
    }
}

void AppStoreModifierHotkeyCoordinator::keyDown(const HotkeyKeyEvent& event) {
    // Other modifiers, Caps Lock and Fn do not count as regular keys, so they do not disturb a tap
    // or hold.
    if (keyCode_ && !AppStoreHotkeyTranslation::modifierVirtualKeyCodes().contains(event.keyCode)) {
        act(planner_.regularKeyDown());
    }
}

void AppStoreModifierHotkeyCoordinator::act(Outcome outcome) {
    switch (outcome) {
    case Outcome::none:
    // The hold is reported by activationDelayElapsed, which handles this outcome itself.
    case Outcome::activateHold:
        return;
    case Outcome::scheduleActivation:
        // Dropping the old timer first keeps at most one pending. Without a scheduler no timer
        // runs, and a hold is never activated.
        cancelPendingActivation();
        if (scheduleAfter_) {
            pendingActivationTask_.emplace(
                scheduleAfter_(ContinuousClock::durationFromSeconds(planner_.activationDelay),
                               [this] { activationDelayElapsed(); }));
        }
        return;
    case Outcome::cancelActivation:
        cancelPendingActivation();
        return;
    case Outcome::cancelActiveHold:
        cancelPendingActivation();
        run(callbacks_.onHoldCancelled);
        return;
    case Outcome::activateTap:
        // Cancelled before the callbacks, so a tap cannot later turn into a hold; press and
        // release are then reported back to back.
        cancelPendingActivation();
        run(callbacks_.onPressed);
        run(callbacks_.onReleased);
        return;
    case Outcome::deactivate:
        cancelPendingActivation();
        run(callbacks_.onHoldReleased);
        return;
    }
}

void AppStoreModifierHotkeyCoordinator::activationDelayElapsed() {
    // The planner decides again when the timer fires, so an elapsed delay that no longer fits its
    // state reports nothing.
    if (planner_.activationDelayElapsed() == Outcome::activateHold) {
        run(callbacks_.onHoldActivated);
    }
}

void AppStoreModifierHotkeyCoordinator::cancelPendingActivation() {
    if (pendingActivationTask_) {
        pendingActivationTask_->cancel();
        pendingActivationTask_.reset();
    }
}

void AppStoreModifierHotkeyCoordinator::run(const Operation& operation) {
    // Callbacks are optional; an empty one is skipped, since calling an empty std::function
    // throws.
    if (operation) {
        operation();
    }
}

} // namespace velmora
