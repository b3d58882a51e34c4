#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

// Where a main window created after onboarding is centred.
namespace velmora::MainWindowFramePlacementPolicy {

// The centre of the onboarding window's frame (screen coordinates), so the
// main window opens where onboarding was; none when the window has an
// autosaved frame, which wins, or there was no onboarding window.
std::optional<QPointF> centerPoint(const std::optional<QRectF>& onboardingFrame,
                                   bool autosaveHasFrame);

} // namespace velmora::MainWindowFramePlacementPolicy
