/*
 * Pins down the sonar mark at three levels: the state value with its tint, bars and label, the
 * motion model that turns a state into bar levels and a peak, and the widget that runs this model
 * from a clock. The motion tests call tick() directly, so their numbers depend on tick counts and
 * not on time. The widget tests use a manual clock moved by advance(), so ticks and curves are
 * read at chosen moments. A mark has to be shown before clock time moves its bars.
 */
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Views/Onboarding/SonarMark/SonarMark.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QColor>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using Levels = SonarMarkMotion::Levels;

// The default tolerance suits levels that should not have moved; tests of eased levels pass 1e-6.
void expectLevels(const Levels& actual, const Levels& expected, double tolerance = 1e-9) {
    for (int bar = 0; bar < SonarMarkMotion::barCount; ++bar) {
        EXPECT_NEAR(actual[bar], expected[bar], tolerance) << "bar " << bar;
    }
}

TEST(SonarMarkStateTest, EachStateHasItsTintBarsAndLabel) {
    struct Case {
        SonarMarkState state;
        double intensity;
        bool bars;
        QString label;
    };
    // Listening intensity is 0.35 + 0.65 × level, with the level held to 0..1: 0.5 gives 0.675,
    // while -0.4 and 1.7 end at the limits 0.35 and 1.0.
    const Case cases[] = {
        {SonarMarkState::dormant(), 0.2, false, "Ready to begin setup"},
        {SonarMarkState::waking(), 0.25, false, "Getting ready"},
        {SonarMarkState::listening(0), 0.35, true, "Listening"},
        {SonarMarkState::listening(-0.4), 0.35, true, "Listening"},
        {SonarMarkState::listening(0.5), 0.675, true, "Listening"},
        {SonarMarkState::listening(1.7), 1.0, true, "Listening"},
        {SonarMarkState::thinking(), 0.5, true, "Preparing your setup"},
        {SonarMarkState::awake(), 1.0, true, "Setup ready"},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.label.toStdString());
        EXPECT_DOUBLE_EQ(example.state.tintIntensity(), example.intensity);
        EXPECT_EQ(example.state.showsBars(), example.bars);
        EXPECT_EQ(example.state.accessibilityLabel(), example.label);
    }
    EXPECT_EQ(SonarMarkState::tint(0).toRgb(), QColor(61, 184, 160));
    EXPECT_EQ(SonarMarkState::tint(1).toRgb(), QColor(142, 228, 200));
    // Equality takes in the level and not just the case.
    EXPECT_EQ(SonarMarkState::listening(0.3), SonarMarkState::listening(0.3));
    EXPECT_NE(SonarMarkState::listening(0.3), SonarMarkState::listening(0.8));
}

TEST(SonarMarkMotionTest, BarsEaseTowardTheTargetsOfTheirState) {
    struct Case {
        const char* name;
        SonarMarkState state;
        bool reduceMotion;
        int ticks;
        Levels levels;
        double peak;
    };
    // Each tick moves a bar by a fixed share of its distance to the target. Under full input the
    // outer bar (weight 0.5, rate 0.26) goes from 0.12 to 0.12 + 0.38 × 0.26 = 0.2188, and the
    // middle one (weight 1, rate 0.48) to 0.12 + 0.88 × 0.48 = 0.5424. The peak covers half its
    // distance to 1: 0.5, then 0.75. After 400 ticks the bars are within tolerance of their
    // targets.
    const Case cases[] = {
        {"dormant holds still",
         SonarMarkState::dormant(),
         false,
         30,
         {0.12, 0.12, 0.12, 0.12, 0.12},
         0},
        // Rising at each bar's rise rate toward level × weight.
        {"loud input, one tick",
         SonarMarkState::listening(1),
         false,
         1,
         {0.2188, 0.3708, 0.5424, 0.3708, 0.2188},
         0.5},
        {"loud input, two ticks",
         SonarMarkState::listening(1),
         false,
         2,
         {0.2188 + (0.5 - 0.2188) * 0.26, 0.3708 + (0.78 - 0.3708) * 0.38,
          0.5424 + (1 - 0.5424) * 0.48, 0.3708 + (0.78 - 0.3708) * 0.38,
          0.2188 + (0.5 - 0.2188) * 0.26},
         0.75},
        // Falling at each bar's fall rate, no peak at or under 0.55.
        {"silence, one tick",
         SonarMarkState::listening(0),
         false,
         1,
         {0.12 * 0.91, 0.12 * 0.88, 0.12 * 0.85, 0.12 * 0.88, 0.12 * 0.91},
         0},
        {"a level above one counts as one",
         SonarMarkState::listening(3),
         false,
         1,
         {0.2188, 0.3708, 0.5424, 0.3708, 0.2188},
         0.5},
        {"reduced motion keeps the peak at zero",
         SonarMarkState::listening(1),
         true,
         1,
         {0.2188, 0.3708, 0.5424, 0.3708, 0.2188},
         0},
        {"awake settles at 0.22",
         SonarMarkState::awake(),
         false,
         400,
         {0.22, 0.22, 0.22, 0.22, 0.22},
         0},
        {"thinking under reduced motion settles on a fixed pattern",
         SonarMarkState::thinking(),
         true,
         400,
         {0.24, 0.2736, 0.30, 0.2736, 0.24},
         0},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        // A new motion per case, because the expected values count from bars at 0.12 and no peak.
        SonarMarkMotion motion;
        for (int tick = 0; tick < example.ticks; ++tick) {
            motion.tick(example.state, example.reduceMotion);
        }
        expectLevels(motion.barLevels(), example.levels, 1e-6);
        EXPECT_NEAR(motion.peakBoost(), example.peak, 1e-9);
    }
}

