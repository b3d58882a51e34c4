/*
 * Checks the content and form widths computed from an available width.
 */
#include "VelmoraCore/Presentation/Navigation/WorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(WorkspaceLayoutMetricsTests, WidthsLeaveInsetsAndStayWithinBounds) {
    // The inset is 96 from 1100 up and 64 below it, so 1100 gives 1004 but 1099 gives 1035.
    // Results stay between 320 and 1120, the form's at most 940.
    const std::tuple<double, double, double> cases[] = {
        // available, content, form
        {1100, 1004, 940}, {1099, 1035, 940}, {1000, 936, 936},  {300, 320, 320},
        {384, 320, 320},   {2000, 1120, 940}, {1216, 1120, 940}, {0, 320, 320},
    };
    for (const auto& [available, content, form] : cases) {
        EXPECT_EQ(WorkspaceLayoutMetrics::contentWidth(available), content) << available;
        EXPECT_EQ(WorkspaceLayoutMetrics::formWidth(available), form) << available;
    }
}

} // namespace
} // namespace velmora
