/*
 * Paints a fixed-size round button and its glyph in coordinates centred on the button, drawing
 * three known symbols itself and taking any other from SymbolIcon.
 */
#include "RecordingPillRoundButton.h"

#include "Velmora/Design/SymbolIcon.h"

#include <QPainter>
#include <QPolygonF>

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
    // With the origin at the centre, the pressed scale shrinks the button evenly towards its
    // middle, from 24 to about 23.3 px, and the glyphs are given as offsets from that point.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill_);
    painter.drawEllipse(QRectF(-12, -12, 24, 24));
    // The three glyphs of the pill's controls are drawn here, 10 px high,
    // so they show whatever icon theme the desktop has.
    painter.setBrush(symbolColor_);
    if (symbol_ == QLatin1StringView("pause.fill")) {
        painter.drawRoundedRect(QRectF(-4, -5, 3, 10), 1, 1);
        painter.drawRoundedRect(QRectF(1, -5, 3, 10), 1, 1);
    } else if (symbol_ == QLatin1StringView("stop.fill")) {
        painter.drawRoundedRect(QRectF(-4, -4, 8, 8), 1.5, 1.5);
    } else if (symbol_ == QLatin1StringView("play.fill")) {
        // The triangle runs from -3 to 5 so that its centre of mass, at x = -1/3, falls near the
        // middle of the circle.
        painter.drawPolygon(QPolygonF({QPointF(-3, -5), QPointF(5, 0), QPointF(-3, 5)}));
    } else {
        // The corner offset of 5 px up and left centres a symbol of size 10.
        painter.drawPixmap(QPointF(-5, -5), SymbolIcon::pixmap(symbol_, symbolColor_, 10));
    }
}

} // namespace velmora
