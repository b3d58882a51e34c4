/*
 * Translates a template's extraction focus to and from its stored text; a new focus needs both a
 * case in the switch and an entry in allMeetingExtractionFocuses.
 */
#include "MeetingExtractionFocus.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(MeetingExtractionFocus value) {
    switch (value) {
    case MeetingExtractionFocus::actionItems:
        return QStringLiteral("actionItems");
    case MeetingExtractionFocus::decisions:
        return QStringLiteral("decisions");
    case MeetingExtractionFocus::blockers:
        return QStringLiteral("blockers");
    case MeetingExtractionFocus::ideas:
        return QStringLiteral("ideas");
    case MeetingExtractionFocus::risks:
        return QStringLiteral("risks");
    case MeetingExtractionFocus::questions:
        return QStringLiteral("questions");
    }
    // Every enumerator returns above, so a caller must not pass a number cast to the enum that
    // matches none of them.
    Q_UNREACHABLE();
    return {};
}

std::optional<MeetingExtractionFocus> meetingExtractionFocusFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allMeetingExtractionFocuses, rawValue);
}

} // namespace velmora
