/*
 * Derives page widths from the available width, with formWidth building on contentWidth.
 */
#include "WorkspaceLayoutMetrics.h"

#include <algorithm>

namespace velmora::WorkspaceLayoutMetrics {

namespace {

constexpr double minimumContentWidth = 320;

} // namespace

double contentWidth(double availableWidth) {
    // The wider inset makes content shrink at the breakpoint: 1099 gives 1035, 1100 gives 1004.
    const double inset =
        availableWidth >= regularLayoutBreakpoint ? regularHorizontalInset : compactHorizontalInset;
    return std::clamp(availableWidth - 2 * inset, minimumContentWidth, maximumContentWidth);
}

double formWidth(double availableWidth) {
    return std::min(contentWidth(availableWidth), maximumFormWidth);
}

} // namespace velmora::WorkspaceLayoutMetrics
