#pragma once

class QPainter;

namespace velmora {

// Small drawings for the symbols the icon theme has none of. Each draws in
// a 16 × 16 box with the painter's pen colour (the painter comes set up with
// antialiasing, a 1.5-wide round pen and a brush of that colour).
class SymbolDrawing {
public:
    using Draw = void (*)(QPainter&);

    SymbolDrawing() = delete;

    static void waveform(QPainter& painter);
    static void waveformCircle(QPainter& painter);
    static void waveformCircleFill(QPainter& painter);
    static void waveformWithMagnifier(QPainter& painter);
    static void waveformWithMinus(QPainter& painter);
    static void waveformWithPlus(QPainter& painter);
    static void waveformPathEcg(QPainter& painter);
    static void sparkles(QPainter& painter);
    static void sparklesOnStack(QPainter& painter);
    static void wandAndStars(QPainter& painter);
    static void checkmarkCircle(QPainter& painter);
    static void boltCircle(QPainter& painter);
    static void checkmarkCircleFill(QPainter& painter);
    static void exclamationmarkCircle(QPainter& painter);
    static void exclamationmarkCircleFill(QPainter& painter);
    static void xmark(QPainter& painter);
    static void xmarkCircleFill(QPainter& painter);
    static void stopCircle(QPainter& painter);
    static void stopCircleFill(QPainter& painter);
    static void playCircleFill(QPainter& painter);
    static void pauseCircle(QPainter& painter);
    static void pauseCircleFill(QPainter& painter);
    static void micCircle(QPainter& painter);
    static void micCircleFill(QPainter& painter);
    static void micBadgePlus(QPainter& painter);
    static void starSlash(QPainter& painter);
    static void sliderHorizontal3(QPainter& painter);
    static void rectangleSplit3x1(QPainter& painter);
    static void macwindow(QPainter& painter);
    static void chevronDown(QPainter& painter);
    static void textCursor(QPainter& painter);
    static void questionmarkSquareDashed(QPainter& painter);
};

} // namespace velmora
