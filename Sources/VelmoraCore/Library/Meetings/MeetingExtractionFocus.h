#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// What a meeting template stresses in its summary. Stored as its raw value, the case name.
enum class MeetingExtractionFocus {
    actionItems,
    decisions,
    blockers,
    ideas,
    risks,
    questions,
};

inline constexpr std::array allMeetingExtractionFocuses{
    MeetingExtractionFocus::actionItems, MeetingExtractionFocus::decisions,
    MeetingExtractionFocus::blockers,    MeetingExtractionFocus::ideas,
    MeetingExtractionFocus::risks,       MeetingExtractionFocus::questions,
};

QString toRawValue(MeetingExtractionFocus value);
// Matches the raw values exactly (case-sensitive, no trimming).
std::optional<MeetingExtractionFocus> meetingExtractionFocusFromRawValue(const QString& rawValue);

} // namespace velmora
