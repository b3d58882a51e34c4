/*
 * Pins the standard plan that leads a user from permissions to a first local transcript, and the
 * two labels computed from a plan. The first test compares the shared instance field by field,
 * with its steps in order. The second edits a copy to show which label follows the numbers and
 * which does not.
 */
#include "VelmoraCore/Meetings/Presentation/MeetingFirstValuePlan.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(MeetingFirstValuePlanTests, TheStandardPlan) {
    const MeetingFirstValuePlan& plan = MeetingFirstValuePlan::standard();
    EXPECT_EQ(plan.headline, QStringLiteral("Prove capture before the meeting"));
    EXPECT_EQ(plan.detail,
              QStringLiteral("Run a 20-30 second test capture, confirm playback and channel "
                             "meters, then create a local transcript in under 2 minutes."));
    // The plan's detail and several step texts repeat these limits as words, so changing a number
    // means revising the texts too.
    EXPECT_EQ(plan.targetCompletionSeconds, 120);
    EXPECT_EQ(plan.testCaptureMinimumSeconds, 20);
    EXPECT_EQ(plan.testCaptureMaximumSeconds, 30);
    EXPECT_EQ(plan.targetCompletionLabel(), QStringLiteral("under 2 minutes"));
    EXPECT_EQ(plan.testCaptureDurationLabel(), QStringLiteral("20-30 seconds"));

    // Steps are compared as a list, so their order and their identifiers are fixed along with the
    // visible wording.
    const QList<MeetingFirstValuePlan::Step> steps{
        {QStringLiteral("permissions"), QStringLiteral("Allow capture permissions"),
         QStringLiteral("Microphone and system audio are available before live capture.")},
        {QStringLiteral("audio-sources"), QStringLiteral("Choose meeting sources"),
         QStringLiteral(
             "Pick the microphone or interface input and keep Remote/System audio separate.")},
        {QStringLiteral("test-capture"), QStringLiteral("Run test capture"),
         QStringLiteral("Record 20-30 seconds before the real call.")},
        {QStringLiteral("playback-meters"), QStringLiteral("Confirm playback and meters"),
         QStringLiteral("Check that voice and Remote/System audio are audible with no silence or "
                        "clipping.")},
        {QStringLiteral("local-transcript"), QStringLiteral("Create local transcript"),
         QStringLiteral("Finish the proof with a local transcript in under 2 minutes.")},
    };
    EXPECT_EQ(plan.steps, steps);
    // Built once: every call hands out the same plan.
    EXPECT_EQ(&MeetingFirstValuePlan::standard(), &plan);
}

TEST(MeetingFirstValuePlanTests, LabelsOfAnotherPlan) {
    // This must be a copy: standard() hands out one shared plan, and edits made through it would
    // show up in other tests.
    MeetingFirstValuePlan plan = MeetingFirstValuePlan::standard();
    plan.targetCompletionSeconds = 600;
    plan.testCaptureMinimumSeconds = 5;
    // Five digits are enough to reveal number formatting, which would turn 12000 into something
    // like 12,000.
    plan.testCaptureMaximumSeconds = 12000;
    // The target label is fixed text; the duration has no grouping separators.
    EXPECT_EQ(plan.targetCompletionLabel(), QStringLiteral("under 2 minutes"));
    EXPECT_EQ(plan.testCaptureDurationLabel(), QStringLiteral("5-12000 seconds"));
}

} // namespace
} // namespace velmora
