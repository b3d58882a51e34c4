#include "GoogleGlyph.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

GoogleGlyph::GoogleGlyph(QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GoogleGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), VLRadius::tag, VLRadius::tag);
    painter.fillPath(square, VLColor::textPrimary());
    painter.setPen(VLColor::backgroundDark());
    painter.setFont(VLFont::font(VLTypeSize::body, QFont::Bold, VLFont::Design::rounded));
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("G"));
}

} // namespace velmora
