#pragma once

namespace velmora {

// The type sizes above the workspace header's, in logical pixels: the
// Dictation home's readiness headline and its larger symbols.
struct VLDisplayTypeSize {
    static constexpr int tileSymbol = 20;       // the readiness state icon
    static constexpr int heroTitle = 24;        // the readiness headline
    static constexpr int emptyStateSymbol = 28; // the empty result's icon
    static constexpr int bookendTitle = 28;     // onboarding's first and last step titles
    static constexpr int heroSymbol = 36;       // the record button's symbol
};

} // namespace velmora
