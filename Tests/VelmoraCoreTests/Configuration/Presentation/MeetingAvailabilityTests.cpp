/*
 * Checks that live meeting capture is offered in the direct channel and not in the App Store one.
 */
#include "VelmoraCore/Configuration/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Configuration/Presentation/MeetingAvailability.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(MeetingAvailabilityTests, FollowsTheChannelsSystemAudioCapability) {
    EXPECT_TRUE(MeetingAvailability::liveCaptureSupported(AppDistributionChannel::direct));
    EXPECT_FALSE(MeetingAvailability::liveCaptureSupported(AppDistributionChannel::appStore));
    // Ties the test to this build's own channel, which has to support capture.
    EXPECT_TRUE(MeetingAvailability::liveCaptureSupported(AppDistributionTarget::channel));
}

} // namespace
} // namespace velmora
