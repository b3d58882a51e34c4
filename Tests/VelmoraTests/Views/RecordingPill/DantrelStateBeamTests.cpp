#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Views/RecordingPill/DantrelStateBeam.h"
#include "Velmora/Views/RecordingPill/RecordingPillStatePresentation.h"
#include "Velmora/Views/RecordingPill/WaveformView.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Cue = RecordingPillBeamCue;

QPainterPath pillOutline(QSizeF size) {
    QPainterPath path;
    const QRectF bounds = QRectF(QPointF(0, 0), size).adjusted(2, 2, -2, -2);
    path.addRoundedRect(bounds, VLRadius::pill, VLRadius::pill);
    return path;
}

// The largest alpha drawn.
int strongestAlpha(const QImage& image) {
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
        }
    }
    return strongest;
}

QImage render(DantrelStateBeamPainter& painter, QSizeF size,
              const DantrelStateBeamPainter::Frame& frame, qreal ratio = 1.0) {
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter target(&image);
    painter.paint(target, pillOutline(size), size, frame);
    return image;
}

class DantrelStateBeamTests : public ::testing::Test {
protected:
    std::unique_ptr<DantrelStateBeam> makeBeam(Cue cue, bool reduceMotion = false) {
        auto beam = std::make_unique<DantrelStateBeam>(nullptr, clock, reduceMotion);
        beam->resize(312, 40);
        beam->setShape(pillOutline(QSizeF(312, 40)));
        beam->setColors(VLColor::primary(), VLColor::accent());
        beam->setCue(cue);
        return beam;
    }

    dantrel::test::ManualClock clock;
};

TEST_F(DantrelStateBeamTests, BreathingFollowsAbsoluteTime) {
    EXPECT_NEAR(DantrelStateBeam::breathingOpacity(0), 0.09, 1e-9);
    EXPECT_NEAR(DantrelStateBeam::breathingOpacity(2.3 / 4), 0.18, 1e-9);
    EXPECT_NEAR(DantrelStateBeam::breathingOpacity(3 * 2.3 / 4), 0.0, 1e-9);
    EXPECT_NEAR(DantrelStateBeam::breathingOpacity(800'000'000.0 + 2.3 / 4),
                DantrelStateBeam::breathingOpacity(std::fmod(800'000'000.0, 2.3) + 2.3 / 4), 1e-6);

    // Not from when the look appeared: two beams shown at different times
    // breathe together.
    double now = 1000.0;
    auto first = makeBeam(Cue::pulseOutside);
    first->setReferenceTimeSource([&] { return now; });
    first->show();
    clock.advance(700ms);
    now += 0.7;
    auto second = makeBeam(Cue::pulseOutside);
    second->setReferenceTimeSource([&] { return now; });
    second->show();
    EXPECT_EQ(first->currentFrame().breathing, second->currentFrame().breathing);
    EXPECT_EQ(first->currentFrame().breathing, DantrelStateBeam::breathing(1000.7));
}

TEST_F(DantrelStateBeamTests, TheTravellingLightTurnsOnceEveryTwoPointSixSeconds) {
    auto beam = makeBeam(Cue::travelingLine);
    beam->show();
    EXPECT_EQ(beam->travelingBeamRotation(), 0.0);
    clock.advance(1300ms);
    EXPECT_NEAR(beam->travelingBeamRotation(), 180.0, 1e-6);
    clock.advance(1300ms);
    EXPECT_NEAR(beam->travelingBeamRotation(), 0.0, 1e-6);
    clock.advance(650ms);
    EXPECT_NEAR(beam->travelingBeamRotation(), 90.0, 1e-6);

    // Another cue rests the light at 0; coming back starts again from 0.
    beam->setCue(Cue::pulseOutside);
    EXPECT_EQ(beam->travelingBeamRotation(), 0.0);
    clock.advance(1s);
    beam->setCue(Cue::travelingLine);
    EXPECT_EQ(beam->travelingBeamRotation(), 0.0);
    clock.advance(1300ms);
    EXPECT_NEAR(beam->travelingBeamRotation(), 180.0, 1e-6);

    beam->hide();
    EXPECT_EQ(beam->travelingBeamRotation(), 0.0);
}

