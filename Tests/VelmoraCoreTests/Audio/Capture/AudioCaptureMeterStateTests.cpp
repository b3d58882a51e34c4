#include "VelmoraCore/Audio/Capture/AudioCaptureMeterState.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Instant = ContinuousClock::Instant;

constexpr float threshold = 0.02F;
constexpr ContinuousClock::Duration limit = 3s;

TEST(AudioCaptureMeterStateTest, KeepsTheLast48LevelsOfTheCurrentGenerationOnly) {
    AudioCaptureMeterState meter;
    const quint64 first = meter.beginCapture();
    EXPECT_EQ(first, 1U);

    std::optional<std::vector<float>> levels;
    for (int index = 1; index <= 50; ++index) {
        levels = meter.record(static_cast<float>(index) / 100, first);
    }
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->size(), 48U);
    EXPECT_FLOAT_EQ(levels->front(), 0.03F);
    EXPECT_FLOAT_EQ(levels->back(), 0.50F);

    const AudioCaptureMeterState::Reset reset = meter.invalidateAndReset();
    EXPECT_EQ(reset.generation, 2U);
    EXPECT_EQ(reset.levels, std::vector<float>(48, 0.0F));
    EXPECT_FALSE(meter.record(0.5F, first));
    EXPECT_FALSE(meter.updateSilence(0.0F, threshold, limit, Instant(1h), first));
    EXPECT_EQ(meter.beginCapture(), 3U);
}

TEST(AudioCaptureMeterStateTest, UnbrokenSilenceAnswersOncePerFullDuration) {
    AudioCaptureMeterState meter;
    const quint64 generation = meter.beginCapture();
    const Instant start(1h);
    const auto silentAt = [&](ContinuousClock::Duration offset) {
        return *meter.updateSilence(0.01F, threshold, limit, start + offset, generation);
    };

    EXPECT_FALSE(silentAt(0s)); // starts the timer
    EXPECT_FALSE(silentAt(2999ms));
    EXPECT_TRUE(silentAt(3s));
    EXPECT_FALSE(silentAt(3001ms)); // starts again
    EXPECT_FALSE(silentAt(6s));
    EXPECT_TRUE(silentAt(6001ms));
}

TEST(AudioCaptureMeterStateTest, ALevelAtTheThresholdBreaksTheSilence) {
    AudioCaptureMeterState meter;
    const quint64 generation = meter.beginCapture();
    const Instant start(1h);

    EXPECT_FALSE(*meter.updateSilence(0.0F, threshold, limit, start, generation));
    EXPECT_FALSE(*meter.updateSilence(threshold, threshold, limit, start + 2s, generation));
    EXPECT_FALSE(*meter.updateSilence(0.0F, threshold, limit, start + 3s, generation));
    EXPECT_FALSE(*meter.updateSilence(0.0F, threshold, limit, start + 5s, generation));
    EXPECT_TRUE(*meter.updateSilence(0.0F, threshold, limit, start + 6s, generation));

    // A new capture forgets silence that began before it.
    EXPECT_FALSE(*meter.updateSilence(0.0F, threshold, limit, start + 7s, generation));
    const quint64 next = meter.beginCapture();
    EXPECT_FALSE(*meter.updateSilence(0.0F, threshold, limit, start + 10s, next));
}

} // namespace
} // namespace velmora
