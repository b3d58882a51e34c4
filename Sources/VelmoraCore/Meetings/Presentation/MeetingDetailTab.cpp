/*
 * Maps each meeting detail tab to a stable raw key and a display title, and parses a key back by
 * searching the shared tab list.
 */
#include "MeetingDetailTab.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(MeetingDetailTab tab) {
    switch (tab) {
    case MeetingDetailTab::transcript:
        return QStringLiteral("transcript");
    case MeetingDetailTab::summary:
        return QStringLiteral("summary");
    case MeetingDetailTab::intelligence:
        return QStringLiteral("intelligence");
    }
    Q_UNREACHABLE();
    return {};
}

// The candidates are those in allMeetingDetailTabs, so a new tab needs an entry there as well as a
// case in both switches.
std::optional<MeetingDetailTab> meetingDetailTabFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allMeetingDetailTabs, rawValue);
}

QString title(MeetingDetailTab tab) {
    switch (tab) {
    case MeetingDetailTab::transcript:
        return QStringLiteral("Transcript");
    case MeetingDetailTab::summary:
        return QStringLiteral("Summary");
    case MeetingDetailTab::intelligence:
        return QStringLiteral("Intelligence");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
