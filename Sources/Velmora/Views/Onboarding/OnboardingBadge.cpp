/*
 * Paints a fixed-size text badge whose size hint and drawing both use the look's font.
 */
#include "OnboardingBadge.h"

#include "Velmora/Design/VLRadius.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace velmora {

OnboardingBadge::OnboardingBadge(QString text, Look look, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), look_(std::move(look)) {
    // Uses the member, since the parameter was moved from above.
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OnboardingBadge::sizeHint() const {
    // Fractional text sizes are rounded up so the text is not cut: 61.2 wide with padding 8 gives
    // 62 + 16 = 78.
    const QFontMetricsF metrics(look_.font);
    return {qCeil(metrics.horizontalAdvance(text_)) + 2 * look_.horizontalPadding,
            qCeil(metrics.height()) + 2 * look_.verticalPadding};
}

void OnboardingBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // Without a radius the ends become a capsule.
    const double radius = look_.radius.value_or(VLRadius::capsule(bounds));
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, look_.fill);
    painter.setFont(look_.font);
    painter.setPen(look_.text);
    painter.drawText(bounds, Qt::AlignCenter, text_);
}

} // namespace velmora
