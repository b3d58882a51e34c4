/*
 * Offers the onboarding frame's centre as a starting point only if no autosaved frame exists, so a
 * remembered position isn't overridden.
 */
#include "MainWindowFramePlacementPolicy.h"

namespace velmora::MainWindowFramePlacementPolicy {

std::optional<QPointF> centerPoint(const std::optional<QRectF>& onboardingFrame,
                                   bool autosaveHasFrame) {
    if (autosaveHasFrame || !onboardingFrame) {
        return std::nullopt;
    }
    return onboardingFrame->center();
}

} // namespace velmora::MainWindowFramePlacementPolicy
