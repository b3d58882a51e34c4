#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// Which source an audio file of a meeting holds. The raw value (the case name) is also the folder
// the asset store keeps files of that kind in.
enum class MeetingAssetKind {
    microphone,
    systemAudio,
    importedFile,
    mixedOutput,
};

inline constexpr std::array allMeetingAssetKinds{
    MeetingAssetKind::microphone,
    MeetingAssetKind::systemAudio,
    MeetingAssetKind::importedFile,
    MeetingAssetKind::mixedOutput,
};

QString toRawValue(MeetingAssetKind value);
// Matches the raw values exactly (case-sensitive, no trimming).
std::optional<MeetingAssetKind> meetingAssetKindFromRawValue(const QString& rawValue);

} // namespace velmora
