#pragma once

#include <string>
#include <vector>

namespace kestrune {

// A pronunciation forced for one word of a synthesis text.
struct TtsPhoneticOverride {
    // Words counted before the tagged word.
    int wordIndex = 0;
    // The phoneme value split into tokens at blanks.
    std::vector<std::string> tokens;
    // Every scalar of the phoneme value, blanks included, in order.
    std::vector<std::string> scalarTokens;
    // The phoneme value exactly as written.
    std::string raw;
    // The tagged word, without surrounding blanks.
    std::string word;

    friend bool operator==(const TtsPhoneticOverride&, const TtsPhoneticOverride&) = default;
};

} // namespace kestrune
