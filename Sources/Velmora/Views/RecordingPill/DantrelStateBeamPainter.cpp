/*
 * Strokes an outline in the look of the frame's cue. Each paint call first drops the cached images
 * if the outline, size or pixel ratio changed, then passes the frame to the method for its cue.
 * The two pulses lay a cached blurred stroke under a sharp gradient one, the travelling light
 * shows a conical gradient through a cached mask, and the static cue is a bare gradient stroke.
 * Colour changes need no reset: a glow carries its colour in its key, and the light's colours are
 * handed over on every render.
 */
#include "DantrelStateBeamPainter.h"

#include "Velmora/Design/ImageBlur.h"
#include "Velmora/Design/VLColor.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace velmora {

// Where a frame is drawn: the outline, the frame's size, and the device
// pixels per logical pixel.
struct DantrelStateBeamPainter::Target {
    // Held by reference, so a target must not outlive the paint call that made it; resetCachesFor
    // keeps its own copy of the path.
    const QPainterPath& shape;
    QSizeF size;
    qreal ratio;
};

namespace {

// Widths and blur radii are in logical pixels; whatever draws into a device image scales them by
// the pixel ratio.
constexpr double pulseStrokeWidth = 1.2;
constexpr double pulseBaseOpacity = 0.42;
constexpr double pulseBreathingOpacity = 0.18;
constexpr double pulseGlowOpacity = 0.18;
constexpr double pulseGlowRadius = 6;
constexpr double haloStrokeWidth = 4;
constexpr double haloBlurRadius = 3;
constexpr double haloOpacity = 0.32;
constexpr double travelingLineWidth = 1.35;
constexpr double completionStrokeWidth = 1.4;
constexpr double completionGlowOpacity = 0.34;
constexpr double completionGlowRadius = 7;
constexpr double staticStrokeWidth = 1.5;

// Gradients run from the leading to the trailing edge of the outline.
QLinearGradient leadingToTrailing(const QPainterPath& shape) {
    const QRectF bounds = shape.boundingRect();
    // Both ends share one y, so the colour changes with x alone, whatever the outline's height.
    return QLinearGradient(bounds.left(), 0, bounds.right(), 0);
}

void strokeShape(QPainter& painter, const QPainterPath& shape, const QBrush& brush, double width) {
    // The pen is centred on the path: a width of 1.2 puts 0.6 on each side of the outline.
    QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(shape, pen);
}

QImage deviceImage(QSizeF size, qreal ratio) {
    // Rounded up so that a partial last pixel is kept: 100.5 logical pixels at ratio 1.5 are
    // 150.75, which makes 151.
    QImage image(QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    return image;
}

// Draws a device-resolution image over the frame.
void drawDeviceImage(QPainter& painter, const QImage& image, QSizeF size) {
    // The image has no pixel ratio of its own; the logical target rectangle scales it down. At
    // ratio 2, 200 image pixels fill 100 logical ones.
    painter.drawImage(QRectF(QPointF(0, 0), size), image);
}

} // namespace

QConicalGradient DantrelStateBeamPainter::travelingBeamGradient(QPointF centre,
                                                                double rotationDegrees,
                                                                const QColor& primary,
                                                                const QColor& secondary) {
    // The brightest stop, 0.9, lands at 0.1 of a turn, 36° counter-clockwise from the gradient's
    // start. With a rotation of 0 it sits 36° above the rightward direction; with 90 it sits 54°
    // below it.
    QConicalGradient gradient(centre, -rotationDegrees);
    const QColor clear = VLColor::withOpacity(secondary, 0);
    // Clockwise locations l become 1 - l counter-clockwise.
    gradient.setColorAt(1.0 - 0.0, clear);
    // Everything from 0 to 0.7 is clear, so the light covers the last 0.3 of the turn, 108°.
    gradient.setColorAt(1.0 - 0.7, clear);
    gradient.setColorAt(1.0 - 0.82, VLColor::withOpacity(secondary, 0.35));
    gradient.setColorAt(1.0 - 0.9, VLColor::withOpacity(primary, 0.95));
    gradient.setColorAt(1.0 - 0.95, VLColor::withOpacity(secondary, 0.55));
    // Both ends of the turn are fully transparent, so no seam shows where they meet.
    gradient.setColorAt(1.0 - 1.0, VLColor::withOpacity(primary, 0));
    return gradient;
}

void DantrelStateBeamPainter::paint(QPainter& painter, const QPainterPath& shape, QSizeF size,
                                    const Frame& frame) {
    // Leaves before the caches are touched, so an idle frame does not discard them. An empty size
    // would also give images without pixels.
    if (frame.cue == RecordingPillBeamCue::none || shape.isEmpty() || size.isEmpty()) {
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Target target{shape, size, ratio};
    // Must come before the cue methods: neither the glow keys nor the light's layer record the
    // geometry they were made for.
    resetCachesFor(target);
    // The cue methods set the opacity and leave it changed; the matching restore gives the caller
    // its painter state back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    switch (frame.cue) {
    case RecordingPillBeamCue::pulseOutside:
        paintPulseOutside(painter, target, frame);
        break;
    case RecordingPillBeamCue::travelingLine:
        paintTravelingLine(painter, target, frame);
        break;
    case RecordingPillBeamCue::completionPulse:
        paintCompletionPulse(painter, target, frame);
        break;
    case RecordingPillBeamCue::staticCue:
        paintStaticCue(painter, target, frame);
        break;
    case RecordingPillBeamCue::none:
        break;
    }
    painter.restore();
}

void DantrelStateBeamPainter::paintPulseOutside(QPainter& painter, const Target& target,
                                                const Frame& frame) {
    QLinearGradient gradient = leadingToTrailing(target.shape);
    gradient.setColorAt(0, frame.primaryColor);
    gradient.setColorAt(0.5, frame.secondaryColor);
    gradient.setColorAt(1, frame.primaryColor);

    // Setting the opacity replaces the previous value rather than multiplying it, so each layer
    // states its own.
    painter.setOpacity(pulseGlowOpacity);
    drawDeviceImage(painter, glow(target, pulseStrokeWidth, pulseGlowRadius, frame.primaryColor),
                    target.size);
    painter.setOpacity(pulseBaseOpacity);
    strokeShape(painter, target.shape, gradient, pulseStrokeWidth);
    // A second stroke over the first supplies the breathing. With opaque colours and breathing at
    // 1, the two together cover 0.42 + 0.18 × 0.58, about 0.52; at 0 only the base stroke shows.
    painter.setOpacity(pulseBreathingOpacity * std::clamp(frame.breathing, 0.0, 1.0));
    strokeShape(painter, target.shape, gradient, pulseStrokeWidth);
}

void DantrelStateBeamPainter::paintTravelingLine(QPainter& painter, const Target& target,
                                                 const Frame& frame) {
    // Taken by reference, so the colour ramp and image held in the layer carry over to the next
    // frame.
    MaskedConicalLayer& layer = travelingBeamLayer(target);
    // The light only shows where the mask does: the gradient is rendered
    // masked there alone, and only those parts are drawn.
    const QImage& image = layer.render(travelingBeamGradient(
        layer.centre(), frame.travelingBeamRotation, frame.primaryColor, frame.secondaryColor));
    // Runs are in device pixels: the source rectangle uses them as they are, the target is divided
    // by the ratio. At ratio 2, a run at x 32 and 48 wide is drawn at 16, 24 wide.
    const qreal ratio = target.ratio;
    for (const QRect& run : layer.runs()) {
        painter.drawImage(
            QRectF(run.x() / ratio, run.y() / ratio, run.width() / ratio, run.height() / ratio),
            image, run);
    }
}

void DantrelStateBeamPainter::paintCompletionPulse(QPainter& painter, const Target& target,
                                                   const Frame& frame) {
    const double opacity = std::clamp(frame.completionPulseOpacity, 0.0, 1.0);
    // An invisible pulse returns here, before a glow would be blurred for it.
    if (opacity <= 0) {
        return;
    }
    QLinearGradient gradient = leadingToTrailing(target.shape);
    gradient.setColorAt(0, frame.primaryColor);
    gradient.setColorAt(1, frame.secondaryColor);
    // The glow fades along with the stroke: at a pulse opacity of 0.82 it is drawn at about 0.28.
    painter.setOpacity(completionGlowOpacity * opacity);
    drawDeviceImage(painter,
                    glow(target, completionStrokeWidth, completionGlowRadius, frame.primaryColor),
                    target.size);
    painter.setOpacity(opacity);
    strokeShape(painter, target.shape, gradient, completionStrokeWidth);
}

void DantrelStateBeamPainter::paintStaticCue(QPainter& painter, const Target& target,
                                             const Frame& frame) {
    QLinearGradient gradient = leadingToTrailing(target.shape);
    // The opacities sit in the colours, not on the painter, because the two ends differ.
    gradient.setColorAt(0, VLColor::withOpacity(frame.primaryColor, 0.5));
    gradient.setColorAt(1, VLColor::withOpacity(frame.secondaryColor, 0.3));
    strokeShape(painter, target.shape, gradient, staticStrokeWidth);
}

const QImage& DantrelStateBeamPainter::glow(const Target& target, double width, double blurRadius,
                                            const QColor& color) {
    // The key leaves out outline, size and ratio, so it is only valid while resetCachesFor clears
    // the map whenever those change.
    const auto key = std::make_tuple(width, blurRadius, color.rgba());
    const auto found = glows_.find(key);
    if (found != glows_.end()) {
        return found->second;
    }
    QImage image = deviceImage(target.size, target.ratio);
    {
        // The inner scope ends the painter before the image is moved into the blur.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(target.ratio, target.ratio);
        strokeShape(painter, target.shape, color, width);
    }
    // A blur radius reads as about two standard deviations.
    image = ImageBlur::gaussian(std::move(image), blurRadius / 2 * target.ratio);
    ++blurredRenderCount_;
    // A std::map does not move its elements, so the returned reference survives later insertions
    // and ends when the map is cleared.
    return glows_.emplace(key, std::move(image)).first->second;
}

MaskedConicalLayer& DantrelStateBeamPainter::travelingBeamLayer(const Target& target) {
    // A null layer means none has been made since the last reset.
    if (travelingLayer_.isNull()) {
        const QImage mask = travelingBeamMask(target);
        // The light turns about the middle of the frame, in device pixels, not about the middle of
        // the outline's bounds.
        travelingLayer_ =
            MaskedConicalLayer(mask, QPointF(mask.width() / 2.0, mask.height() / 2.0));
    }
    return travelingLayer_;
}

QImage DantrelStateBeamPainter::travelingBeamMask(const Target& target) {
    QImage halo = deviceImage(target.size, target.ratio);
    {
        QPainter painter(&halo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(target.ratio, target.ratio);
        // The layer reads only the mask's alpha, so white merely stands for full coverage.
        strokeShape(painter, target.shape, Qt::white, haloStrokeWidth);
    }
    halo = ImageBlur::gaussian(std::move(halo), haloBlurRadius / 2 * target.ratio);
    ++blurredRenderCount_;
    QImage mask = deviceImage(target.size, target.ratio);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(haloOpacity);
    // The halo is already in device pixels and must be drawn before the painter is scaled, or the
    // ratio would apply twice.
    painter.drawImage(0, 0, halo);
    painter.setOpacity(1);
    painter.scale(target.ratio, target.ratio);
    strokeShape(painter, target.shape, Qt::white, travelingLineWidth);
    // Ends painting so that no painter is active on the image when it is returned.
    painter.end();
    return mask;
}

void DantrelStateBeamPainter::resetCachesFor(const Target& target) {
    // The cheap comparisons come first; comparing paths may have to go through their elements.
    if (target.size == cachedSize_ && target.ratio == cachedRatio_ &&
        target.shape == cachedShape_) {
        return;
    }
    cachedShape_ = target.shape;
    cachedSize_ = target.size;
    cachedRatio_ = target.ratio;
    glows_.clear();
    // An empty layer makes travelingBeamLayer build a new one at its next use. The count of
    // blurred renders is not reset.
    travelingLayer_ = MaskedConicalLayer();
}

} // namespace velmora
