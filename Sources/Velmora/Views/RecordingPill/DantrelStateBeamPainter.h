#pragma once

#include "MaskedConicalLayer.h"
#include "RecordingPillBeamCue.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <map>
#include <tuple>

class QPainter;

namespace velmora {

// Draws one frame of the pill's state beam: the outline stroked in the look
// of a cue. Everything blurred (the glows under the strokes and the soft
// halo of the travelling light) depends only on the outline and is rendered
// once per outline, size and pixel ratio, then reused frame after frame; so
// is the direction of each pixel the travelling light can reach, so that
// turning the light is a colour lookup per pixel.
class DantrelStateBeamPainter {
public:
    // What changes from frame to frame.
    struct Frame {
        RecordingPillBeamCue cue = RecordingPillBeamCue::none; // the effective cue
        QColor primaryColor;
        QColor secondaryColor;
        double travelingBeamRotation = 0;  // degrees, clockwise
        double breathing = 0;              // 0 … 1
        double completionPulseOpacity = 0; // 0 … 0.82
    };

    // Draws `frame` for `shape` (in the painter's coordinates, inside a frame
    // of `size`).
    void paint(QPainter& painter, const QPainterPath& shape, QSizeF size, const Frame& frame);

    // The travelling light's angular gradient for a rotation, centred on
    // `centre`: Qt's conical gradients turn counter-clockwise, so the stops
    // are mirrored and the rotation negated.
    static QConicalGradient travelingBeamGradient(QPointF centre, double rotationDegrees,
                                                  const QColor& primary, const QColor& secondary);

    // How many blurred images were rendered so far (each kept for reuse).
    int blurredRenderCount() const { return blurredRenderCount_; }

private:
    struct Target;

    void paintPulseOutside(QPainter& painter, const Target& target, const Frame& frame);
    void paintTravelingLine(QPainter& painter, const Target& target, const Frame& frame);
    void paintCompletionPulse(QPainter& painter, const Target& target, const Frame& frame);
    static void paintStaticCue(QPainter& painter, const Target& target, const Frame& frame);

    // The outline stroked `width` wide and blurred by `blurRadius`, in
    // `color`, at device resolution.
    const QImage& glow(const Target& target, double width, double blurRadius, const QColor& color);
    // The travelling light's mask: the soft halo and the sharp line.
    QImage travelingBeamMask(const Target& target);
    // The travelling light's gradient seen through its mask, made once per
    // outline, size and pixel ratio.
    MaskedConicalLayer& travelingBeamLayer(const Target& target);
    void resetCachesFor(const Target& target);

    QPainterPath cachedShape_;
    QSizeF cachedSize_;
    qreal cachedRatio_ = 0;
    std::map<std::tuple<double, double, QRgb>, QImage> glows_;
    MaskedConicalLayer travelingLayer_;
    int blurredRenderCount_ = 0;
};

} // namespace velmora
