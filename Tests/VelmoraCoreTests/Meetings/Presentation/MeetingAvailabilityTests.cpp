/*
 * Pins that the direct channel supports live meeting capture and appStore does not, while file
 * import stays available whatever the channel.
 */
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Meetings/Presentation/MeetingAvailability.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(MeetingAvailabilityTests, FollowsTheChannelsSystemAudioCapability) {
    EXPECT_TRUE(MeetingAvailability::liveCaptureSupported(AppDistributionChannel::direct));
    EXPECT_FALSE(MeetingAvailability::liveCaptureSupported(AppDistributionChannel::appStore));
    // Holds only when the build under test targets a channel that supports capture.
    EXPECT_TRUE(MeetingAvailability::liveCaptureSupported(AppDistributionTarget::channel));
}

TEST(MeetingAvailabilityTests, FileImportWorksInEveryBuild) {
    EXPECT_TRUE(MeetingAvailability::fileImportSupported);
}

} // namespace
} // namespace velmora
