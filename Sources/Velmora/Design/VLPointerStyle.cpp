/*
 * Sets the cursor on the widget itself, replacing one set there earlier.
 */
#include "VLPointerStyle.h"

#include <QWidget>

namespace velmora {

void VLPointerStyle::apply(QWidget& widget) {
    widget.setCursor(Qt::PointingHandCursor);
}

} // namespace velmora
