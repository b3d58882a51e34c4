/*
 * Paints one symbol centred on a rounded square filled with a faint wash of the symbol's own tint.
 * The constructor fixes the geometry; setSymbol changes the look and schedules the repaint that
 * paintEvent carries out.
 */
#include "HomeSymbolTile.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

HomeSymbolTile::HomeSymbolTile(int side, double radius, int symbolSize, QWidget* parent)
    : QWidget(parent), radius_(radius), symbolSize_(symbolSize), tint_(VLColor::primary()) {
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HomeSymbolTile::setSymbol(const QString& symbol, const QColor& tint) {
    // An unchanged pair costs no repaint, so callers may set it on every refresh.
    if (symbol == symbol_ && tint == tint_) {
        return;
    }
    symbol_ = symbol;
    tint_ = tint;
    update();
}

void HomeSymbolTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(tile, VLColor::withOpacity(tint_, fillOpacity));
    if (symbol_.isEmpty()) {
        return;
    }
    const QPixmap symbol = SymbolIcon::pixmap(symbol_, tint_, symbolSize_, devicePixelRatioF());
    // Dividing by 2.0 keeps half pixels: a side of 41 with a symbol of 20 starts at 10.5.
    const QPointF origin((width() - symbolSize_) / 2.0, (height() - symbolSize_) / 2.0);
    painter.drawPixmap(origin, symbol);
}

} // namespace velmora
