#pragma once

#include <QRectF>

#include <algorithm>

namespace velmora {

// The corner radii of the design system, in logical pixels.
struct VLRadius {
    static constexpr double tag = 4;       // tag badges
    static constexpr double smallTile = 6; // small icon tiles
    static constexpr double tile = 10;     // icon tiles, status strips
    static constexpr double panel = 14;    // translucent panels inside cards
    static constexpr double card = 18;     // cards
    static constexpr double pill = 20;     // the recording pill's panel

    // A capsule: half the shorter side, so the ends are round.
    static double capsule(const QRectF& rect) { return std::min(rect.width(), rect.height()) / 2; }
};

} // namespace velmora
