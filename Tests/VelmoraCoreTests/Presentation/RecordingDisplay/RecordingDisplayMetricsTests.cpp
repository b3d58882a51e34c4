/*
 * Pins the layout numbers of both display styles and the window size computed from them.
 */
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayMetrics.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(RecordingDisplayMetricsTests, EachStyleHasItsSizeAndWindow) {
    struct Case {
        RecordingDisplayStyle style;
        RecordingDisplayMetrics metrics;
        double windowWidth;
        double windowHeight;
    };
    // In both rows the width equals the first value plus twice the fifth (312 + 2 * 40 = 392), and
    // the height equals the third, sixth and seventh added together (132 + 24 + 44 = 200).
    const Case cases[] = {
        {RecordingDisplayStyle::panel, {312, 40, 132, 10, 40, 24, 44}, 392, 200},
        {RecordingDisplayStyle::notch, {320, 42, 92, 0, 40, 0, 40}, 400, 132},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(toRawValue(expected.style).toStdString());
        const RecordingDisplayMetrics metrics =
            RecordingDisplayLayoutMetrics::metrics(expected.style);
        EXPECT_EQ(metrics, expected.metrics);
        EXPECT_EQ(metrics.windowWidth(), expected.windowWidth);
        EXPECT_EQ(metrics.windowHeight(), expected.windowHeight);
    }
}

} // namespace
} // namespace velmora
