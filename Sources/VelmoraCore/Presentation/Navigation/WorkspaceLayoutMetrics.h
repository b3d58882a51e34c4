#pragma once

// The content and form widths of the workspace pages, in points.
namespace velmora::WorkspaceLayoutMetrics {

inline constexpr double compactHorizontalInset = 32;
inline constexpr double regularHorizontalInset = 48;
inline constexpr double maximumContentWidth = 1120;
inline constexpr double maximumFormWidth = 940;
inline constexpr double regularLayoutBreakpoint = 1100;

// The available width less both insets (regular from the breakpoint on,
// compact below it), kept between 320 and maximumContentWidth.
double contentWidth(double availableWidth);
// contentWidth, at most maximumFormWidth.
double formWidth(double availableWidth);

} // namespace velmora::WorkspaceLayoutMetrics
