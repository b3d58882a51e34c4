#pragma once

namespace velmora {

// The type sizes of the design system, in logical pixels (a point of the
// design is one logical pixel; fonts are sized with setPixelSize).
struct VLTypeSize {
    static constexpr int tag = 10;        // tag badges, small symbols on buttons
    static constexpr int caption = 11;    // badge labels, section headers, chip symbols
    static constexpr int body = 12;       // chip labels, row titles
    static constexpr int headline = 13;   // statistic values, card symbols
    static constexpr int callout = 14;    // names on device cards
    static constexpr int title = 16;      // card and section titles
    static constexpr int largeTitle = 20; // workspace headers
    static constexpr int heroTitle = 24;  // the readiness headline of the Dictation home
    // Symbols drawn larger than their text: the readiness state icon, the
    // empty result's icon, the record button's symbol.
    static constexpr int tileSymbol = 20;
    static constexpr int emptyStateSymbol = 28;
    static constexpr int heroSymbol = 36;
};

} // namespace velmora
