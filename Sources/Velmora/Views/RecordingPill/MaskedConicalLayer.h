#pragma once

#include <QConicalGradient>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRgb>

#include <vector>

namespace velmora {

// A conical gradient shown through a fixed mask, at device resolution: what
// QPainter draws by filling the gradient in Source mode and laying the mask
// over it in DestinationIn mode, but only over the runs of tiles where the
// mask shows anything. Each of those pixels' direction from the centre is
// worked out once, when the layer is made; rendering a turned gradient then
// looks colours up in the gradient's colour ramp, with no trigonometry.
class MaskedConicalLayer {
public:
    MaskedConicalLayer() = default;
    // The layer of `mask` (only its alpha counts), for gradients centred on
    // `centre` (device pixels).
    MaskedConicalLayer(const QImage& mask, QPointF centre);

    bool isNull() const { return image_.isNull(); }
    QPointF centre() const { return centre_; }

    // The runs of tiles (device pixels) where the mask shows anything: the
    // only parts of the layer that are ever rendered.
    const QList<QRect>& runs() const { return runs_; }

    // Renders `gradient` (centred on the layer's centre) masked, over every
    // pixel of the runs; outside them the layer holds nothing meaningful.
    const QImage& render(const QConicalGradient& gradient);

private:
    // The ramp holds as many colours as Qt's own gradient tables.
    static constexpr int rampSize = 1024;

    static QList<QRect> coveredRuns(const QImage& mask);
    void useStops(const QConicalGradient& gradient);

    QImage image_;
    QPointF centre_;
    QList<QRect> runs_;
    // Per pixel of the runs, in run and scanline order: its position on the
    // unturned gradient, counted in ramp steps (units of 1/65536 of a step),
    // and the mask's alpha there.
    std::vector<qint32> positions_;
    std::vector<quint8> alphas_;
    QGradientStops rampStops_;
    QGradient::InterpolationMode rampInterpolation_ = QGradient::ColorInterpolation;
    std::vector<QRgb> ramp_;
};

} // namespace velmora
