/*
 * Styles and paints the text buttons of the onboarding screens. A Look value carries the font,
 * colours and padding, and both the size hint and the painting read from it, so the two agree. The
 * factories supply the footer's looks, while other callers can pass a Look of their own to the
 * constructor.
 */
#include "OnboardingFooterButton.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace velmora {

OnboardingFooterButton::Look OnboardingFooterButton::primary() {
    return {.font = VLFont::font(VLTypeSize::callout, QFont::DemiBold),
            .text = VLColor::backgroundDark(),
            .fill = VLColor::accent(),
            .verticalPadding = VLSpacing::large};
}

OnboardingFooterButton::Look OnboardingFooterButton::back() {
    return {.font = VLFont::font(VLTypeSize::callout, QFont::Medium),
            .text = VLColor::textSecondary(),
            .fill = std::nullopt,
            .verticalPadding = VLSpacing::xxSmall};
}

OnboardingFooterButton::Look OnboardingFooterButton::skip() {
    return {.font = VLFont::font(VLTypeSize::body),
            .text = VLColor::textTertiary(),
            .fill = std::nullopt,
            .verticalPadding = VLSpacing::xxSmall};
}

OnboardingFooterButton::OnboardingFooterButton(const QString& text, Look look, QWidget* parent,
                                               ContinuousClock& clock)
    : VLInteractiveButton(text, parent, clock), look_(std::move(look)) {
    setFlat(true);
    setFont(look_.font);
    VLPointerStyle::apply(*this);
    // A fill also decides the width: a filled button takes the spare width, a text action stays at
    // its size hint.
    setSizePolicy(look_.fill ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The colour has no part in sizeHint(), so a change needs a repaint but no new layout.
void OnboardingFooterButton::setTextColor(const QColor& color) {
    if (color != look_.text) {
        look_.text = color;
        update();
    }
}

QSize OnboardingFooterButton::sizeHint() const {
    // Measured with the same font paintContent() draws with, and rounded up so fractional widths
    // are not cut off: text 61.2 wide with a horizontal padding of 8 gives 62 + 16 = 78.
    const QFontMetricsF metrics(look_.font);
    return {qCeil(metrics.horizontalAdvance(text())) + 2 * look_.horizontalPadding,
            qCeil(metrics.height()) + 2 * look_.verticalPadding};
}

void OnboardingFooterButton::paintContent(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the fill and the text, so a disabled button dims both.
    painter.setOpacity(contentOpacity());
    const QRectF bounds(rect());
    if (look_.fill) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, VLRadius::panel, VLRadius::panel);
        painter.fillPath(shape, *look_.fill);
    }
    painter.setFont(look_.font);
    painter.setPen(look_.text);
    painter.drawText(bounds, Qt::AlignCenter, text());
}

} // namespace velmora
