/*
 * Covers the parent with its window colour at a variable alpha. setCover() shows, repaints or
 * hides the veil, and an event filter on the parent keeps the veil's size equal to the parent's.
 */
#include "VLFadeVeil.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace velmora {

VLFadeVeil::VLFadeVeil(QWidget& parent) : QWidget(&parent) {
    setObjectName(QStringLiteral("fadeVeil"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(parent.rect());
    parent.installEventFilter(this);
    QWidget::hide();
}

void VLFadeVeil::setCover(double cover) {
    const double clamped = std::clamp(cover, 0.0, 1.0);
    if (clamped == cover_) {
        return;
    }
    cover_ = clamped;
    if (cover_ == 0) {
        QWidget::hide();
        return;
    }
    // Asks for the explicit hidden state, not isVisible(), which is also false while the parent is
    // hidden and would repeat the raise on each change.
    if (isHidden()) {
        raise();
        QWidget::show();
    }
    update();
}

bool VLFadeVeil::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void VLFadeVeil::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor colour = parentWidget()->palette().color(QPalette::Window);
    // Multiplied, so a translucent window colour keeps its own alpha at full cover.
    colour.setAlphaF(static_cast<float>(cover_ * colour.alphaF()));
    painter.fillRect(rect(), colour);
}

} // namespace velmora
