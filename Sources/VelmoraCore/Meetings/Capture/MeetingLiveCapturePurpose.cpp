/*
 * Converts capture purposes to their raw strings and back.
 */
#include "MeetingLiveCapturePurpose.h"

namespace velmora {

QString toRawValue(MeetingLiveCapturePurpose value) {
    switch (value) {
    case MeetingLiveCapturePurpose::meeting:
        return QStringLiteral("meeting");
    case MeetingLiveCapturePurpose::testCapture:
        return QStringLiteral("testCapture");
    }
    return {};
}

std::optional<MeetingLiveCapturePurpose>
meetingLiveCapturePurposeFromRawValue(const QString& rawValue) {
    // Comparing through toRawValue keeps both directions in step, but a new purpose must also join
    // this list or its raw value reads as nullopt.
    for (const MeetingLiveCapturePurpose value :
         {MeetingLiveCapturePurpose::meeting, MeetingLiveCapturePurpose::testCapture}) {
        if (toRawValue(value) == rawValue) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace velmora
