/*
 * Paints a right-aligned label and, beside it, a rating as a coloured capsule over a full-width
 * track. The geometry is worked out from the widget's current size at every paint, and the fill is
 * derived from the track so that the two stay aligned. The value is stored as given: only the
 * fill's width is clamped, while the colour and the accessible text use it raw.
 */
#include "RatingBar.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

constexpr double highRating = 0.8;
constexpr double middleRating = 0.5;
constexpr int minimumBarWidth = 24;

void fillCapsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    // A rating of 0 gives an empty fill, which leaves the bare track.
    if (rect.width() <= 0) {
        return;
    }
    QPainterPath capsule;
    const double radius = VLRadius::capsule(rect);
    capsule.addRoundedRect(rect, radius, radius);
    painter.fillPath(capsule, color);
}

// The label font, a pixel smaller at a time (down to 8) while the label is
// wider than its column, so a long word is never cut.
QFont fittedLabelFont(const QString& label) {
    QFont font = RatingBar::labelFont();
    constexpr int smallestPixelSize = 8;
    // Needs a font sized in pixels: pixelSize() is -1 for one sized in points, and the loop would
    // not run.
    while (font.pixelSize() > smallestPixelSize &&
           QFontMetrics(font).horizontalAdvance(label) > RatingBar::labelWidth) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    return font;
}

} // namespace

RatingBar::RatingBar(const QString& label, double value, QWidget* parent)
    : QWidget(parent), label_(label), value_(value) {
    setObjectName(QStringLiteral("ratingBar_") + label);
    setAccessibleName(accessibleText(label_, value_));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Both limits are inclusive: 0.8 is primary, 0.79 and 0.5 are secondary, 0.49 is warning.
QColor RatingBar::fillColor(double value) {
    if (value >= highRating) {
        return VLColor::primary();
    }
    if (value >= middleRating) {
        return VLColor::secondary();
    }
    return VLColor::warning();
}

// Cuts the fraction off instead of rounding, so 0.999 reads as 99%.
QString RatingBar::accessibleText(const QString& label, double value) {
    return QStringLiteral("%1: %2%").arg(label).arg(
        static_cast<long long>(std::trunc(value * 100)));
}

QFont RatingBar::labelFont() {
    return VLFont::font(VLTypeSize::tag, QFont::DemiBold);
}

QRectF RatingBar::trackRect() const {
    const double left = labelWidth + spacing;
    // The width stops at zero when the widget is narrower than the label column and its gap.
    return {left, (height() - barHeight) / 2.0, std::max(0.0, width() - left), barHeight};
}

QRectF RatingBar::fillRect() const {
    QRectF fill = trackRect();
    // A value of 1.3 fills the whole track and a negative one fills nothing.
    fill.setWidth(fill.width() * std::clamp(value_, 0.0, 1.0));
    return fill;
}

// Measures the unshrunk label font, so the height is the same whatever the label's length.
QSize RatingBar::sizeHint() const {
    return {labelWidth + spacing + 2 * minimumBarWidth,
            std::max(QFontMetrics(labelFont()).height(), barHeight)};
}

QSize RatingBar::minimumSizeHint() const {
    return {labelWidth + spacing + minimumBarWidth, sizeHint().height()};
}

void RatingBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(fittedLabelFont(label_));
    painter.setPen(VLColor::textTertiary());
    painter.drawText(QRectF(0, 0, labelWidth, height()), Qt::AlignRight | Qt::AlignVCenter, label_);
    fillCapsule(painter, trackRect(), VLColor::surface());
    fillCapsule(painter, fillRect(), fillColor(value_));
}

} // namespace velmora
