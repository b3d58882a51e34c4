#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// What kind of audio source a meeting transcript came from. Stored as its raw value, the case name.
enum class MeetingTranscriptSourceRole {
    unknown,
    you,
    remoteSystem,
    importedFile,
};

inline constexpr std::array allMeetingTranscriptSourceRoles{
    MeetingTranscriptSourceRole::unknown,
    MeetingTranscriptSourceRole::you,
    MeetingTranscriptSourceRole::remoteSystem,
    MeetingTranscriptSourceRole::importedFile,
};

QString toRawValue(MeetingTranscriptSourceRole value);
// Matches the raw values exactly (case-sensitive, no trimming).
std::optional<MeetingTranscriptSourceRole>
meetingTranscriptSourceRoleFromRawValue(const QString& rawValue);

// The name a source is shown under when its transcript carries no label:
// "Speaker", "You", "Remote/System", "Imported file".
QString defaultLabel(MeetingTranscriptSourceRole role);

} // namespace velmora
