/*
 * Holds a fixed set of colours as function-local statics and derives variants of them. Each getter
 * builds its colour on the first call and returns a reference to that one object from then on. Two
 * of the colours are computed from other getters, which works in whatever order they are first
 * called. The helpers return a new colour and leave their argument as it was.
 */
#include "VLColor.h"

#include <algorithm>

namespace velmora {

const QColor& VLColor::primary() {
    static const QColor color = QColor(61, 184, 160);
    return color;
}
const QColor& VLColor::secondary() {
    static const QColor color = QColor(42, 123, 138);
    return color;
}
const QColor& VLColor::accent() {
    static const QColor color = QColor(142, 228, 200);
    return color;
}
const QColor& VLColor::backgroundDark() {
    static const QColor color = QColor(12, 17, 23);
    return color;
}
const QColor& VLColor::surface() {
    static const QColor color = QColor(20, 28, 34);
    return color;
}
const QColor& VLColor::surfaceElevated() {
    static const QColor color = QColor(26, 37, 48);
    return color;
}
const QColor& VLColor::surfaceRaised() {
    static const QColor color = QColor(33, 48, 64);
    return color;
}
const QColor& VLColor::textPrimary() {
    static const QColor color = QColor(228, 237, 233);
    return color;
}
const QColor& VLColor::textSecondary() {
    static const QColor color = QColor(155, 179, 169);
    return color;
}
const QColor& VLColor::textTertiary() {
    static const QColor color = QColor(135, 160, 151);
    return color;
}
const QColor& VLColor::textOnColor() {
    static const QColor color = QColor(Qt::white);
    return color;
}
const QColor& VLColor::success() {
    static const QColor color = VLColor::accent();
    return color;
}
const QColor& VLColor::warning() {
    static const QColor color = QColor(212, 184, 118);
    return color;
}
const QColor& VLColor::error() {
    static const QColor color = QColor(212, 112, 106);
    return color;
}
const QColor& VLColor::processingBlue() {
    static const QColor color = QColor(90, 155, 213);
    return color;
}
const QColor& VLColor::pillBorder() {
    // The opacity is baked in here, so a caller that fades this colour again multiplies it
    // further.
    static const QColor color = VLColor::withOpacity(VLColor::secondary(), 0.2);
    return color;
}

QColor VLColor::withOpacity(const QColor& color, double opacity) {
    QColor result = color;
    // The product keeps a transparency the colour already has: a colour at 0.2 faded by 0.5 ends
    // at 0.1. The clamp stops an opacity above 1 from making it more solid.
    result.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return result;
}

QColor VLColor::brightened(const QColor& color, double amount) {
    const auto lift = [amount](float channel) {
        // A channel at 0.9 lifted by 0.2 stops at 1.0; a negative amount stops at 0.
        return static_cast<float>(std::clamp(channel + amount, 0.0, 1.0));
    };
    QColor result = color.toRgb();
    result.setRgbF(lift(result.redF()), lift(result.greenF()), lift(result.blueF()),
                   result.alphaF());
    return result;
}

} // namespace velmora
