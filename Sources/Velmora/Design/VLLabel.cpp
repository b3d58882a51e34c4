/*
 * A plain-text label that keeps its own colour, can cut its text to one line and caches wrapped
 * heights. Setting the colour and receiving a new palette both end in applyColor(), which writes
 * the stored colour back where it differs. Once elided, the label computes its minimum width and
 * paints its text itself; otherwise QLabel does.
 */
#include "VLLabel.h"

#include <QPainter>

#include <algorithm>

namespace velmora {

VLLabel::VLLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QLabel(text, parent) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    setColor(color);
}

QColor VLLabel::color() const {
    return color_;
}

void VLLabel::setColor(const QColor& color) {
    color_ = color;
    applyColor();
}

void VLLabel::applyColor() {
    // setPalette() raises a palette change that leads back here through changeEvent(); this test
    // ends that loop.
    if (palette().color(QPalette::WindowText) == color_) {
        return;
    }
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color_);
    setPalette(palette);
}

void VLLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        applyColor();
    }
}

void VLLabel::setElided(bool elided) {
    elided_ = elided;
    if (elided) {
        // Turning eliding off later does not bring the wrapping back; the caller must set it
        // again.
        setWordWrap(false);
    }
    updateGeometry();
    update();
}

QString VLLabel::displayedText() const {
    if (!elided_) {
        return text();
    }
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize VLLabel::minimumSizeHint() const {
    if (!elided_) {
        return QLabel::minimumSizeHint();
    }
    const QSize full = QLabel::minimumSizeHint();
    const int ellipsis = fontMetrics().horizontalAdvance(QChar(0x2026));
    // A text narrower than the ellipsis asks only for its own width.
    return {std::min(full.width(), ellipsis), full.height()};
}

int VLLabel::heightForWidth(int width) const {
    if (!wordWrap() || elided_) {
        return QLabel::heightForWidth(width);
    }
    HeightInputs inputs{text(), font(), contentsMargins(), margin(), indent()};
    // Also true on the first call, when nothing is stored. Any difference makes every remembered
    // height stale, so all are dropped together.
    if (heightInputs_ != inputs) {
        heightInputs_ = std::move(inputs);
        knownHeights_.fill(std::nullopt);
    }
    for (const std::optional<KnownHeight>& known : knownHeights_) {
        if (known && known->width == width) {
            return known->height;
        }
    }
    const int height = QLabel::heightForWidth(width);
    // Slots are overwritten in turn: with four of them, a fifth new width replaces the oldest.
    knownHeights_.at(nextKnownHeight_) = KnownHeight{width, height};
    nextKnownHeight_ = (nextKnownHeight_ + 1) % knownHeights_.size();
    return height;
}

void VLLabel::paintEvent(QPaintEvent* event) {
    if (!elided_) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color());
    painter.drawText(contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine,
                     displayedText());
}

} // namespace velmora
