#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <span>
#include <vector>

class QPainter;

namespace velmora {

// The geometry and colours of the waveform's bars: a row of thin rounded
// bars whose heights follow one level under a bell-shaped envelope, highest
// in the middle, tinted from muted teal at silence to mint at full level.
class WaveformBars {
public:
    struct Bar {
        QRectF rect;
        double cornerRadius = 0;
        QColor color; // opacity included
    };

    WaveformBars() = delete;

    // The last level, clamped into 0 … 1; 0 for no levels.
    static float newestLevel(std::span<const float> levels);
    // The envelope factor of bar `index` of `barCount` (at least one bar).
    static float envelope(int index, int barCount);
    // The bars for a canvas of `size` at the smoothed level `displayed`.
    static std::vector<Bar> layout(QSizeF size, float displayed, int barCount);
    // Draws the bars into `painter` with the canvas at its origin.
    static void paint(QPainter& painter, QSizeF size, float displayed, int barCount);
};

} // namespace velmora
