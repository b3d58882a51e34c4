/*
 * Checks how long the copied feedback stays up, on a manual clock so that a reset comes due only
 * when a test advances time. A trigger raises the flag at once and schedules its fall; a later
 * trigger replaces that reset, cancelling drops it, and destroying the controller removes it from
 * the clock.
 */
#include "Support/ManualClock.h"
#include "Velmora/Design/CopyFeedbackController.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using namespace std::chrono_literals;

class CopyFeedbackControllerTests : public ::testing::Test {
protected:
    // Outlives the controllers made in the test bodies, which may still have a reset pending on
    // it.
    dantrel::test::ManualClock clock;
};

TEST_F(CopyFeedbackControllerTests, ASecondCopyKeepsTheFeedbackUntilItsOwnDelayEnds) {
    CopyFeedbackController controller(clock);
    std::vector<bool> changes;
    QObject::connect(&controller, &CopyFeedbackController::copiedChanged,
                     [&](bool copied) { changes.push_back(copied); });

    controller.trigger(CopyFeedbackController::standardResetDelay);
    EXPECT_TRUE(controller.copied());
    clock.advance(1s);
    // This moves the end from 1.5 s to 1 s + 1.5 s = 2.5 s.
    controller.trigger(CopyFeedbackController::standardResetDelay);
    clock.advance(1499ms); // 2.499 s after the first copy
    EXPECT_TRUE(controller.copied());
    clock.advance(1ms); // 2.5 s
    EXPECT_FALSE(controller.copied());
    // Only the last trigger's reset ran: one rise, one fall.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
}

TEST_F(CopyFeedbackControllerTests, CancellingThePendingResetLeavesTheFeedbackShown) {
    CopyFeedbackController controller(clock);
    controller.trigger(1500ms);
    controller.cancelPendingReset();
    clock.advance(10s);
    EXPECT_TRUE(controller.copied());
    // Cancelling with nothing pending is harmless.
    controller.cancelPendingReset();
    // The flag is already up here; the trigger matters because it schedules a reset again.
    controller.trigger(1500ms);
    clock.advance(1500ms);
    EXPECT_FALSE(controller.copied());
}

TEST_F(CopyFeedbackControllerTests, AControllerGoneBeforeTheDelayIsNotKeptAlive) {
    auto controller = std::make_unique<CopyFeedbackController>(clock);
    controller->trigger(1500ms);
    controller.reset();
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
    clock.advance(2s); // nothing runs on a freed controller
}

} // namespace
} // namespace velmora
