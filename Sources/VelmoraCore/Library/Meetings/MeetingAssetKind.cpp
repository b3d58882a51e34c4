/*
 * Maps each asset kind to its raw text and back; a new kind needs both a case in the switch and an
 * entry in allMeetingAssetKinds, which the reverse lookup is given.
 */
#include "MeetingAssetKind.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(MeetingAssetKind value) {
    switch (value) {
    case MeetingAssetKind::microphone:
        return QStringLiteral("microphone");
    case MeetingAssetKind::systemAudio:
        return QStringLiteral("systemAudio");
    case MeetingAssetKind::importedFile:
        return QStringLiteral("importedFile");
    case MeetingAssetKind::mixedOutput:
        return QStringLiteral("mixedOutput");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<MeetingAssetKind> meetingAssetKindFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allMeetingAssetKinds, rawValue);
}

} // namespace velmora
