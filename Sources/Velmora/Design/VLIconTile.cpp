/*
 * Paints a rounded square in the faded tint with a symbol centred on it. The size chosen at
 * construction decides the side, the corner radius and the symbol's size. The symbol is rendered
 * to a pixmap on the first paint and reused; the setters empty that pixmap and ask for a repaint.
 */
#include "VLIconTile.h"

#include "SymbolIcon.h"
#include "VLColor.h"
#include "VLRadius.h"
#include "VLSpacing.h"
#include "VLTypeSize.h"

#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace velmora {

VLIconTile::VLIconTile(QString symbol, Size size, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), size_(size), tint_(VLColor::primary()) {
    setFixedSize(side(), side());
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

void VLIconTile::setSymbol(const QString& symbol) {
    if (symbol_ == symbol) {
        return;
    }
    symbol_ = symbol;
    // An empty pixmap is the sign for paintEvent() to render again; without this the old symbol
    // would stay on screen.
    rendered_ = QPixmap();
    update();
}

void VLIconTile::setTint(const QColor& tint) {
    if (tint_ == tint) {
        return;
    }
    tint_ = tint;
    // The tint is drawn into the pixmap itself, so a new tint needs a new rendering, not just a
    // repaint.
    rendered_ = QPixmap();
    update();
}

int VLIconTile::side() const {
    switch (size_) {
    case Size::small:
        return VLSpacing::xxLarge;
    case Size::regular:
        return VLSpacing::xxLarge + VLSpacing::xSmall;
    case Size::pageHeader:
        return VLSpacing::xxLarge + VLSpacing::xxSmall;
    case Size::summary:
        return VLSpacing::xxLarge + VLSpacing::medium;
    case Size::listRow:
        return VLSpacing::xxLarge - VLSpacing::xxSmall;
    }
    // Reached only by a value outside the enum, as each named size returns above.
    return VLSpacing::xxLarge;
}

double VLIconTile::radius() const {
    switch (size_) {
    case Size::small:
        return VLRadius::smallTile;
    case Size::summary:
        return VLRadius::panel;
    case Size::regular:
    case Size::pageHeader:
    case Size::listRow:
        break;
    }
    return VLRadius::tile;
}

int VLIconTile::glyph() const {
    switch (size_) {
    case Size::summary:
        return VLTypeSize::largeTitle;
    case Size::listRow:
        return VLTypeSize::headline;
    case Size::small:
    case Size::regular:
    case Size::pageHeader:
        break;
    }
    return VLTypeSize::title;
}

void VLIconTile::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), radius(), radius());
    painter.fillPath(tile, VLColor::withOpacity(tint_, fillOpacity));
    const int glyph = this->glyph();
    // The ratio changes when the window moves to a screen with another scale, where the kept
    // pixmap would have the wrong resolution.
    if (rendered_.isNull() || rendered_.devicePixelRatio() != devicePixelRatioF()) {
        rendered_ = SymbolIcon::pixmap(symbol_, tint_, glyph, devicePixelRatioF());
        // Recorded on the pixmap so that the comparison above holds at the next paint and the
        // rendering is reused.
        rendered_.setDevicePixelRatio(devicePixelRatioF());
    }
    // Integer division rounds down: a 13 symbol in a 30 tile starts at 8, leaving 9 on the far
    // side.
    const QRect target((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph);
    painter.drawPixmap(target, rendered_);
}

} // namespace velmora
