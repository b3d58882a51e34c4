/*
 * Paints a faint filled circle with a symbol of the same tint in its middle, at a fixed size set
 * on construction.
 */
#include "OnboardingSymbolCircle.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"

#include <QPainter>

namespace velmora {

OnboardingSymbolCircle::OnboardingSymbolCircle(QString symbol, QColor tint, int diameter,
                                               int symbolSize, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), tint_(std::move(tint)), symbolSize_(symbolSize) {
    setFixedSize(diameter, diameter);
    setAccessibleName(QString());
}

void OnboardingSymbolCircle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VLColor::withOpacity(tint_, fillOpacity));
    painter.drawEllipse(QRectF(rect()));
    const QPixmap symbol = SymbolIcon::pixmap(symbol_, tint_, symbolSize_, devicePixelRatioF());
    const QPointF centre = QRectF(rect()).center();
    // The centre is taken from a QRectF because QRect rounds: at a diameter of 40 it gives 20.0
    // instead of 19, so a symbol of size 20 starts at exactly 10.
    painter.drawPixmap(QPointF(centre.x() - symbolSize_ / 2.0, centre.y() - symbolSize_ / 2.0),
                       symbol);
}

} // namespace velmora
