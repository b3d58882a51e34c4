// One frame of the recording pill as the screen shows it while it
// transcribes: the 400 × 200 surface, the travelling light with its halo
// round the outline, and the seven waveform bars, drawn into an image at
// device-pixel ratios 1 and 2. The frame must take under 1 ms at ratio 1
// and under 2.5 ms at ratio 2, well inside the 16.7 ms of one frame at 60 Hz:
// the pill animates the whole time the user speaks. The halo and each
// pixel's direction for the light are worked out once, before timing
// starts, as on screen.

#include "Support/BenchmarkRun.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Views/RecordingPill/DantrelStateBeamPainter.h"
#include "Velmora/Views/RecordingPill/WaveformBars.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using velmora::DantrelStateBeamPainter;
using velmora::RecordingPillBeamCue;
using velmora::VLColor;

constexpr QSizeF frameSize(400, 200);

QPainterPath pillOutline() {
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), frameSize).adjusted(1, 1, -1, -1),
                        velmora::VLRadius::pill, velmora::VLRadius::pill);
    return path;
}

void BM_RecordingPillFrame(benchmark::State& state) {
    const qreal ratio = static_cast<qreal>(state.range(0));
    QImage image((frameSize * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    const QPainterPath outline = pillOutline();
    DantrelStateBeamPainter beam;
    DantrelStateBeamPainter::Frame frame{RecordingPillBeamCue::travelingLine,
                                         VLColor::processingBlue(), VLColor::primary()};
    const QRectF waveformArea(24, 88, 44, 24);
    double rotation = 0;
    float level = 0.2F;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(outline, VLColor::surface());
        frame.travelingBeamRotation = rotation;
        beam.paint(painter, outline, frameSize, frame);
        painter.translate(waveformArea.topLeft());
        velmora::WaveformBars::paint(painter, waveformArea.size(), level, 7);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
        rotation = std::fmod(rotation + 2.3, 360.0);
        level = std::fmod(level + 0.07F, 1.0F);
    }
    state.counters["blurred renders"] = beam.blurredRenderCount();
}
BENCHMARK(BM_RecordingPillFrame)
    ->ArgName("devicePixelRatio")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Drawing into images needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
