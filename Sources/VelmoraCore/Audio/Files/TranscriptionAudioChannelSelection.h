#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// Which audio channel a local re-transcription uses: all channels mixed to
// mono, only the left or only the right channel, or the most active one.
// Stored and encoded as its raw value.
enum class TranscriptionAudioChannelSelection {
    standardMonoMix,
    left,
    right,
    dominantActiveChannel,
};

inline constexpr std::array allTranscriptionAudioChannelSelections{
    TranscriptionAudioChannelSelection::standardMonoMix,
    TranscriptionAudioChannelSelection::left,
    TranscriptionAudioChannelSelection::right,
    TranscriptionAudioChannelSelection::dominantActiveChannel,
};

QString toRawValue(TranscriptionAudioChannelSelection selection);
// Matches the raw values exactly; any other text yields nothing.
std::optional<TranscriptionAudioChannelSelection>
transcriptionAudioChannelSelectionFromRawValue(const QString& rawValue);

} // namespace velmora
