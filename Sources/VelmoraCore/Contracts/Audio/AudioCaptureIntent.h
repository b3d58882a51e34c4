#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The purpose a capture records for; each purpose remembers its own input
// source. Stored and encoded as its raw value.
enum class AudioCaptureIntent {
    dictation,
    meetingMicrophone,
    meetingSystemAudio,
    advanced,
};

inline constexpr std::array allAudioCaptureIntents{
    AudioCaptureIntent::dictation,
    AudioCaptureIntent::meetingMicrophone,
    AudioCaptureIntent::meetingSystemAudio,
    AudioCaptureIntent::advanced,
};

QString toRawValue(AudioCaptureIntent intent);
// Matches the raw values exactly and case-sensitively; any other text yields
// nothing.
std::optional<AudioCaptureIntent> audioCaptureIntentFromRawValue(const QString& rawValue);

} // namespace velmora
