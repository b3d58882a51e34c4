/*
 * Feeds the gate sequences of idle and non-idle states; it remembers what it saw, so the order of
 * calls within a test matters. Idle means hide only once the gate is armed, and reset disarms it.
 */
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayLifecycleGate.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(RecordingDisplayLifecycleGateTests, HidesOnlyOnIdleAfterANonIdleState) {
    RecordingDisplayLifecycleGate gate;
    EXPECT_FALSE(gate.shouldHide(true));
    EXPECT_FALSE(gate.shouldHide(true));
    // Asking while idle must not arm the gate.
    EXPECT_FALSE(gate.hasObservedNonIdleState);

    EXPECT_FALSE(gate.shouldHide(false));
    EXPECT_TRUE(gate.shouldHide(true));
    EXPECT_TRUE(gate.shouldHide(true)) << "later idle states keep hiding until reset";

    gate.reset();
    EXPECT_FALSE(gate.shouldHide(true));
}

TEST(RecordingDisplayLifecycleGateTests, MarkingTheFlowActiveArmsTheGate) {
    RecordingDisplayLifecycleGate gate;
    gate.markFlowAsActive();
    EXPECT_TRUE(gate.shouldHide(true));
}

} // namespace
} // namespace velmora
