#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// Whether the decoder keeps its default handling of prior text, or starts
// each speech region without it. Stored and encoded as its raw value.
enum class TranscriptionDecoderContextPolicy {
    backendDefault,
    resetBetweenSpeechRegions,
};

inline constexpr std::array allTranscriptionDecoderContextPolicies{
    TranscriptionDecoderContextPolicy::backendDefault,
    TranscriptionDecoderContextPolicy::resetBetweenSpeechRegions,
};

QString toRawValue(TranscriptionDecoderContextPolicy policy);
// Matches the raw values exactly; any other text yields nothing.
std::optional<TranscriptionDecoderContextPolicy>
transcriptionDecoderContextPolicyFromRawValue(const QString& rawValue);

} // namespace velmora
