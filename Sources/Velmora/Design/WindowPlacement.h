#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace velmora {

// Where a top-level window of the program goes on its screen's free area
// (the screen less the desktop's panels), with the window manager's frame
// around it: the main window, the onboarding window and the questions that
// open over them.
struct WindowPlacement {
    // The frame assumed for a window the window manager has not framed yet:
    // a title bar and thin borders, on the generous side.
    static constexpr QMargins frameEstimate{4, 32, 4, 4};

    // The window's own geometry (without the frame): at its preferred size
    // where that fits the free area with the frame around it, else only as
    // large as fits, never below `least` (width and height apart); centred
    // over `owner` (a framed rectangle) when given, else in the free area;
    // then moved wholly into the free area, or where it is larger, to the
    // free area's top and left edges, so its title bar stays on screen.
    static QRect geometry(QSize preferred, QSize least, const QRect& freeArea,
                          const QMargins& frame, std::optional<QRect> owner = std::nullopt);
    // `wanted` lowered to what the free area holds with the frame around it.
    static QSize leastSize(QSize wanted, const QRect& freeArea, const QMargins& frame);

    // The free area of the screen that holds `point`, else of the primary
    // screen; empty without a screen.
    static QRect freeAreaAt(QPoint point);
    // The free area of the window's screen (the primary one's before it is
    // shown).
    static QRect freeArea(const QWidget& window);
    // The frame the window manager gave the window once it is shown, else
    // frameEstimate.
    static QMargins frame(const QWidget& window);
};

} // namespace velmora
