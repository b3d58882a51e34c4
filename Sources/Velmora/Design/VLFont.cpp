/*
 * Takes a desktop font as the base and sets size and weight on a copy.
 */
#include "VLFont.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace velmora {

QFont VLFont::font(int pixelSize, QFont::Weight weight, Design design) {
    // Standard and rounded both take the application font.
    QFont result = design == Design::monospaced
                       ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                       : QGuiApplication::font();
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

} // namespace velmora
