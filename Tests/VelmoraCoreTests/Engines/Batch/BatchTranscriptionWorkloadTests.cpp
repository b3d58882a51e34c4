/*
 * Checks how a batch workload fills in missing minutes from a duration in seconds, and that its
 * kind and any known minutes survive this.
 */
#include "VelmoraCore/Engines/Batch/BatchTranscriptionWorkload.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

TEST(BatchTranscriptionWorkloadTests, MissingMinutesAreFilledFromSecondsRoundedUp) {
    const double infinity = std::numeric_limits<double>::infinity();
    // Seconds are divided by 60 and rounded up, with one minute as the least: 3540.5 s is about
    // 59.01 minutes and becomes 60. NaN and infinity have no usable length and stay unknown, while
    // a finite value too big for qint64 is held at its maximum.
    const struct {
        const char* name;
        double seconds;
        std::optional<qint64> minutes;
    } cases[] = {
        {"one second is a minute", 1.0, 1},
        {"just under the hour", 3'540.5, 60},
        {"exact hour", 3'600.0, 60},
        {"zero is still a minute", 0.0, 1},
        {"negative is still a minute", -90.0, 1},
        {"a day", 86'400.0, 1'440},
        {"unknown duration stays unknown", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"endless duration stays unknown", infinity, std::nullopt},
        {"huge duration is clamped", 1.0e300, std::numeric_limits<qint64>::max()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(BatchTranscriptionWorkload::meetingTrack(std::nullopt).resolved(testCase.seconds),
                  BatchTranscriptionWorkload::meetingTrack(testCase.minutes));
    }
}

TEST(BatchTranscriptionWorkloadTests, KnownMinutesAndKindAreKept) {
    // The known 5 minutes win, although 7200 seconds would give 120.
    EXPECT_EQ(BatchTranscriptionWorkload::fileImport(5).resolved(7'200.0),
              BatchTranscriptionWorkload::fileImport(5));
    // 61 seconds are just over one minute and round up to 2.
    EXPECT_EQ(BatchTranscriptionWorkload::meetingImport(std::nullopt).resolved(61.0),
              BatchTranscriptionWorkload::meetingImport(2));
    EXPECT_NE(BatchTranscriptionWorkload::meetingImport(2),
              BatchTranscriptionWorkload::fileImport(2));
    EXPECT_EQ(BatchTranscriptionWorkload::fileImport(std::nullopt),
              BatchTranscriptionWorkload::fileImport(std::nullopt));
}

} // namespace
} // namespace velmora
