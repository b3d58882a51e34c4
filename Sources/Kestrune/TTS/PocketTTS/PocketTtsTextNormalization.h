#pragma once

#include "PocketTtsLanguage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::PocketTtsSynthesizer {

// A chunk's text as the tokenizer gets it, and the frames the generator
// keeps producing after end of speech.
struct NormalizedText {
    std::string text;
    std::int64_t framesAfterEos = 0;

    friend bool operator==(const NormalizedText&, const NormalizedText&) = default;
};

// Curly single and double quotes become straight ones; for french24L the
// guillemets become '"' and the no-break and narrow no-break spaces plain
// spaces. Other languages keep guillemets and no-break spaces.
std::string rewriteQuotes(std::string_view text, PocketTtsLanguage language);

// The pieces of `text` between U+0020 spaces, without empty ones.
std::vector<std::string> words(std::string_view text);

// Trims, rewrites quotes and collapses white-space runs to one space. A
// chunk that starts a sentence also loses its trailing ",", ";" and ":",
// gets a capital first letter and a final "." unless it ends in ".", "!" or
// "?"; with fewer than five words it is led by eight spaces and keeps 3
// frames after end of speech instead of 1.
NormalizedText normalizeText(std::string_view text, bool isMidSentence, PocketTtsLanguage language);

} // namespace kestrune::PocketTtsSynthesizer