TEST(SonarMarkMotionTest, ThinkingIsAWaveAndThePeakGrowsTheMarkUntilTheLevelDrops) {
    SonarMarkMotion motion;
    for (int tick = 0; tick < 20; ++tick) {
        motion.tick(SonarMarkState::thinking(), false);
    }
    // A moving wave has different targets at different ticks, so only its band of 0.24 to 0.48 is
    // checked.
    const Levels targets = motion.targetBarLevels(SonarMarkState::thinking(), false);
    for (const double target : targets) {
        EXPECT_GE(target, 0.24);
        EXPECT_LE(target, 0.48);
    }
    EXPECT_NE(targets[0], targets[2]) << "the wave travels across the bars";

    SonarMarkMotion peak;
    const SonarMarkState loud = SonarMarkState::listening(0.9);
    // Halving the distance 40 times leaves the peak within 1e-12 of 1, so the scale is 1 + 0.4 =
    // 1.4.
    for (int tick = 0; tick < 40; ++tick) {
        peak.tick(loud, false);
    }
    EXPECT_NEAR(peak.scale(loud, false, 0), 1.4, 1e-6);
    EXPECT_EQ(peak.scale(loud, true, 0), 1.0);
    peak.tick(SonarMarkState::listening(0.5), false);
    EXPECT_NEAR(peak.peakBoost(), 0.92, 1e-6) << "the peak falls by 0.08 of its distance";
    for (int tick = 0; tick < 200; ++tick) {
        peak.tick(SonarMarkState::dormant(), false);
    }
    // Falling by 0.08 of the distance alone would leave about 5e-8 after 200 ticks, so an exact 0
    // means the peak is brought fully to rest.
    EXPECT_EQ(peak.peakBoost(), 0.0);
    EXPECT_DOUBLE_EQ(peak.scale(SonarMarkState::waking(), false, 1.0), 1.012);
    EXPECT_EQ(peak.scale(SonarMarkState::waking(), true, 1.0), 1.0);
}

class SonarMarkTest : public testing::Test {
protected:
    // Declared before the clock, so it is set up first and torn down last; the marks are locals of
    // the test bodies and are gone before either.
    const test::DesignSystemScope design;
    dantrel::test::ManualClock clock;
};

using namespace std::chrono_literals;

