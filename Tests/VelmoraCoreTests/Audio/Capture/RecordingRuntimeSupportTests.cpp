#include "VelmoraCore/Audio/Capture/RecordingRuntimeSupport.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

TEST(RecordingRuntimeSupportTest, CompetingWorkWaitsForCaptureAndProcessing) {
    EXPECT_TRUE(RecordingRuntimeSupport::canStartCompetingWork(false, false));
    EXPECT_FALSE(RecordingRuntimeSupport::canStartCompetingWork(true, false));
    EXPECT_FALSE(RecordingRuntimeSupport::canStartCompetingWork(false, true));
    EXPECT_FALSE(RecordingRuntimeSupport::canStartCompetingWork(true, true));
}

TEST(RecordingRuntimeSupportTest, OnlyCancellationIsIgnored) {
    EXPECT_TRUE(RecordingRuntimeSupport::shouldIgnoreTranscriptionError(CancellationError()));
    EXPECT_FALSE(RecordingRuntimeSupport::shouldIgnoreTranscriptionError(
        std::runtime_error("The operation was cancelled")));
}

} // namespace
} // namespace velmora
