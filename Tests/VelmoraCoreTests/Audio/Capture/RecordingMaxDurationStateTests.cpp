#include "VelmoraCore/Audio/Capture/RecordingMaxDurationState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Instant = ContinuousClock::Instant;

const Instant t0(1h);

TEST(RecordingMaxDurationStateTest, PausedTimeDoesNotCount) {
    RecordingMaxDurationState state(60);
    EXPECT_DOUBLE_EQ(state.start(t0), 60);
    state.pause(t0 + 20s);
    EXPECT_DOUBLE_EQ(state.remainingDuration(t0 + 50s), 40);
    EXPECT_DOUBLE_EQ(state.resume(t0 + 50s), 40);
    EXPECT_DOUBLE_EQ(state.remainingDuration(t0 + 80s), 10);
    EXPECT_DOUBLE_EQ(state.remainingDuration(t0 + 200s), 0);
}

TEST(RecordingMaxDurationStateTest, RepeatedPausesAndResumesCountTheSegmentOnce) {
    RecordingMaxDurationState state(60);
    state.start(t0);
    state.pause(t0 + 10s);
    state.pause(t0 + 15s);
    EXPECT_DOUBLE_EQ(state.accumulatedActiveDuration, 10);

    state.resume(t0 + 20s);
    EXPECT_DOUBLE_EQ(state.resume(t0 + 25s), 45); // keeps the first segment start
    EXPECT_EQ(state.activeSegmentStartedAt, t0 + 20s);

    state.stop();
    EXPECT_EQ(state, RecordingMaxDurationState(60));
}

TEST(RecordingMaxDurationStateTest, NoLimitLeavesNoTime) {
    for (const double limit : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(limit);
        RecordingMaxDurationState state(limit);
        EXPECT_EQ(state.maxDuration, 0);
        EXPECT_FALSE(state.isEnabled());
        EXPECT_DOUBLE_EQ(state.start(t0), 0);
        EXPECT_DOUBLE_EQ(state.resume(t0 + 1s), 0);
    }
}

TEST(RecordingMaxDurationStateTest, TimeBeforeTheSegmentStartCountsAsNone) {
    RecordingMaxDurationState state(30);
    state.start(t0);
    EXPECT_DOUBLE_EQ(state.remainingDuration(t0 - 5s), 30);
}

} // namespace
} // namespace velmora