TEST_F(DantrelStateBeamTests, TheCompletionPulseRisesHoldsAndFades) {
    auto beam = makeBeam(Cue::none);
    beam->show();
    beam->setCue(Cue::completionPulse);
    EXPECT_TRUE(beam->hasCompletionPulseTask());
    EXPECT_EQ(beam->completionPulseOpacity(), 0.0);
    clock.advance(0ms); // the task's first turn
    clock.advance(70ms);
    EXPECT_GT(beam->completionPulseOpacity(), 0.41); // ease-out: past half at half time
    EXPECT_LT(beam->completionPulseOpacity(), 0.82);
    clock.advance(70ms);
    EXPECT_DOUBLE_EQ(beam->completionPulseOpacity(), 0.82);
    clock.advance(159ms);
    EXPECT_DOUBLE_EQ(beam->completionPulseOpacity(), 0.82);
    EXPECT_TRUE(beam->hasCompletionPulseTask());
    clock.advance(1ms); // 0.30 s: the fade starts and the task is over
    EXPECT_FALSE(beam->hasCompletionPulseTask());
    clock.advance(110ms);
    EXPECT_GT(beam->completionPulseOpacity(), 0.0);
    EXPECT_LT(beam->completionPulseOpacity(), 0.41);
    clock.advance(110ms);
    EXPECT_EQ(beam->completionPulseOpacity(), 0.0);
    clock.advance(20ms); // the frame that notices the end
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
}

TEST_F(DantrelStateBeamTests, ChangingCueMidPulseCancelsItAndClearsTheOpacityAtOnce) {
    auto beam = makeBeam(Cue::completionPulse);
    beam->show();
    clock.advance(0ms);
    clock.advance(140ms);
    ASSERT_DOUBLE_EQ(beam->completionPulseOpacity(), 0.82);
    beam->setCue(Cue::pulseOutside);
    EXPECT_FALSE(beam->hasCompletionPulseTask());
    EXPECT_EQ(beam->completionPulseOpacity(), 0.0);
    clock.advance(1s);
    EXPECT_EQ(beam->completionPulseOpacity(), 0.0);

    // A new pulse always starts from 0.
    beam->setCue(Cue::completionPulse);
    clock.advance(0ms);
    clock.advance(100ms);
    beam->setCue(Cue::none);
    beam->setCue(Cue::completionPulse);
    EXPECT_EQ(beam->completionPulseOpacity(), 0.0);
    clock.advance(0ms);
    clock.advance(140ms);
    EXPECT_DOUBLE_EQ(beam->completionPulseOpacity(), 0.82);
}

TEST_F(DantrelStateBeamTests, HidingMidPulseCancelsTheTaskAndLeavesTheOpacity) {
    auto beam = makeBeam(Cue::completionPulse);
    beam->show();
    clock.advance(0ms);
    clock.advance(140ms);
    beam->hide();
    EXPECT_FALSE(beam->hasCompletionPulseTask());
    EXPECT_DOUBLE_EQ(beam->completionPulseOpacity(), 0.82);
}

TEST_F(DantrelStateBeamTests, ReducedMotionStillsEveryCueButNone) {
    for (const Cue cue :
         {Cue::pulseOutside, Cue::travelingLine, Cue::completionPulse, Cue::staticCue}) {
        auto beam = makeBeam(cue, true);
        beam->show();
        EXPECT_EQ(beam->effectiveCue(), Cue::staticCue);
        EXPECT_FALSE(beam->hasCompletionPulseTask());
        clock.advance(1s);
        EXPECT_EQ(beam->travelingBeamRotation(), 0.0);
        EXPECT_EQ(clock.pendingAlarmCount(), 0U);
    }
    auto beam = makeBeam(Cue::none, true);
    EXPECT_EQ(beam->effectiveCue(), Cue::none);
}

TEST_F(DantrelStateBeamTests, NoCueDrawsNothingAndClicksPassThrough) {
    auto beam = makeBeam(Cue::none);
    beam->show();
    EXPECT_FALSE(beam->hasCompletionPulseTask());
    EXPECT_EQ(beam->travelingBeamRotation(), 0.0);
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
    EXPECT_EQ(strongestAlpha(beam->grab().toImage()), 0);
    EXPECT_TRUE(beam->testAttribute(Qt::WA_TransparentForMouseEvents));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(beam.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible);
}

TEST_F(DantrelStateBeamTests, BlurredLayersAreRenderedOncePerSize) {
    DantrelStateBeamPainter painter;
    DantrelStateBeamPainter::Frame frame{Cue::travelingLine, VLColor::processingBlue(),
                                         VLColor::primary()};
    for (double rotation = 0; rotation < 360; rotation += 15) {
        frame.travelingBeamRotation = rotation;
        render(painter, QSizeF(400, 200), frame);
    }
    EXPECT_EQ(painter.blurredRenderCount(), 1);
    frame.cue = Cue::pulseOutside;
    for (double breathing = 0; breathing <= 1; breathing += 0.1) {
        frame.breathing = breathing;
        render(painter, QSizeF(400, 200), frame);
    }
    EXPECT_EQ(painter.blurredRenderCount(), 2);
    render(painter, QSizeF(312, 40), frame);
    EXPECT_EQ(painter.blurredRenderCount(), 3);
    render(painter, QSizeF(312, 40), frame, 2.0);
    EXPECT_EQ(painter.blurredRenderCount(), 4);
}

