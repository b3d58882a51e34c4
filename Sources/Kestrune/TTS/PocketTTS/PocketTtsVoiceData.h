#pragma once

#include "PocketTtsVoiceCacheSnapshot.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune {

// A voice to speak with: either a cloned voice's conditioning frames, or a
// shipped voice's cache snapshot.
struct PocketTtsVoiceData {
    // Conditioning frames of a cloned voice, frame-major, promptLength ×
    // 1024 values; empty for a shipped voice.
    std::vector<float> audioPrompt;
    // Prompt frames; 0 for a shipped voice.
    std::int64_t promptLength = 0;
    // Present for a shipped voice, absent for a cloned one.
    std::optional<PocketTtsVoiceCacheSnapshot> cacheSnapshot;

    friend bool operator==(const PocketTtsVoiceData&, const PocketTtsVoiceData&) = default;
};

} // namespace kestrune
