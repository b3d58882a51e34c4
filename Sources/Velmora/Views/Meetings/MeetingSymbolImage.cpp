/*
 * Draws one symbol in the middle of a fixed square. The constructor and setSymbol store what to
 * draw, and paintEvent renders it into a pixmap when there is none that fits, then reuses that
 * pixmap on later paints.
 */
#include "MeetingSymbolImage.h"

#include "Velmora/Design/SymbolIcon.h"

#include <QPainter>

#include <utility>

namespace velmora {

MeetingSymbolImage::MeetingSymbolImage(QString symbol, QColor color, int glyphSize, int frameSide,
                                       QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), color_(std::move(color)), glyphSize_(glyphSize) {
    setFixedSize(frameSide, frameSide);
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
}

void MeetingSymbolImage::setSymbol(const QString& symbol, const QColor& color) {
    if (symbol == symbol_ && color == color_) {
        return;
    }
    symbol_ = symbol;
    color_ = color;
    // An empty pixmap makes the next paintEvent render again; without this the old symbol would
    // stay on screen.
    rendered_ = QPixmap();
    update();
}

void MeetingSymbolImage::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (rendered_.isNull() || rendered_.devicePixelRatio() != devicePixelRatioF()) {
        rendered_ = SymbolIcon::pixmap(symbol_, color_, glyphSize_, devicePixelRatioF());
    }
    // Centres the glyph: size 28 in a frame of 36 starts at (36 - 28) / 2 = 4 on both axes.
    const QRect target((width() - glyphSize_) / 2, (height() - glyphSize_) / 2, glyphSize_,
                       glyphSize_);
    painter.drawPixmap(target, rendered_);
}

} // namespace velmora
