#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// Progress of a meeting action item. Stored as its raw value, the case name.
enum class ActionItemStatus {
    open,
    completed,
    carried,
};

inline constexpr std::array allActionItemStatuses{
    ActionItemStatus::open,
    ActionItemStatus::completed,
    ActionItemStatus::carried,
};

QString toRawValue(ActionItemStatus value);
// Matches the raw values exactly (case-sensitive, no trimming).
std::optional<ActionItemStatus> actionItemStatusFromRawValue(const QString& rawValue);

} // namespace velmora
