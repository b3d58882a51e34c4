#pragma once

namespace velmora {

// The spacing steps of the design system, in logical pixels.
struct VLSpacing {
    static constexpr int hairline = 1;
    static constexpr int xxSmall = 2;
    static constexpr int xSmall = 4;
    static constexpr int small = 8;
    static constexpr int medium = 12;
    static constexpr int large = 16;
    static constexpr int xLarge = 24;
    static constexpr int xxLarge = 32;
};

} // namespace velmora
