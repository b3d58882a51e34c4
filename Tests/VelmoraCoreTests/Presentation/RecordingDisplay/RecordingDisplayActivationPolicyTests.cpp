/*
 * Checks the show decision against its full truth table: the display appears when the preference
 * is on, a flow is waiting and the state is not idle.
 */
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayActivationPolicy.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(RecordingDisplayActivationPolicyTests, ShowsOnlyForAWaitingFlowLeavingIdle) {
    // Three bits cover all eight combinations; bits = 3 is the one expected to show.
    for (int bits = 0; bits < 8; ++bits) {
        const bool preference = (bits & 1) != 0;
        const bool waiting = (bits & 2) != 0;
        const bool idle = (bits & 4) != 0;
        EXPECT_EQ(RecordingDisplayActivationPolicy::shouldShow(preference, waiting, idle),
                  preference && waiting && !idle)
            << "preference " << preference << ", waiting " << waiting << ", idle " << idle;
    }
}

} // namespace
} // namespace velmora
