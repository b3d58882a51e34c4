/*
 * Checks the light around the recording pill, both as a widget driven by time and as a painter
 * that turns one frame description into pixels. The widget tests set a cue, show the beam and
 * advance a manual clock, then read rotation, opacity and pending alarms at chosen moments. The
 * painter tests render into images and measure alpha, count blur renders or compare with a plainer
 * reference drawing. Breathing stands apart from that clock: it follows a reference time that a
 * test can supply and has to move itself. At the end the beam is laid over a simple pill and saved
 * as pictures.
 */
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/ImageBlur.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Views/RecordingPill/DantrelStateBeam.h"
#include "Velmora/Views/RecordingPill/RecordingPillStatePresentation.h"
#include "Velmora/Views/RecordingPill/WaveformView.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cstdlib>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Cue = RecordingPillBeamCue;
using Frame = DantrelStateBeamPainter::Frame;

// The inset of 2 on each side leaves room for the outer half of the stroke and part of the halo:
// 312 × 40 gives a 308 × 36 outline at (2, 2).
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
    // Sized in device pixels, while the painter works in logical units because the ratio is set
    // before it opens: 312 × 40 at ratio 2 is a 624 × 80 image. A new QImage has undefined pixels,
    // so it must be cleared before alpha can be measured.
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter target(&image);
    painter.paint(target, pillOutline(size), size, frame);
    return image;
}

class DantrelStateBeamTests : public ::testing::Test {
protected:
    // The beam comes back hidden, so the test decides when show() starts it. It has no parent; the
    // returned pointer owns it and lets go before the fixture's clock is destroyed.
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
    // These points fit 0.09 × (1 + sin(2πt / 2.3)): 0.09 at the start, 0.18 a quarter period in, 0
    // at three quarters. Near 800,000,000 neighbouring doubles are about 1e-7 apart, hence the
    // wider tolerance there.
    EXPECT_NEAR(DantrelStateBeam::breathingOpacity(0), 0.09, 1e-9);
    EXPECT_NEAR(DantrelStateBeam::breathingOpacity(2.3 / 4), 0.18, 1e-9);
    EXPECT_NEAR(DantrelStateBeam::breathingOpacity(3 * 2.3 / 4), 0.0, 1e-9);
    EXPECT_NEAR(DantrelStateBeam::breathingOpacity(800'000'000.0 + 2.3 / 4),
                DantrelStateBeam::breathingOpacity(std::fmod(800'000'000.0, 2.3) + 2.3 / 4), 1e-6);

    // Not from when the look appeared: two beams shown at different times
    // breathe together.
    double now = 1000.0;
    auto first = makeBeam(Cue::pulseOutside);
    // The manual clock does not feed this source, so now is moved by hand beside it. It is
    // declared before the beams because their callbacks hold a reference to it.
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
    // A turn takes 2600 ms, so 1300 ms is 180° and 650 ms is 90°; after a full turn the angle
    // wraps to 0 instead of reading 360.
    clock.advance(1300ms);
    EXPECT_NEAR(beam->travelingBeamRotation(), 180.0, 1e-6);
    clock.advance(1300ms);
    EXPECT_NEAR(beam->travelingBeamRotation(), 0.0, 1e-6);
    clock.advance(650ms);
    EXPECT_NEAR(beam->travelingBeamRotation(), 90.0, 1e-6);

    // Another cue rests the light at 0; coming back starts again from 0.
    beam->setCue(Cue::pulseOutside);
    EXPECT_EQ(beam->travelingBeamRotation(), 0.0);
    // This second under another cue must not count: the light is at 180° again 1300 ms after its
    // return.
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
    // The pulse rises to 0.82 in 140 ms, holds until 300 ms and fades over 220 ms. The steps below
    // land on those edges: 70 + 70 = 140, then 159 + 1 reaches 300, then 110 + 110 ends the fade
    // at 520.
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
    // The task covers only the rise and the hold. The fade runs on without it, so a missing task
    // does not mean the opacity is 0.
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
    // A cue change skips the fade and drops the opacity from 0.82 to 0. The second that follows
    // shows that nothing left of the cancelled pulse raises it later.
    beam->setCue(Cue::pulseOutside);
    EXPECT_FALSE(beam->hasCompletionPulseTask());
    EXPECT_EQ(beam->completionPulseOpacity(), 0.0);
    clock.advance(1s);
    EXPECT_EQ(beam->completionPulseOpacity(), 0.0);

    // A new pulse always starts from 0.
    beam->setCue(Cue::completionPulse);
    clock.advance(0ms);
    clock.advance(100ms);
    // Cut off 100 ms into its rise, the pulse starts over: it needs its own first turn and the
    // full 140 ms to reach 0.82.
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
    // Hiding differs from a cue change: the opacity stays where it was, although the rotation of
    // the travelling light goes back to 0.
    beam->hide();
    EXPECT_FALSE(beam->hasCompletionPulseTask());
    EXPECT_DOUBLE_EQ(beam->completionPulseOpacity(), 0.82);
}

