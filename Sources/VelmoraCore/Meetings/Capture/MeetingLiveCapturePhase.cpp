/*
 * Converts capture phases to their raw strings and back.
 */
#include "MeetingLiveCapturePhase.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(MeetingLiveCapturePhase value) {
    switch (value) {
    case MeetingLiveCapturePhase::idle:
        return QStringLiteral("idle");
    case MeetingLiveCapturePhase::starting:
        return QStringLiteral("starting");
    case MeetingLiveCapturePhase::capturing:
        return QStringLiteral("capturing");
    case MeetingLiveCapturePhase::stopping:
        return QStringLiteral("stopping");
    }
    // Reaching this is undefined behaviour, so a new phase needs a case above, and an entry in
    // allMeetingLiveCapturePhases to be found from its raw value.
    Q_UNREACHABLE();
    return {};
}

std::optional<MeetingLiveCapturePhase>
meetingLiveCapturePhaseFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allMeetingLiveCapturePhases, rawValue);
}

} // namespace velmora
