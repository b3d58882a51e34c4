/*
 * Turns each date filter into a lower-case string and an English chip label, and turns a string
 * back into its filter by running toRawValue over allHistoryDateFilters, so both directions share
 * one spelling.
 */
#include "HistoryDateFilter.h"

namespace velmora {

QString toRawValue(HistoryDateFilter filter) {
    switch (filter) {
    case HistoryDateFilter::all:
        return QStringLiteral("all");
    case HistoryDateFilter::today:
        return QStringLiteral("today");
    case HistoryDateFilter::week:
        return QStringLiteral("week");
    case HistoryDateFilter::month:
        return QStringLiteral("month");
    }
    return {};
}

std::optional<HistoryDateFilter> historyDateFilterFromRawValue(const QString& rawValue) {
    // A filter left out of allHistoryDateFilters would still convert to a string but not back;
    // "Week" matches nothing, since == compares case.
    for (const HistoryDateFilter filter : allHistoryDateFilters) {
        if (toRawValue(filter) == rawValue) {
            return filter;
        }
    }
    return std::nullopt;
}

QString chipLabel(HistoryDateFilter filter) {
    switch (filter) {
    case HistoryDateFilter::all:
        return QStringLiteral("All");
    case HistoryDateFilter::today:
        return QStringLiteral("Today");
    case HistoryDateFilter::week:
        return QStringLiteral("This Week");
    case HistoryDateFilter::month:
        return QStringLiteral("This Month");
    }
    return {};
}

} // namespace velmora
