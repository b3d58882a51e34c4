/*
 * Paints a progress bar as a pill-shaped track with a proportional fill, taking the fill colour
 * from the palette's Highlight role, which the owner sets.
 */
#include "AudioLevelBar.h"

#include "Velmora/Design/VLColor.h"

#include <QPainter>

#include <algorithm>

namespace velmora {

AudioLevelBar::AudioLevelBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
}

void AudioLevelBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = QRectF(rect());
    const double corner = track.height() / 2;
    painter.setBrush(VLColor::withOpacity(VLColor::textTertiary(), 0.2));
    painter.drawRoundedRect(track, corner, corner);
    // The span is at least 1, so an empty range never divides by zero. With a range of 0 to 1000,
    // a value of 250 fills 50 pixels of a 200-pixel track; a value below the minimum draws no
    // fill.
    const double span = std::max(1, maximum() - minimum());
    const double fraction = std::clamp((value() - minimum()) / span, 0.0, 1.0);
    if (fraction > 0) {
        QRectF filled = track;
        filled.setWidth(track.width() * fraction);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawRoundedRect(filled, corner, corner);
    }
}

} // namespace velmora
