#pragma once

#include <QPalette>

namespace velmora {

// The dark palette the Fusion style draws standard widgets with, built from
// the colour tokens.
class VLPalette {
public:
    VLPalette() = delete;

    static QPalette dark();
    // The dark palette for check boxes: Fusion fills an unchecked box with
    // the base colour and outlines it in a darker window colour, which in
    // the dark palette is a black square on a dark card. Here the box is a
    // raised surface with a light outline.
    static QPalette checkBox();
};

} // namespace velmora
