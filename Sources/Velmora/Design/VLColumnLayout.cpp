/*
 * Caps the width offered to a vertical box layout before asking for its height.
 */
#include "VLColumnLayout.h"

#include <QWidget>

#include <algorithm>

namespace velmora {

int VLColumnLayout::heightForWidth(int width) const {
    return QVBoxLayout::heightForWidth(cappedWidth(width));
}

int VLColumnLayout::minimumHeightForWidth(int width) const {
    return QVBoxLayout::minimumHeightForWidth(cappedWidth(width));
}

int VLColumnLayout::cappedWidth(int width) const {
    const QWidget* column = parentWidget();
    if (column == nullptr) {
        return width;
    }
    // The margins lie outside the layout: a maximum of 400 with 10 on each side caps 600 at 380.
    const QMargins margins = column->contentsMargins();
    return std::min(width, column->maximumWidth() - margins.left() - margins.right());
}

} // namespace velmora
