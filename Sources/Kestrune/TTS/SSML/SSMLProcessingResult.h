#pragma once

#include "Kestrune/TTS/SSML/TtsPhoneticOverride.h"

#include <string>
#include <vector>

namespace kestrune {

// A synthesis text with its markup replaced by what is to be spoken.
struct SSMLProcessingResult {
    std::string text;
    // Sorted by word index.
    std::vector<TtsPhoneticOverride> phoneticOverrides;

    friend bool operator==(const SSMLProcessingResult&, const SSMLProcessingResult&) = default;
};

} // namespace kestrune
