/*
 * Lights a widget by rendering it to a pixmap, adding the brightness to its pixels and painting
 * the result in its place. setBrightness() enables the effect only for a non-zero brightness, so
 * an unlit widget skips the pixel work.
 */
#include "VLBrightnessEffect.h"

#include <QPainter>

#include <algorithm>

namespace velmora {

VLBrightnessEffect::VLBrightnessEffect(QObject* parent) : QGraphicsEffect(parent) {
    // Unlit, the widget paints as it would without an effect: a pixmap the
    // effect kept from a lit frame is never drawn in place of the widget.
    setEnabled(false);
}

void VLBrightnessEffect::setBrightness(double brightness) {
    if (brightness == brightness_) {
        return;
    }
    brightness_ = brightness;
    setEnabled(brightness_ != 0);
    update();
}

QImage VLBrightnessEffect::brightened(QImage image, double amount) {
    // The loop below reads each line as 32-bit QRgb values, which needs this format.
    image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int lift = qRound(std::clamp(amount, -1.0, 1.0) * 255);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0) {
                continue;
            }
            // A premultiplied channel already contains its coverage, so the lift is scaled alike:
            // amount 0.2 gives lift 51, and at alpha 128 adds 25. The channel may not exceed alpha
            // either, hence the upper clamp.
            const int add = lift * alpha / 255;
            const auto channel = [&](int value) {
                return std::clamp(value + add, 0, alpha);
            };
            line[x] = qRgba(channel(qRed(line[x])), channel(qGreen(line[x])),
                            channel(qBlue(line[x])), alpha);
        }
    }
    return image;
}

void VLBrightnessEffect::draw(QPainter* painter) {
    if (brightness_ == 0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset);
    const QImage lit = brightened(source.toImage(), brightness_);
    painter->save();
    // The pixmap and its offset are in device coordinates, so the painter's own transform would be
    // applied a second time.
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, lit);
    painter->restore();
}

} // namespace velmora
