#pragma once

#include <QPalette>

namespace velmora {

// The dark palette the Fusion style draws standard widgets with, built from
// the colour tokens.
class VLPalette {
public:
    VLPalette() = delete;

    static QPalette dark();
};

} // namespace velmora
