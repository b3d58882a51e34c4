#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The date filter of the Transcripts list.
enum class HistoryDateFilter {
    all,
    today,
    week,
    month,
};

inline constexpr std::array allHistoryDateFilters{
    HistoryDateFilter::all,
    HistoryDateFilter::today,
    HistoryDateFilter::week,
    HistoryDateFilter::month,
};

QString toRawValue(HistoryDateFilter filter);
// None for any other string; letter case matters.
std::optional<HistoryDateFilter> historyDateFilterFromRawValue(const QString& rawValue);
// The chip's label: "All", "Today", "This Week", "This Month".
QString chipLabel(HistoryDateFilter filter);

} // namespace velmora