TEST_F(DantrelStateBeamTests, AWidePillShowsTheLightAtEveryAngle) {
    DantrelStateBeamPainter painter;
    DantrelStateBeamPainter::Frame frame{Cue::travelingLine, VLColor::primary(), VLColor::accent()};
    for (double rotation = 0; rotation < 360; rotation += 10) {
        frame.travelingBeamRotation = rotation;
        EXPECT_GT(strongestAlpha(render(painter, QSizeF(360, 44), frame)), 150) << rotation;
    }
}

TEST_F(DantrelStateBeamTests, TheLightTurnsClockwise) {
    // At rotation 0 the bright head sits 0.9 of a clockwise turn from three
    // o'clock, in the upper right; a quarter turn clockwise later it is in
    // the lower right. Measured by which quarter of the frame is brighter.
    DantrelStateBeamPainter painter;
    DantrelStateBeamPainter::Frame frame{Cue::travelingLine, VLColor::primary(), VLColor::accent()};
    const auto brightness = [&](double rotation, QRect area) {
        frame.travelingBeamRotation = rotation;
        const QImage image = render(painter, QSizeF(200, 200), frame);
        long total = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                total += qAlpha(image.pixel(x, y));
            }
        }
        return total;
    };
    const QRect upperRight(100, 0, 100, 100);
    const QRect lowerRight(100, 100, 100, 100);
    // Head at -36° (clockwise angles grow downwards on screen): upper right.
    EXPECT_GT(brightness(0, upperRight), brightness(0, lowerRight));
    // Turned 90° clockwise the head is at 54°: lower right.
    EXPECT_GT(brightness(90, lowerRight), brightness(90, upperRight));
}

// A stand-in for the pill: its surface with the beam laid over it.
class PillBackdrop : public QWidget {
public:
    PillBackdrop(dantrel::test::ManualClock& clock, Cue cue, RecordingPillPhase phase)
        : beam(this, clock, false) {
        resize(312 + 24, 40 + 24);
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, VLColor::backgroundDark());
        setPalette(palette);
        beam.setGeometry(12, 12, 312, 40);
        beam.setShape(outline());
        beam.setColors(RecordingPillStatePresentation::beamPrimaryColor(phase),
                       RecordingPillStatePresentation::beamSecondaryColor(phase));
        beam.setReferenceTimeSource([] { return 2.3 / 4; });
        beam.setCue(cue);
    }

    static QPainterPath outline() {
        QPainterPath path;
        path.addRoundedRect(QRectF(0.5, 0.5, 311, 39), VLRadius::pill, VLRadius::pill);
        return path;
    }

    DantrelStateBeam beam;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(12, 12);
        painter.fillPath(outline(), VLColor::surface());
        if (beam.effectiveCue() == Cue::none) {
            painter.strokePath(outline(), QPen(VLColor::pillBorder(), 1));
        }
    }
};

TEST_F(DantrelStateBeamTests, ScreenshotsOfEveryCue) {
    struct Shot {
        const char* name;
        Cue cue;
        RecordingPillPhase phase;
        std::chrono::milliseconds at;
    };
    const Shot shots[] = {
        {"pill-beam-listening-pulse", Cue::pulseOutside, RecordingPillPhase::listening, 0ms},
        {"pill-beam-transcribing-travelling", Cue::travelingLine, RecordingPillPhase::transcribing,
         400ms},
        {"pill-beam-preparing-travelling", Cue::travelingLine, RecordingPillPhase::preparing,
         1600ms},
        {"pill-beam-completion-pulse", Cue::completionPulse, RecordingPillPhase::ready, 140ms},
        {"pill-beam-static", Cue::staticCue, RecordingPillPhase::listening, 0ms},
        {"pill-beam-none-paused", Cue::none, RecordingPillPhase::paused, 0ms},
    };
    for (const Shot& shot : shots) {
        PillBackdrop backdrop(clock, shot.cue, shot.phase);
        WaveformView waveform({0.8F}, 7, &backdrop, clock);
        waveform.setGeometry(24, 20, 44, 24);
        backdrop.show();
        clock.advance(0ms);
        clock.advance(shot.at);
        EXPECT_TRUE(dantrel::test::saveScreenshot(backdrop, QString::fromLatin1(shot.name)));
    }
}

} // namespace
} // namespace velmora
