/*
 * Checks the pill's elapsed time and its text without any real waiting. The timer gets its start
 * date and wall clock through callbacks, and both follow one manual clock, so advancing that clock
 * moves the date and fires the ticks together. Tests report state changes by hand and read the
 * elapsed time between them. The last test covers the static text and limit functions by
 * themselves.
 */
#include "Support/ManualClock.h"
#include "Velmora/Views/RecordingPill/RecordingPillTimer.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

using dantrel::test::ManualClock;
using std::chrono::milliseconds;
using std::chrono::seconds;

// A recording whose start date and wall clock follow the manual clock.
class RecordingPillTimerTests : public ::testing::Test {
protected:
    // The origin plus whatever the manual clock has moved since the fixture was built, in whole
    // milliseconds.
    QDateTime wallClock() const {
        return origin.addMSecs(
            std::chrono::duration_cast<milliseconds>(clock.now() - start).count());
    }
    // The date has to be there before the state change, which reads it at once.
    void startRecording() {
        startDate = wallClock();
        timer.handleStateChange(RecordingState::recording());
    }

    const QDateTime origin = QDateTime(QDate(2026, 3, 4), QTime(9, 0), QTimeZone::utc());
    ManualClock clock;
    // Taken from the clock above, so it must be declared after it; the timer comes last because
    // its callbacks use all of these.
    const ManualClock::Instant start = clock.now();
    std::optional<QDateTime> startDate;
    RecordingPillTimer timer{[this] { return startDate; }, [this] { return wallClock(); }, clock};
};

TEST_F(RecordingPillTimerTests, TicksTenTimesASecondFromTheStartDate) {
    startRecording();
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(timer.elapsedDuration(), 0.0);
    clock.advance(milliseconds(100));
    EXPECT_DOUBLE_EQ(timer.elapsedDuration(), 0.1);
    clock.advance(milliseconds(50)); // between ticks nothing moves
    EXPECT_DOUBLE_EQ(timer.elapsedDuration(), 0.1);
    // This reaches 95.15 seconds, but the last tick was at 95.1, and that is the value shown.
    clock.advance(seconds(95));
    EXPECT_NEAR(timer.elapsedDuration(), 95.1, 1e-9);
    EXPECT_EQ(clock.pendingAlarmCount(), 1U); // never two ticks at once
}

// On the wall clock the pauses run from 10 to 15 and from 25 to 29. At 30 seconds, 9 of them were
// paused, which leaves 21.
TEST_F(RecordingPillTimerTests, PausesAreLeftOut) {
    startRecording();
    clock.advance(seconds(10));
    timer.handleStateChange(RecordingState::paused());
    EXPECT_FALSE(timer.isRunning());
    clock.advance(seconds(5));
    EXPECT_DOUBLE_EQ(timer.elapsedDuration(), 10.0); // frozen while paused
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);

    timer.handleStateChange(RecordingState::recording());
    EXPECT_DOUBLE_EQ(timer.elapsedDuration(), 10.0); // goes on from 0:10, not 0:15
    EXPECT_DOUBLE_EQ(timer.pausedAccumulated(), 5.0);
    clock.advance(seconds(10));
    EXPECT_DOUBLE_EQ(timer.elapsedDuration(), 20.0);

    timer.handleStateChange(RecordingState::paused());
    clock.advance(seconds(4));
    timer.handleStateChange(RecordingState::recording());
    clock.advance(seconds(1));
    EXPECT_DOUBLE_EQ(timer.elapsedDuration(), 21.0); // both pauses add up
}

TEST_F(RecordingPillTimerTests, ANewRecordingAfterAFinishedOneStartsAtZero) {
    startRecording();
    clock.advance(seconds(30));
    timer.handleStateChange(RecordingState::paused());
    clock.advance(seconds(3));
    // Leaving a pause for processing clears the pause records but keeps the 30 seconds on display.
    // Were the pause kept, it would be taken off the next recording's time.
    timer.handleStateChange(RecordingState::processing());
    EXPECT_FALSE(timer.pauseStartTime().has_value());
    EXPECT_EQ(timer.pausedAccumulated(), 0.0);
    EXPECT_DOUBLE_EQ(timer.elapsedDuration(), 30.0); // kept until the next recording
    timer.handleStateChange(RecordingState::complete());

    startDate.reset();
    timer.handleStateChange(RecordingState::starting());
    clock.advance(seconds(2));
    startRecording();
    EXPECT_EQ(timer.elapsedDuration(), 0.0);
    clock.advance(seconds(1));
    EXPECT_DOUBLE_EQ(timer.elapsedDuration(), 1.0);
}

// A missing start date is no error: the timer keeps ticking at zero and asks again on each tick.
// Setting the date changes nothing until the next one, which then reads 7 plus 0.1 seconds.
TEST_F(RecordingPillTimerTests, WaitsForTheStartDateThenJumpsToTheTrueTime) {
    timer.handleStateChange(RecordingState::recording());
    startDate = wallClock();
    startDate = startDate->addSecs(-7); // capture began before the pill saw it
    EXPECT_EQ(timer.elapsedDuration(), 0.0);
    clock.advance(milliseconds(100));
    EXPECT_NEAR(timer.elapsedDuration(), 7.1, 1e-9);
}

// Unlike a pause, stop() leaves no gap in the count: the 5 seconds without ticks are included when
// the state is reported again, so 2 becomes 7.
TEST_F(RecordingPillTimerTests, StopEndsTheTickAndTheStateRestartsIt) {
    startRecording();
    clock.advance(seconds(2));
    timer.stop();
    clock.advance(seconds(5));
    EXPECT_DOUBLE_EQ(timer.elapsedDuration(), 2.0);
    // Shown again during the recording: the true time since the start,
    // at once.
    timer.handleStateChange(RecordingState::recording());
    EXPECT_DOUBLE_EQ(timer.elapsedDuration(), 7.0);
    clock.advance(milliseconds(100));
    EXPECT_NEAR(timer.elapsedDuration(), 7.1, 1e-9);
}

// 96 of 120 is exactly 80 percent and already warns; 95 does not. Seconds are cut, not rounded, so
// 97.9 reads 1:37, and minutes run past the hour, so 3665 reads 61:05.
TEST(RecordingPillTimerText, ShowsTheLimitFromEightyPercent) {
    struct Case {
        double elapsed;
        double maximum;
        const char* text;
        bool warning;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {96, 120, "1:36/2:00", true},
        {95, 120, "1:35", false},
        {97.9, 120, "1:37/2:00", true},
        {3665, 0, "61:05", false},
        {500, 0, "8:20", false},
        {500, -60, "8:20", false},   // a negative limit is no limit
        {500, 1e300, "8:20", false}, // a huge one is never near
        {500, nan, "8:20", false},   // nor one that is not a number
        {-12, 120, "0:00", false},   // a start date in the future
        {std::numeric_limits<double>::infinity(), 0, nullptr, false},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(testing::Message() << example.elapsed << " of " << example.maximum);
        EXPECT_EQ(RecordingPillTimer::isApproachingLimit(example.elapsed, example.maximum),
                  example.warning);
        const QString text = RecordingPillTimer::timerText(example.elapsed, example.maximum);
        // A null text marks the infinite time, where no wording is fixed and the call just has to
        // return something.
        if (example.text != nullptr) {
            EXPECT_EQ(text, QString::fromUtf8(example.text));
        } else {
            EXPECT_FALSE(text.isEmpty());
        }
    }
}

} // namespace
} // namespace velmora
