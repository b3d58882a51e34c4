#include "StandaloneModifierHotkeyCoordinator.h"

#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"

#include <QLoggingCategory>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(delegateLog, "com.dantrel.AppDelegate")

StandaloneModifierHotkeyPlanner plannerFor(HotkeyInteractionBehavior behavior) {
    return {behavior, StandaloneModifierHotkeyPlanner::defaultActivationDelay};
}

} // namespace

using Outcome = StandaloneModifierHotkeyPlanner::Outcome;

StandaloneModifierHotkeyCoordinator::StandaloneModifierHotkeyCoordinator(
    AppHotkeyInteractionCoordinator& interaction, ContinuousClock& clock)
    : interaction_(interaction)
    , clock_(clock)
    , planner_(plannerFor(HotkeyInteractionBehavior::automatic)) {}

void StandaloneModifierHotkeyCoordinator::handleStandaloneModifierFlagsChanged(bool isDown) {
    act(planner_.modifierStateChanged(isDown));
}

void StandaloneModifierHotkeyCoordinator::noteRegularKeyDuringStandaloneModifierHold() {
    act(planner_.regularKeyDown());
}

void StandaloneModifierHotkeyCoordinator::resetStandaloneModifierHotkeyState() {
    cancelActivationTask();
    planner_.reset();
}

void StandaloneModifierHotkeyCoordinator::refresh(HotkeyInteractionBehavior behavior) {
    cancelActivationTask();
    planner_ = plannerFor(behavior);
}

void StandaloneModifierHotkeyCoordinator::act(Outcome outcome) {
    switch (outcome) {
    case Outcome::none:
    case Outcome::activateHold:
        return;
    case Outcome::scheduleActivation:
        standaloneActivationTask_ = DelayedMainActorTask::schedule(
            clock_, ContinuousClock::durationFromSeconds(planner_.activationDelay),
            [this] { activationDelayElapsed(); });
        return;
    case Outcome::cancelActivation:
        cancelActivationTask();
        return;
    case Outcome::cancelActiveHold:
        cancelActivationTask();
        interaction_.cancelStandaloneModifierHold();
        return;
    case Outcome::activateTap:
        cancelActivationTask();
        qCInfo(delegateLog) << "Standalone modifier hotkey tapped — activating recording";
        interaction_.keyDown(false);
        interaction_.keyUp();
        return;
    case Outcome::deactivate:
        cancelActivationTask();
        interaction_.handleModifierRelease();
        return;
    }
}

void StandaloneModifierHotkeyCoordinator::activationDelayElapsed() {
    if (planner_.activationDelayElapsed() != Outcome::activateHold) {
        return;
    }
    qCInfo(delegateLog) << "Standalone modifier hotkey held — activating recording";
    interaction_.beginStandaloneModifierHold();
}

void StandaloneModifierHotkeyCoordinator::cancelActivationTask() {
    standaloneActivationTask_.cancel();
}

} // namespace velmora
