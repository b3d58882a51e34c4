#pragma once

#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessProfile.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

class UserDefaultsStore;

// The decoding settings of one whisper.cpp decode. The values written here
// are the ones used when a caller gives none.
struct WhisperAdvancedParams {
    float temperature = 0.0F;
    // 1 or more: beam search with that many beams; 0 or less: greedy.
    std::int32_t beamSize = -1;
    float entropyThreshold = 2.4F;
    float temperatureIncrement = 0.2F;
    float logprobThreshold = -1.0F;
    float noSpeechThreshold = 0.6F;
    bool suppressNonSpeechTokens = true;
    // Translate into English.
    bool translate = false;
    // For the caller's information only; whisper.cpp always translates into
    // English.
    std::optional<QString> targetLanguage{};
    // Do not carry the previous decode's text on this context into this one.
    bool noContext = false;
    // Absent and empty both mean no prompt.
    std::optional<QString> initialPrompt{};

    bool operator==(const WhisperAdvancedParams&) const = default;

    // The user's settings from a preferences store: temperature
    // ("whisperTemperature", else 0), beam size ("whisperBeamSize", else 0:
    // greedy) and entropy threshold ("whisperEntropyThreshold", else 2.4);
    // translate when "translationEnabled" is on and "translationTargetLanguage"
    // (else "en") is English in any letter case. The other values are fixed.
    static WhisperAdvancedParams from(const UserDefaultsStore& defaults, bool noContext);

    // A copy that drops the decoder context when the profile resets it
    // between speech regions; otherwise an unchanged copy.
    WhisperAdvancedParams
    applying(const std::optional<TranscriptionReprocessProfile>& reprocessProfile) const;
};

} // namespace velmora
