#pragma once

#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessProfile.h"

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// How an imported recording is transcribed the first time: the ordinary
// path, or cutting at speech with a fresh decoder context for recordings
// with long gaps.
enum class MeetingImportProcessingPreference {
    standard,
    speechAware,
};

inline constexpr std::array allMeetingImportProcessingPreferences{
    MeetingImportProcessingPreference::standard,
    MeetingImportProcessingPreference::speechAware,
};

// "standard", "speechAware".
QString toRawValue(MeetingImportProcessingPreference preference);
// The segment title: "Standard", "Speech-aware".
QString title(MeetingImportProcessingPreference preference);
// The line shown under the choice.
QString explanation(MeetingImportProcessingPreference preference);
// None for the standard path; the speech-aware profile "forced-vad-no-context"
// otherwise.
std::optional<TranscriptionReprocessProfile>
initialReprocessProfile(MeetingImportProcessingPreference preference);

} // namespace velmora
