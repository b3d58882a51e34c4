/*
 * Paints a strip of fixed height in one translucent colour, which is computed anew at each paint
 * and not stored.
 */
#include "SDivider.h"

#include "Velmora/Design/VLColor.h"

#include <QPainter>

namespace velmora {

SDivider::SDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor SDivider::color() {
    return VLColor::withOpacity(VLColor::textPrimary(), opacity);
}

void SDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), color());
}

} // namespace velmora
