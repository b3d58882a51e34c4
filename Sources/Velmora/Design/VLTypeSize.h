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
};

} // namespace velmora
