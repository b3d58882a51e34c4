/*
 * Draws a button as plain text followed by a chevron, and asks for just the room that drawing
 * takes. The constructor pins the widget to sizeHint(). Both sizeHint() and paintEvent() measure
 * with the widget's own font(), so a change to one layout has to be made in the other. The paint
 * handler does not call the base class, which is what leaves out QToolButton's frame and arrow.
 */
#include "OnboardingModelMenuButton.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace velmora {

OnboardingModelMenuButton::OnboardingModelMenuButton(QWidget* parent) : QToolButton(parent) {
    setPopupMode(QToolButton::InstantPopup);
    setFont(VLFont::font(VLTypeSize::callout, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    VLPointerStyle::apply(*this);
}

QSize OnboardingModelMenuButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounding up keeps the text whole at the hinted size: an advance of 80.4 reserves 81, so
    // paintEvent() has room for all of it.
    return {qCeil(metrics.horizontalAdvance(text())) + VLSpacing::xSmall + chevronSize,
            qCeil(metrics.height())};
}

void OnboardingModelMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(font());
    // Below the hinted width the text gives way and is elided while the chevron keeps its full
    // size; above it the chevron still follows the text directly.
    const double textWidth =
        std::min(metrics.horizontalAdvance(text()),
                 static_cast<double>(width() - VLSpacing::xSmall - chevronSize));
    painter.setFont(font());
    painter.setPen(VLColor::textPrimary());
    painter.drawText(QRectF(0, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(), Qt::ElideRight, textWidth));
    const QPixmap chevron =
        SymbolIcon::pixmap(QStringLiteral("chevron.up.chevron.down"), VLColor::textSecondary(),
                           chevronSize, devicePixelRatioF());
    painter.drawPixmap(QPointF(textWidth + VLSpacing::xSmall, (height() - chevronSize) / 2.0),
                       chevron);
}

} // namespace velmora
