/*
 * Checks the animation presets as functions of elapsed time, then the driver that plays them on a
 * hand-driven clock. A preset turns elapsed time into progress, where 0 is the start and 1 the
 * target; the driver scales that progress between two values, reports them as the clock advances
 * and signals the end. The same curves can also be handed to a Qt animation. Times are passed in
 * or advanced by hand, so no result depends on how fast the test runs.
 */
#include "Support/ManualClock.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLAnimationDriver.h"

#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Duration = VLAnimationPreset::Duration;

// The explicit cast turns fractional seconds into the presets' own duration type; if that type
// counts whole ticks, the remainder is cut off.
Duration seconds(double value) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(value));
}

// The response is in seconds. The damping is a ratio where 1 would be critical, so the values
// below 1 let the spring overshoot.
struct SpringCase {
    const char* name;
    // A function pointer, so the preset is fetched when the test runs and not while static objects
    // are being initialised.
    const VLAnimationPreset& (*preset)();
    double response;
    double damping;
};

// The numbers are written out here and not read from the presets, so changing a preset's spring
// means changing its row too.
const SpringCase springs[] = {
    {"quick", &VLAnimation::quick, 0.28, 0.88},
    {"standard", &VLAnimation::standard, 0.42, 0.82},
    {"gentle", &VLAnimation::gentle, 0.55, 0.78},
    {"elegant", &VLAnimation::elegant, 0.6, 0.88},
};

TEST(VLAnimationTests, SpringsFollowTheirResponseAndDampingAndLastUntilSettled) {
    for (const SpringCase& spring : springs) {
        const VLAnimationPreset& preset = spring.preset();
        EXPECT_FALSE(preset.repeatsForever()) << spring.name;
        const double total = std::chrono::duration<double>(preset.duration()).count();

        // The easing is the spring's position at the same instant.
        for (const double at : {0.05, 0.1, 0.2}) {
            EXPECT_NEAR(preset.progress(seconds(at)),
                        VLAnimationPreset::springPosition(spring.response, spring.damping, at),
                        1e-6)
                << spring.name << " at " << at;
        }
        // Lightly underdamped: it overshoots its target once on the way.
        double peak = 0;
        // A spring released from rest overshoots by an amount set by its damping alone: about 2 %
        // at 0.78 but only about 0.3 % at 0.88. Fine steps are needed to catch so small a peak.
        for (double at = 0; at < total; at += 0.002) {
            peak = std::max(peak, preset.progress(seconds(at)));
        }
        EXPECT_GT(peak, 1.0) << spring.name;
        EXPECT_LT(peak, 1.2) << spring.name;

        // From the end of its duration on it stays within 0.1 % of the target.
        for (double at = total; at < total + 1.0; at += 0.001) {
            // Asks the bare spring and not the preset, which gives exactly 1 at its end and would
            // hide a duration that is too short.
            EXPECT_LE(
                std::abs(VLAnimationPreset::springPosition(spring.response, spring.damping, at) -
                         1.0),
                0.001)
                << spring.name;
        }
        EXPECT_TRUE(preset.isFinished(preset.duration())) << spring.name;
        EXPECT_EQ(preset.progress(preset.duration()), 1.0) << spring.name;
        // And it does not linger long after it has visibly stopped.
        EXPECT_LT(total, 4 * spring.response) << spring.name;
    }
    // A stiffer spring settles sooner.
    EXPECT_LT(VLAnimation::quick().duration(), VLAnimation::elegant().duration());
}

TEST(VLAnimationTests, FeedbackEasesOutOverThreeTenthsOfASecondAndEnds) {
    const VLAnimationPreset& feedback = VLAnimation::feedback();
    EXPECT_EQ(feedback.duration(), 300ms);
    // The end belongs to the finished part: 299 ms is still running, 300 ms is done, and later
    // times keep the final value.
    EXPECT_FALSE(feedback.isFinished(299ms));
    EXPECT_TRUE(feedback.isFinished(300ms));
    EXPECT_EQ(feedback.progress(300ms), 1.0);
    EXPECT_EQ(feedback.progress(10s), 1.0);
    // Ease-out: more than half of the way at half of the time.
    EXPECT_GT(feedback.progress(150ms), 0.6);
}

TEST(VLAnimationTests, BreathingAndPausedPulseReverseForeverAndNeverFinish) {
    struct Case {
        const VLAnimationPreset& preset;
        // Seconds for one direction; going there and back takes twice as long.
        double half;
    };
    for (const Case& repeating :
         {Case{VLAnimation::breathing(), 3.5}, Case{VLAnimation::pausedPulse(), 0.8}}) {
        const VLAnimationPreset& preset = repeating.preset;
        EXPECT_TRUE(preset.repeatsForever());
        EXPECT_EQ(preset.duration(), seconds(repeating.half));
        for (int pass = 1; pass <= 100; ++pass) {
            const double expected = pass % 2 == 1 ? 1.0 : 0.0;
            // Sampled a microsecond before each pass ends. With a half of 3.5 s, pass 1 is read at
            // 3.499999 s and is near 1, pass 2 at 6.999999 s and is back near 0.
            EXPECT_NEAR(preset.progress(seconds(repeating.half * pass - 1e-6)), expected, 1e-3)
                << pass;
            EXPECT_FALSE(preset.isFinished(seconds(repeating.half * pass)));
        }
        // Ease-in-out: halfway at half of each pass, slow at both ends.
        EXPECT_NEAR(preset.progress(seconds(repeating.half / 2)), 0.5, 1e-3);
        // One and a half passes is the middle of the way back.
        EXPECT_NEAR(preset.progress(seconds(repeating.half * 1.5)), 0.5, 1e-3);
        EXPECT_LT(preset.progress(seconds(repeating.half * 0.1)), 0.05);
    }
}

