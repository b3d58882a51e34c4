#pragma once

#include "MandarinPinyinNormalizer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// The tone changes of MandarinToneSandhi for a caller that knows the words
// and their part-of-speech tags: bu keeps its tone in the A-bu-A question
// form, a numeral yi standing alone keeps its tone, and the third-tone rule
// runs inside each word and then across word boundaries.
class MandarinToneSandhiPOS {
public:
    // The half-open range of syllable indices of one word.
    struct WordRange {
        std::int64_t lowerBound = 0;
        std::int64_t upperBound = 0;

        friend bool operator==(const WordRange&, const WordRange&) = default;
    };

    MandarinToneSandhiPOS() = delete;

    // `words` in order, `tags` one per word ("m" for a numeral). Indices of
    // a range that lie outside the syllables are ignored. A run of one
    // syllable never changes.
    static void apply(std::vector<MandarinPinyinNormalizer::Syllable>& syllables,
                      const std::vector<WordRange>& words, const std::vector<std::string>& tags);
};

} // namespace kestrune
