/*
 * Maps each transcript source role to its stored raw value and to its display label, and maps raw
 * values back to roles. A new role needs a case in both switches and an entry in the list of all
 * roles.
 */
#include "MeetingTranscriptSourceRole.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(MeetingTranscriptSourceRole value) {
    switch (value) {
    case MeetingTranscriptSourceRole::unknown:
        return QStringLiteral("unknown");
    case MeetingTranscriptSourceRole::you:
        return QStringLiteral("you");
    case MeetingTranscriptSourceRole::remoteSystem:
        return QStringLiteral("remoteSystem");
    case MeetingTranscriptSourceRole::importedFile:
        return QStringLiteral("importedFile");
    }
    // Reached only by a value outside the enumerators, for example from a cast; that is undefined
    // behaviour, so callers must pass a real role.
    Q_UNREACHABLE();
    return {};
}

std::optional<MeetingTranscriptSourceRole>
meetingTranscriptSourceRoleFromRawValue(const QString& rawValue) {
    // The search covers only the listed roles, so one left out of the array could be written but
    // not read back.
    return enumFromRawValue(allMeetingTranscriptSourceRoles, rawValue);
}

// These texts are for display and are not what toJson stores, so rewording one leaves stored
// transcripts readable.
QString defaultLabel(MeetingTranscriptSourceRole role) {
    switch (role) {
    case MeetingTranscriptSourceRole::unknown:
        return QStringLiteral("Speaker");
    case MeetingTranscriptSourceRole::you:
        return QStringLiteral("You");
    case MeetingTranscriptSourceRole::remoteSystem:
        return QStringLiteral("Remote/System");
    case MeetingTranscriptSourceRole::importedFile:
        return QStringLiteral("Imported file");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
