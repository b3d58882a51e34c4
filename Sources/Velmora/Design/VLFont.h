#pragma once

#include <QFont>

namespace velmora {

// Fonts of the design system. Sizes are logical pixels (see VLTypeSize).
// The rounded design is the desktop's interface font (no rounded face is
// assumed to be installed); the monospaced design is its fixed-width font.
class VLFont {
public:
    enum class Design { standard, rounded, monospaced };

    VLFont() = delete;

    static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal,
                      Design design = Design::standard);
};

} // namespace velmora
