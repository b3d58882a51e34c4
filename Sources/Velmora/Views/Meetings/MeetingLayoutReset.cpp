/*
 * Drains a layout from the front, recursing into nested ones.
 */
#include "MeetingLayoutReset.h"

#include <QLayout>
#include <QWidget>

namespace velmora {

void resetMeetingLayout(QLayout& layout) {
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout* nested = item->layout()) {
            resetMeetingLayout(*nested);
        }
        // The caller owns what takeAt returns; a nested layout is its own item, so this frees it
        // too.
        delete item;
    }
}

} // namespace velmora
