/*
 * Checks that the seven stage timings add up to the total, and that a result's duration is its
 * sample count divided by its sample rate, with defaults giving 0.
 */
#include "Kestrune/TTS/KokoroAne/KokoroAneSynthesisResult.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(KokoroAneSynthesisResultTests, DurationAndTimings) {
    const KokoroAneStageTimings timings{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(timings.totalMs(), 28.0);
    EXPECT_EQ(KokoroAneStageTimings{}.totalMs(), 0.0);
    EXPECT_NE(timings, KokoroAneStageTimings{});

    // 48000 samples / 24000 per second = 2.0 seconds.
    const KokoroAneSynthesisResult result{std::vector<float>(48000), 24000, 12, 300, timings};
    EXPECT_EQ(result.durationSeconds(), 2.0);
    EXPECT_EQ(KokoroAneSynthesisResult{}.durationSeconds(), 0.0);
}

} // namespace
} // namespace kestrune
