#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// Where a re-transcription may run: only on this computer. Stored and
// encoded as its raw value.
enum class TranscriptionReprocessBackendPolicy {
    localOnly,
};

inline constexpr std::array allTranscriptionReprocessBackendPolicies{
    TranscriptionReprocessBackendPolicy::localOnly,
};

QString toRawValue(TranscriptionReprocessBackendPolicy policy);
// Matches the raw values exactly; any other text yields nothing.
std::optional<TranscriptionReprocessBackendPolicy>
transcriptionReprocessBackendPolicyFromRawValue(const QString& rawValue);

} // namespace velmora
