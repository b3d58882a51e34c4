/*
 * Checks the label, tone and symbol shown for each capture activity. A table pairs an activity and
 * the attention flag with the expected badge, and the loop passes each row to status and compares
 * the whole result.
 */
#include "VelmoraCore/Presentation/AppStatusPresentationSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

// One row of the table: the two inputs of status and the badge they must produce.
struct StatusCase {
    CaptureActivity activity;
    bool needsAttention;
    AppStatusPresentation expected;
};

TEST(AppStatusPresentationSupportTest, EachActivityHasItsBadgeAndOnlyIdleNeedsAttention) {
    using Tone = AppStatusTone;
    const std::vector<StatusCase> cases{
        {CaptureActivity::idle, false, {"Ready", Tone::neutral, "checkmark.circle"}},
        {CaptureActivity::idle,
         true,
         {"Needs attention", Tone::attention, "exclamationmark.circle"}},
        {CaptureActivity::starting, false, {"Starting…", Tone::processing, "waveform"}},
        {CaptureActivity::recording, false, {"Recording", Tone::active, "waveform"}},
        {CaptureActivity::paused, false, {"Paused", Tone::attention, "pause.circle"}},
        {CaptureActivity::processing, false, {"Processing", Tone::processing, "gearshape"}},
        {CaptureActivity::complete, false, {"Done", Tone::success, "checkmark.circle"}},
        {CaptureActivity::error, false, {"Error", Tone::attention, "exclamationmark.triangle"}},
    };
    for (const StatusCase& testCase : cases) {
        SCOPED_TRACE(testCase.expected.label.toStdString());
        EXPECT_EQ(AppStatusPresentationSupport::status(testCase.activity, testCase.needsAttention),
                  testCase.expected);
        // Only the idle activity has rows for both flag values. For the others the flag must
        // change nothing, so the same badge is expected again with it set: "Recording" stays
        // "Recording" and doesn't become "Needs attention".
        if (testCase.activity != CaptureActivity::idle) {
            EXPECT_EQ(AppStatusPresentationSupport::status(testCase.activity, true),
                      testCase.expected);
        }
    }
    // One ellipsis character, not three dots.
    EXPECT_EQ(AppStatusPresentationSupport::status(CaptureActivity::starting, false).label.size(),
              9);
}

} // namespace
} // namespace velmora
