#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace velmora {

// Where the onboarding window goes on its screen: at its own size where
// that fits the screen's free area with the window manager's frame around
// it, else only as tall as fits (never below the least height its content
// lays out in), centred in the free area and never above its top edge.
struct OnboardingWindowPlacement {
    // The window's own geometry (without the frame).
    static QRect geometry(QSize preferred, int minimumHeight, const QRect& freeArea,
                          const QMargins& frame);
};

} // namespace velmora
