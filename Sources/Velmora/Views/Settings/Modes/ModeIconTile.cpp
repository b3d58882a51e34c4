/*
 * Paints a mode's symbol centred on a rounded tile filled with a fainter shade of the same tint,
 * and looks the icon up again only when the symbol changes.
 */
#include "ModeIconTile.h"

#include "ModeEditorComponents.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLRadius.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

ModeIconTile::ModeIconTile(const QString& symbol, const QColor& tint, QWidget* parent)
    : QWidget(parent), symbol_(symbol), tint_(tint), icon_(modeSymbolIcon(symbol, tint, glyph)) {
    setObjectName(QStringLiteral("modeIconTile"));
    setFixedSize(side, side);
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

void ModeIconTile::setSymbol(const QString& symbol) {
    // Spares the icon lookup and a repaint when the name is the same.
    if (symbol == symbol_) {
        return;
    }
    symbol_ = symbol;
    icon_ = modeSymbolIcon(symbol, tint_, glyph);
    update();
}

void ModeIconTile::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), VLRadius::tile, VLRadius::tile);
    painter.fillPath(tile, VLColor::withOpacity(tint_, fillOpacity));
    // A name that stands for no icon leaves the tile empty but still painted, so the layout around
    // it does not move.
    if (!icon_.isNull()) {
        icon_.paint(&painter, QRect((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph));
    }
}

} // namespace velmora