TEST_F(SonarMarkTest, TicksThirtyTimesASecondOnlyWhileShownWithOneTimerAtMost) {
    SonarMark mark(SonarMarkState::listening(1), clock, false);
    EXPECT_EQ(mark.size(), QSize(SonarMark::side, SonarMark::side));
    EXPECT_EQ(mark.accessibleName(), QStringLiteral("Listening"));
    EXPECT_FALSE(mark.isTicking());
    clock.advance(1s);
    expectLevels(mark.motion().barLevels(), {0.12, 0.12, 0.12, 0.12, 0.12});

    mark.show();
    EXPECT_TRUE(mark.isTicking());
    EXPECT_EQ(clock.pendingAlarmCount(), 1U);
    // A thirtieth of a second is 33,333,333.3 ns, so the step is rounded up to make the first tick
    // due.
    clock.advance(std::chrono::nanoseconds(33'333'334));
    expectLevels(mark.motion().barLevels(), {0.2188, 0.3708, 0.5424, 0.3708, 0.2188}, 1e-6);

    mark.hide();
    EXPECT_FALSE(mark.isTicking());
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
    // A copy, so the levels after the next second are compared with those at the moment of hiding.
    const Levels frozen = mark.motion().barLevels();
    clock.advance(1s);
    expectLevels(mark.motion().barLevels(), frozen);

    mark.show();
    mark.hide();
    mark.show();
    EXPECT_EQ(clock.pendingAlarmCount(), 1U) << "showing again never starts a second timer";
    EXPECT_TRUE(dantrel::test::saveScreenshot(mark, QStringLiteral("sonar-mark-listening")));
}

TEST_F(SonarMarkTest, ACaseChangeReTintsAlongACurveAndALevelChangeAtOnce) {
    SonarMark mark(SonarMarkState::listening(0.3), clock, false);
    mark.show();
    const double before = mark.ringIntensity();
    // Within one case the intensity jumps with no clock time: from 0.35 + 0.65 × 0.3 = 0.545 to
    // 0.87.
    mark.setState(SonarMarkState::listening(0.8));
    EXPECT_DOUBLE_EQ(mark.ringIntensity(), SonarMarkState::listening(0.8).tintIntensity());
    EXPECT_EQ(mark.breathing(), 0.0);
    EXPECT_NE(before, mark.ringIntensity());

    // A new case starts its curve from the present look, so intensity and bars still read 0.87 and
    // 1 until the clock moves, then run down to dormant's 0.2 and 0.
    mark.setState(SonarMarkState::dormant());
    EXPECT_DOUBLE_EQ(mark.ringIntensity(), SonarMarkState::listening(0.8).tintIntensity());
    EXPECT_EQ(mark.barsOpacity(), 1.0);
    clock.advance(100ms);
    EXPECT_LT(mark.ringIntensity(), SonarMarkState::listening(0.8).tintIntensity());
    EXPECT_GT(mark.barsOpacity(), 0.0);
    clock.advance(3s);
    EXPECT_DOUBLE_EQ(mark.ringIntensity(), 0.2);
    EXPECT_EQ(mark.barsOpacity(), 0.0);
    EXPECT_EQ(mark.accessibleName(), QStringLiteral("Ready to begin setup"));
}

TEST_F(SonarMarkTest, WakingBreathesUnlessMotionIsReduced) {
    SonarMark breathing(SonarMarkState::waking(), clock, false);
    SonarMark still(SonarMarkState::waking(), clock, true);
    breathing.show();
    still.show();
    clock.advance(300ms);
    EXPECT_GT(breathing.currentScale(), 1.0);
    // The limit lies just above the 1.012 of a full breath.
    EXPECT_LE(breathing.currentScale(), 1.0125);
    EXPECT_EQ(still.currentScale(), 1.0);
    EXPECT_TRUE(dantrel::test::saveScreenshot(breathing, QStringLiteral("sonar-mark-waking")));

    // The breath ends with the case.
    breathing.setState(SonarMarkState::thinking());
    EXPECT_EQ(breathing.currentScale(), 1.0);
    still.setState(SonarMarkState::thinking());
    EXPECT_EQ(still.barsOpacity(), 1.0) << "bars show at once under reduced motion";
    clock.advance(20s);
    expectLevels(still.motion().barLevels(), {0.24, 0.2736, 0.30, 0.2736, 0.24}, 1e-6);

    // The element type is spelled out because nested braces alone give the loop nothing to deduce
    // it from.
    for (const auto& [name, state] : std::initializer_list<std::pair<const char*, SonarMarkState>>{
             {"dormant", SonarMarkState::dormant()},
             {"thinking", SonarMarkState::thinking()},
             {"awake", SonarMarkState::awake()}}) {
        SonarMark mark(state, clock, false);
        mark.show();
        clock.advance(1s);
        EXPECT_TRUE(dantrel::test::saveScreenshot(mark, QStringLiteral("sonar-mark-") +
                                                            QString::fromLatin1(name)));
    }
}

} // namespace
} // namespace velmora
