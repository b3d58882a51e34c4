#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// How far a finished transcript can be trusted. Stored and encoded as its raw
// value.
enum class TranscriptQualityState {
    good,
    reviewRecommended,
    lowConfidence,
    likelyBroken,
    incompleteCapture,
    partial,
    processingFailed,
};

inline constexpr std::array allTranscriptQualityStates{
    TranscriptQualityState::good,
    TranscriptQualityState::reviewRecommended,
    TranscriptQualityState::lowConfidence,
    TranscriptQualityState::likelyBroken,
    TranscriptQualityState::incompleteCapture,
    TranscriptQualityState::partial,
    TranscriptQualityState::processingFailed,
};

QString toRawValue(TranscriptQualityState state);
// Matches the raw values exactly; any other text yields no state.
std::optional<TranscriptQualityState> transcriptQualityStateFromRawValue(const QString& rawValue);

} // namespace velmora
