/*
 * Turns one sound level into a symmetric row of bars: newestLevel() picks and bounds the level,
 * envelope() scales it by position, layout() derives rectangles and colours, and paint() draws
 * them. Nothing is stored between calls, so any smoothing over time has to happen before the level
 * is passed in.
 */
#include "WaveformBars.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velmora {
namespace {

constexpr float envelopeExponent = 1.4F;
constexpr double levelShare = 0.95;
constexpr double floorShare = 0.05;
constexpr double maximumHeightShare = 0.72;
constexpr double minimumBarWidth = 2;
constexpr double maximumBarWidth = 3;

// Level 0 gives RGB (61, 184, 160) at opacity 0.5, level 1 gives (142, 228, 200) at 0.95. Levels
// must stay within 0 to 1: at 1.2 the opacity would be 1.04.
QColor barColor(double level) {
    QColor color = QColor::fromRgbF(static_cast<float>((61 + 81 * level) / 255),
                                    static_cast<float>((184 + 44 * level) / 255),
                                    static_cast<float>((160 + 40 * level) / 255));
    color.setAlphaF(static_cast<float>(0.5 + 0.45 * level));
    return color;
}

} // namespace

float WaveformBars::newestLevel(std::span<const float> levels) {
    if (levels.empty()) {
        return 0.0F;
    }
    const float newest = levels.back();
    // Written as a negation so that NaN, which fails every comparison, also yields 0.
    if (!(newest > 0.0F)) {
        return 0.0F;
    }
    return std::min(newest, 1.0F);
}

float WaveformBars::envelope(int index, int barCount) {
    const int count = std::max(barCount, 1);
    const float centre = static_cast<float>(count - 1) / 2.0F;
    // At least 1, so that a single bar, whose centre is 0, does not divide by zero. Five bars give
    // distances 1, 0.5, 0, 0.5, 1 and factors of about 0, 0.38, 1, 0.38, 0.
    const float spread = std::max(centre, 1.0F);
    const float distance = std::abs(static_cast<float>(index) - centre) / spread;
    return std::pow(std::max(1.0F - distance, 0.0F), envelopeExponent);
}

std::vector<WaveformBars::Bar> WaveformBars::layout(QSizeF size, float displayed, int barCount) {
    const int count = std::max(barCount, 1);
    const double slot = size.width() / count;
    // Half the slot is bar, within 2 to 3 pixels. For 20 bars on a width of 100, the slot is 5,
    // the bar 2.5 and the inset 1.25.
    const double barWidth = std::clamp(slot / 2, minimumBarWidth, maximumBarWidth);
    const double inset = (slot - barWidth) / 2;
    const double maximumHeight = maximumHeightShare * size.height();
    const double middle = size.height() / 2;
    std::vector<Bar> bars;
    bars.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        const double level = static_cast<double>(envelope(index, count) * displayed);
        // Never lower than wide, so a silent bar becomes a round dot: on a height of 40, silence
        // gives 28.8 * 0.05 = 1.44, raised to the width of 2.5.
        const double height = std::max(maximumHeight * (level * levelShare + floorShare), barWidth);
        bars.push_back(Bar{QRectF(inset + slot * index, middle - height / 2, barWidth, height),
                           barWidth / 2, barColor(level)});
    }
    return bars;
}

void WaveformBars::paint(QPainter& painter, QSizeF size, float displayed, int barCount) {
    // Saved and restored so that the caller's pen, brush and render hints survive.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Bar& bar : layout(size, displayed, barCount)) {
        painter.setBrush(bar.color);
        painter.drawRoundedRect(bar.rect, bar.cornerRadius, bar.cornerRadius);
    }
    painter.restore();
}

} // namespace velmora
