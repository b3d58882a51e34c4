#include "RecordingPillRoundButton.h"

#include "Velmora/Design/SymbolIcon.h"

#include <QPainter>

namespace velmora {

RecordingPillRoundButton::RecordingPillRoundButton(QString symbol, QColor fill, QColor symbolColor,
                                                   const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(std::move(symbol))
    , fill_(std::move(fill))
    , symbolColor_(std::move(symbolColor)) {
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(label);
    setAccessibleName(label);
}

void RecordingPillRoundButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = isDown() ? 0.97 : 1.0;
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawEllipse(QRectF(-12, -12, 24, 24));
    const QPixmap symbol = SymbolIcon::pixmap(symbol_, symbolColor_, 10);
    painter.drawPixmap(QPointF(-5, -5), symbol);
}

} // namespace velmora
