/*
 * Sets the spacing on a copy, in pixels rather than per cent.
 */
#include "VLTracking.h"

namespace velmora {

QFont VLTracking::applied(QFont font) const {
    font.setLetterSpacing(QFont::AbsoluteSpacing, value);
    return font;
}

} // namespace velmora