TEST_F(DantrelStateBeamTests, ReducedMotionStillsEveryCueButNone) {
    for (const Cue cue :
         {Cue::pulseOutside, Cue::travelingLine, Cue::completionPulse, Cue::staticCue}) {
        auto beam = makeBeam(cue, true);
        beam->show();
        // The moving cues all become the static one, which needs no task, rotation or alarm. None
        // has to stay none, or a pill without a cue would light up.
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
    // An ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible);
}

TEST_F(DantrelStateBeamTests, BlurredLayersAreRenderedOncePerSize) {
    DantrelStateBeamPainter painter;
    DantrelStateBeamPainter::Frame frame{Cue::travelingLine, VLColor::processingBlue(),
                                         VLColor::primary()};
    // The blurred layer is kept between frames, so 24 angles cost one render. The count runs on
    // through the test: a new cue, a new size and a new pixel ratio add one each, while a change
    // of breathing adds none.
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
    // The light is placed by its angle around the centre. On a pill this wide the short ends span
    // only about 13° each, so the steps of 10° check the head both there and along the long edges.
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
    // On a transparent image the summed alpha is the amount of light in the area. QRect's bottom()
    // and right() are the last pixels inside it, so the loops include them: a width of 100 from
    // 100 ends at 199.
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

void strokeOutline(QPainter& painter, const QPainterPath& shape, double width) {
    // The colour does not matter, since the strokes end up in a mask of which only the alpha is
    // used. The width follows the painter's scale: 4 becomes 8 device pixels at ratio 2.
    QPen pen(Qt::white, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(shape, pen);
}

// The travelling light drawn the straightforward way, as a reference: the
// halo and the line stroked into a mask, Qt's conical gradient filled over
// the whole layer pixel by pixel and cut out by the mask.
void paintReferenceLight(QPainter& painter, const QPainterPath& shape, QSizeF size, qreal ratio,
                         const Frame& frame) {
    const QSize device(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
    QImage halo(device, QImage::Format_ARGB32_Premultiplied);
    halo.fill(Qt::transparent);
    {
        // The block closes this painter before the image is moved into the blur.
        QPainter stroke(&halo);
        stroke.setRenderHint(QPainter::Antialiasing);
        stroke.scale(ratio, ratio);
        strokeOutline(stroke, shape, 4);
    }
    // The halo is in device pixels, so the blur has to be scaled by hand: 1.5 at ratio 1, 3 at
    // ratio 2.
    halo = ImageBlur::gaussian(std::move(halo), 3.0 / 2 * ratio);
    QImage mask(device, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter stack(&mask);
        stack.setRenderHint(QPainter::Antialiasing);
        // The halo is drawn before scale() because it is already in device pixels; after it, ratio
        // 2 would enlarge it twice over. The line comes after scale() because the outline is in
        // logical units.
        stack.setOpacity(0.32);
        stack.drawImage(0, 0, halo);
        stack.setOpacity(1);
        stack.scale(ratio, ratio);
        strokeOutline(stack, shape, 1.35);
    }
    QImage layer(device, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter fill(&layer);
        // Source mode replaces the layer's undefined pixels with the gradient, then DestinationIn
        // multiplies them by the mask's alpha, so colour stays only along the outline. This
        // painter is not scaled, so the gradient's centre is given in device pixels.
        fill.setCompositionMode(QPainter::CompositionMode_Source);
        fill.fillRect(layer.rect(),
                      DantrelStateBeamPainter::travelingBeamGradient(
                          QPointF(device.width() / 2.0, device.height() / 2.0),
                          frame.travelingBeamRotation, frame.primaryColor, frame.secondaryColor));
        fill.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        fill.drawImage(0, 0, mask);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), size), layer);
    painter.restore();
}

// The pill's surface on the dark backdrop, with the light drawn over it.
template <typename PaintLight>
QImage pillFrame(QSizeF size, qreal ratio, PaintLight&& paintLight) {
    // The bare, drawn and reference frames all start from this same surface, so a difference
    // between them comes from the light alone.
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(VLColor::backgroundDark());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(pillOutline(size), VLColor::surface());
    paintLight(painter, pillOutline(size));
    return image;
}

struct LightDifference {
    int largest = 0;              // per channel
    double shareAboveOne = 0;     // of the pixels, differing by more than 1 in a channel
    int brightestOverSurface = 0; // how far the reference rises above the bare pill
};

LightDifference compareWithReference(const QImage& drawn, const QImage& reference,
                                     const QImage& bare) {
    // A pixel counts by its worst channel: (10, 20, 30) against (12, 20, 30) gives 2, which also
    // adds to the share above one. The rise over the bare pill is signed and starts at 0, so
    // places where the reference is darker are ignored. The three images must have equal sizes, as
    // the loops follow the reference.
    LightDifference difference;
    long above = 0;
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb a = drawn.pixel(x, y);
            const QRgb b = reference.pixel(x, y);
            const int channel =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            difference.largest = std::max(difference.largest, channel);
            above += channel > 1 ? 1 : 0;
            const QRgb c = bare.pixel(x, y);
            difference.brightestOverSurface =
                std::max({difference.brightestOverSurface, qRed(b) - qRed(c), qGreen(b) - qGreen(c),
                          qBlue(b) - qBlue(c)});
        }
    }
    difference.shareAboveOne = double(above) / (reference.width() * reference.height());
    return difference;
}

