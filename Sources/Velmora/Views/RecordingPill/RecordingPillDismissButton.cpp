/*
 * Fixes the size, focus behaviour and labels of a small close button once at construction, then
 * paints its face as a single icon pixmap over the behaviour inherited from the base class.
 */
#include "RecordingPillDismissButton.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLPointerStyle.h"

#include <QPainter>

namespace velmora {

RecordingPillDismissButton::RecordingPillDismissButton(const QString& accessibleLabel,
                                                       ContinuousClock& clock, QWidget* parent)
    : VLInteractiveButton(parent, clock) {
    setObjectName(QStringLiteral("dismissButton"));
    setFixedSize(16, 16);
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(QStringLiteral("Dismiss"));
    setAccessibleName(accessibleLabel);
    VLPointerStyle::apply(*this);
}

void RecordingPillDismissButton::paintContent(QPainter& painter) {
    const QPixmap cross = SymbolIcon::pixmap(QStringLiteral("xmark"), VLColor::textTertiary(), 10,
                                             devicePixelRatioF());
    // The 10-pixel cross is centred by halving the spare space: at 16 pixels, (16 - 10) / 2.0
    // gives 3 on both axes.
    painter.drawPixmap(QPointF((width() - 10) / 2.0, (height() - 10) / 2.0), cross);
}

} // namespace velmora