TEST(VLAnimationTests, ConfiguresAQtAnimationTheSameWay) {
    QVariantAnimation animation;
    // Both directions are folded into one Qt loop: twice 3.5 s makes 7000 ms, and the easing curve
    // reaches 1 at half time and returns to 0 at the end.
    VLAnimation::breathing().configure(animation);
    EXPECT_EQ(animation.loopCount(), -1);
    EXPECT_EQ(animation.duration(), 7000);
    EXPECT_NEAR(animation.easingCurve().valueForProgress(0.5), 1.0, 1e-3);
    EXPECT_NEAR(animation.easingCurve().valueForProgress(1.0), 0.0, 1e-3);

    // The same animation object is used again, so configuring it must also replace the endless
    // loop count left by breathing.
    VLAnimation::quick().configure(animation);
    EXPECT_EQ(animation.loopCount(), 1);
    // Qt takes whole milliseconds, so the spring's duration is cut down to them before comparing.
    EXPECT_EQ(animation.duration(),
              std::chrono::duration_cast<std::chrono::milliseconds>(VLAnimation::quick().duration())
                  .count());
    EXPECT_EQ(animation.easingCurve().valueForProgress(1.0), 1.0);
}

TEST(VLAnimationTests, DriverGivesTheValueAtAnyTimeAndReportsTheEndOnce) {
    dantrel::test::ManualClock clock;
    VLAnimationDriver driver(clock, 0.0);
    int finishedCount = 0;
    std::vector<double> reported;
    QObject::connect(&driver, &VLAnimationDriver::finished, [&] { ++finishedCount; });
    QObject::connect(&driver, &VLAnimationDriver::valueChanged,
                     [&](double value) { reported.push_back(value); });

    driver.animate(10, 20, VLAnimation::feedback());
    const auto start = clock.now();
    EXPECT_TRUE(driver.isAnimating());
    EXPECT_EQ(driver.targetValue(), 20);
    // The value can be asked for ahead of time, without moving the clock. Progress at 150 ms is
    // above 0.6, so the value is above 16.
    EXPECT_NEAR(driver.valueAt(start + 150ms), 10 + 10 * VLAnimation::feedback().progress(150ms),
                1e-9);
    EXPECT_EQ(driver.valueAt(start + 1s), 20);

    clock.advance(100ms);
    EXPECT_EQ(finishedCount, 0);
    EXPECT_GE(reported.size(), 6U); // 60 frames a second
    // Together with the first 100 ms this makes 350 ms, past the 300 ms of the curve.
    clock.advance(250ms);
    EXPECT_EQ(finishedCount, 1);
    EXPECT_FALSE(driver.isAnimating());
    EXPECT_EQ(driver.value(), 20);
    EXPECT_EQ(reported.back(), 20);
    // Once at rest the driver must leave no alarm behind, or it would keep waking for nothing.
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);

    // A repeating curve never reports an end.
    driver.animate(0, 1, VLAnimation::pausedPulse());
    // Thirty seconds cover 37 full passes of 0.8 s, and none of them may count as an end.
    clock.advance(30s);
    EXPECT_EQ(finishedCount, 1);
    EXPECT_TRUE(driver.isAnimating());

    // Jumping stops the animation where it is told.
    driver.jumpTo(0.5);
    EXPECT_FALSE(driver.isAnimating());
    EXPECT_EQ(driver.value(), 0.5);
    // A repeating curve never ends by itself, so the jump has to cancel the pending alarm.
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
}

TEST(VLAnimationTests, DriverStartsANewAnimationFromWhereTheOldOneStood) {
    dantrel::test::ManualClock clock;
    VLAnimationDriver driver(clock, 1.0);
    driver.animateTo(0.97, VLAnimation::quick());
    clock.advance(50ms);
    const double midway = driver.value();
    EXPECT_LT(midway, 1.0);
    EXPECT_GT(midway, 0.97);
    driver.animateTo(1.0, VLAnimation::quick());
    // The clock has not moved since the value was read, so the new animation must start at exactly
    // that value and not at 0.97 or 1.
    EXPECT_EQ(driver.value(), midway);
    clock.advance(2s);
    EXPECT_EQ(driver.value(), 1.0);
}

} // namespace
} // namespace velmora