// The light as the painter draws it from frame to frame must look as the
// conical gradient filled pixel by pixel does: at both pixel ratios, in the
// colours of each phase that shows it, at every part of the turn, with the
// same painter throughout so that nothing it keeps from an earlier frame,
// colour or size leaks into a later one.
TEST_F(DantrelStateBeamTests, TheTravellingLightMatchesAConicalGradientFill) {
    // A share of 0.001 allows 12 of the 12,480 pixels at 312 × 40 and ratio 1, and 320 of the
    // 320,000 at 400 × 200 and ratio 2.
    constexpr int largestDifference = 2;
    constexpr double largestShareAboveOne = 0.001;
    const RecordingPillPhase phases[] = {RecordingPillPhase::preparing,
                                         RecordingPillPhase::transcribing,
                                         RecordingPillPhase::polishing};
    const double rotations[] = {0, 47.5, 133.3, 226.8, 301.1, 359.9};
    const QSizeF sizes[] = {QSizeF(312, 40), QSizeF(400, 200)};
    DantrelStateBeamPainter painter;
    for (const qreal ratio : {1.0, 2.0}) {
        for (const QSizeF size : sizes) {
            // The bare pill depends only on size and ratio, so one image serves the 18 frames
            // below.
            const QImage bare = pillFrame(size, ratio, [](QPainter&, const QPainterPath&) {});
            for (const double rotation : rotations) {
                for (const RecordingPillPhase phase : phases) {
                    const Frame frame{RecordingPillBeamCue::travelingLine,
                                      RecordingPillStatePresentation::beamPrimaryColor(phase),
                                      RecordingPillStatePresentation::beamSecondaryColor(phase),
                                      rotation};
                    const QImage drawn =
                        pillFrame(size, ratio, [&](QPainter& target, const QPainterPath& shape) {
                            painter.paint(target, shape, size, frame);
                        });
                    const QImage reference =
                        pillFrame(size, ratio, [&](QPainter& target, const QPainterPath& shape) {
                            paintReferenceLight(target, shape, size, ratio, frame);
                        });
                    const LightDifference difference = compareWithReference(drawn, reference, bare);
                    const auto where = testing::Message()
                                       << "ratio " << ratio << ", " << size.width() << " x "
                                       << size.height() << ", rotation " << rotation << ", phase "
                                       << static_cast<int>(phase);
                    // Without this check, two frames that both lack the light would match and
                    // pass.
                    EXPECT_GT(difference.brightestOverSurface, 100) << where;
                    EXPECT_LE(difference.largest, largestDifference) << where;
                    EXPECT_LE(difference.shareAboveOne, largestShareAboveOne) << where;
                    if (phase == RecordingPillPhase::transcribing && rotation == 47.5) {
                        const QString name = QStringLiteral("pill-light-%1x%2-dpr%3-")
                                                 .arg(size.width())
                                                 .arg(size.height())
                                                 .arg(ratio);
                        EXPECT_TRUE(dantrel::test::saveScreenshot(drawn, name + "drawn"));
                        EXPECT_TRUE(dantrel::test::saveScreenshot(reference, name + "reference"));
                    }
                }
            }
        }
    }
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
        // A fixed time, a quarter into the 2.3 s period, holds breathing at its strongest, so the
        // picture does not depend on when the test runs.
        beam.setReferenceTimeSource([] { return 2.3 / 4; });
        beam.setCue(cue);
    }

    static QPainterPath outline() {
        QPainterPath path;
        // The half-unit inset lets a border of width 1 cover exactly the outermost row, from 0 to
        // 1, instead of straddling two.
        path.addRoundedRect(QRectF(0.5, 0.5, 311, 39), VLRadius::pill, VLRadius::pill);
        return path;
    }

    // Both a member and a child of this widget. Members are destroyed before the QWidget base, so
    // the beam has left its parent before the base deletes the remaining children.
    DantrelStateBeam beam;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves to the beam's position, so that one outline fits both. Qt paints children after
        // their parent, which puts the light on top of this surface.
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
        // Created before show() so that it appears with its parent, and declared after the
        // backdrop so that it is destroyed first. The top edge centres it on the pill: 12 + (40 -
        // 24) / 2 = 20.
        WaveformView waveform({0.8F}, 7, &backdrop, clock);
        waveform.setGeometry(24, 20, 44, 24);
        backdrop.show();
        // The zero step gives the completion pulse its first turn, so its 140 ms end at full
        // opacity. The clock runs on from shot to shot, but each shot has a new beam that counts
        // from its own start.
        clock.advance(0ms);
        clock.advance(shot.at);
        EXPECT_TRUE(dantrel::test::saveScreenshot(backdrop, QString::fromLatin1(shot.name)));
    }
}

} // namespace
} // namespace velmora
