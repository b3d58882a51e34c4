#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The tabs of one meeting's detail, in the order the tab picker shows them.
enum class MeetingDetailTab {
    transcript,
    summary,
    intelligence,
};

inline constexpr std::array allMeetingDetailTabs{
    MeetingDetailTab::transcript,
    MeetingDetailTab::summary,
    MeetingDetailTab::intelligence,
};

QString toRawValue(MeetingDetailTab tab);
// Matches the raw values exactly; any other text yields no tab.
std::optional<MeetingDetailTab> meetingDetailTabFromRawValue(const QString& rawValue);
// "Transcript", "Summary", "Intelligence".
QString title(MeetingDetailTab tab);

} // namespace velmora
