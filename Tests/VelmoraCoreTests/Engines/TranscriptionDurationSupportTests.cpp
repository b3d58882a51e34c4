/*
 * Checks which length is stored for a recording when the engine reports one and the file was
 * measured as well. A positive measurement is taken; otherwise the engine's figure is used, and
 * never less than zero.
 */
#include "VelmoraCore/Engines/TranscriptionDurationSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

TEST(TranscriptionDurationSupportTests, MeasuredDurationWinsOverEngineReport) {
    // NaN stands for a file that could not be measured. Ordered comparisons with NaN are false, so
    // a fallback written as "measured <= 0" would miss it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double engineReported;
        double validated;
        double stored;
    } cases[] = {
        {"no measurement falls back to the engine", 12.5, 0.0, 12.5},
        {"measurement wins", 12.5, 3.0, 3.0},
        {"both zero", 0.0, 0.0, 0.0},
        {"negative inputs count as zero", -4.0, -1.0, 0.0},
        {"negative measurement falls back to the engine", 7.0, -1.0, 7.0},
        {"unmeasurable file falls back to the engine", 7.0, nan, 7.0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(TranscriptionDurationSupport::recordedAudioDuration(testCase.engineReported,
                                                                      testCase.validated),
                  testCase.stored);
    }
}

} // namespace
} // namespace velmora
