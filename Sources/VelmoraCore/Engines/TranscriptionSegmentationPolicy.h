#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// How a local re-transcription cuts the audio: the engine's usual chunking,
// or windows at detected speech regions. Stored and encoded as its raw value.
enum class TranscriptionSegmentationPolicy {
    current,
    speechAwareVAD,
};

inline constexpr std::array allTranscriptionSegmentationPolicies{
    TranscriptionSegmentationPolicy::current,
    TranscriptionSegmentationPolicy::speechAwareVAD,
};

QString toRawValue(TranscriptionSegmentationPolicy policy);
// Matches the raw values exactly; any other text yields nothing.
std::optional<TranscriptionSegmentationPolicy>
transcriptionSegmentationPolicyFromRawValue(const QString& rawValue);

} // namespace velmora
