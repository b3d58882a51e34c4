#include "MaskedConicalLayer.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace velmora {

namespace {

constexpr int tile = 16;
// Ramp steps are counted in 1/65536 of a step.
constexpr int stepShift = 16;
constexpr double fractionsPerStep = 1 << stepShift;

// A premultiplied pixel scaled by alpha / 255 per channel, rounded the way
// Qt's raster engine rounds when it masks.
QRgb scaled(QRgb pixel, quint32 alpha) {
    quint32 redBlue = (pixel & 0x00ff00ffU) * alpha;
    redBlue = ((redBlue + ((redBlue >> 8) & 0x00ff00ffU) + 0x00800080U) >> 8) & 0x00ff00ffU;
    quint32 alphaGreen = ((pixel >> 8) & 0x00ff00ffU) * alpha;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00ff00ffU) + 0x00800080U) & 0xff00ff00U;
    return redBlue | alphaGreen;
}

} // namespace

MaskedConicalLayer::MaskedConicalLayer(const QImage& mask, QPointF centre)
    : image_(mask.size(), QImage::Format_ARGB32_Premultiplied), centre_(centre) {
    const QImage alphas = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    runs_ = coveredRuns(alphas);
    image_.fill(Qt::transparent);
    for (const QRect& run : runs_) {
        for (int y = run.top(); y <= run.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(alphas.constScanLine(y));
            // Qt's gradients are sampled at pixel centres; a conical
            // gradient's position grows counter-clockwise on screen.
            const double dy = y + 0.5 - centre.y();
            for (int x = run.left(); x <= run.right(); ++x) {
                const double dx = x + 0.5 - centre.x();
                const double turns = -std::atan2(dy, dx) / (2 * std::numbers::pi);
                positions_.push_back(
                    static_cast<qint32>(std::lround(turns * (rampSize - 1) * fractionsPerStep)));
                alphas_.push_back(static_cast<quint8>(qAlpha(line[x])));
            }
        }
    }
}

const QImage& MaskedConicalLayer::render(const QConicalGradient& gradient) {
    Q_ASSERT(gradient.center() == centre_);
    useStops(gradient);
    // Qt looks a position p up at step p × (size - 1), rounded, and wraps the
    // step every `size`: one turn spans a step less than the ramp, so each
    // further turn of p lands a step lower. Following that keeps the light
    // identical to Qt's own fill of the gradient.
    const auto start = static_cast<qint64>(
        std::llround(((1 - gradient.angle() / 360) * (rampSize - 1) + 0.5) * fractionsPerStep));
    const QRgb* ramp = ramp_.data();
    std::size_t pixel = 0;
    for (const QRect& run : runs_) {
        for (int y = run.top(); y <= run.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            for (int x = run.left(); x <= run.right(); ++x, ++pixel) {
                const qint64 step = start + positions_[pixel];
                // Rounded towards zero, as Qt converts the step to an integer.
                const qint64 whole = step >= 0 ? step >> stepShift : -(-step >> stepShift);
                const QRgb colour = ramp[whole & (rampSize - 1)];
                line[x] = scaled(colour, alphas_[pixel]);
            }
        }
    }
    return image_;
}

void MaskedConicalLayer::useStops(const QConicalGradient& gradient) {
    if (!ramp_.empty() && gradient.stops() == rampStops_ &&
        gradient.interpolationMode() == rampInterpolation_) {
        return;
    }
    rampStops_ = gradient.stops();
    rampInterpolation_ = gradient.interpolationMode();
    // Qt draws the ramp: pixel k's centre lies at position k / (size - 1).
    QImage strip(rampSize, 1, QImage::Format_ARGB32_Premultiplied);
    QLinearGradient line(0.5, 0, rampSize - 0.5, 0);
    line.setStops(rampStops_);
    line.setInterpolationMode(rampInterpolation_);
    {
        QPainter painter(&strip);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(strip.rect(), line);
    }
    const auto* colours = reinterpret_cast<const QRgb*>(strip.constScanLine(0));
    ramp_.assign(colours, colours + rampSize);
}

QList<QRect> MaskedConicalLayer::coveredRuns(const QImage& mask) {
    const auto covered = [&mask](QRect area) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                if (qAlpha(line[x]) != 0) {
                    return true;
                }
            }
        }
        return false;
    };
    QList<QRect> runs;
    for (int top = 0; top < mask.height(); top += tile) {
        const int bottom = std::min(top + tile, mask.height()) - 1;
        int runStart = -1; // no run open
        for (int left = 0; left < mask.width(); left += tile) {
            const int right = std::min(left + tile, mask.width()) - 1;
            const bool showing = covered(QRect(QPoint(left, top), QPoint(right, bottom)));
            if (showing && runStart < 0) {
                runStart = left;
            } else if (!showing && runStart >= 0) {
                runs.append(QRect(QPoint(runStart, top), QPoint(left - 1, bottom)));
                runStart = -1;
            }
        }
        if (runStart >= 0) {
            runs.append(QRect(QPoint(runStart, top), QPoint(mask.width() - 1, bottom)));
        }
    }
    return runs;
}

} // namespace velmora
