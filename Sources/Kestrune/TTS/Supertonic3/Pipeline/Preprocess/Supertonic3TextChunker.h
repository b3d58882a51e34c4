#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Cuts a text into the pieces that the Supertonic-3 models speak one at a
// time, each at most a given number of characters (user-perceived
// characters) long: at blank lines first, then at sentence ends, then at
// commas (which are dropped) and last at spaces. A word is never cut. Pure
// functions, usable from any thread.
class Supertonic3TextChunker {
public:
    // Words that end with a full stop but never end a sentence, compared
    // case-sensitively.
    static constexpr std::string_view abbreviations[] = {
        "Dr.",   "Mr.",  "Mrs.", "Ms.", "Prof.", "Sr.",  "Jr.", "St.",  "Ave.", "Rd.",   "Blvd.",
        "Dept.", "Inc.", "Ltd.", "Co.", "Corp.", "etc.", "vs.", "i.e.", "e.g.", "Ph.D.",
    };

    Supertonic3TextChunker() = delete;

    // The chunks in text order, each trimmed and not empty. Paragraphs are
    // never merged. A chunk is longer than `maxLen` only when it is a single
    // word longer than that. `maxLen` is positive.
    static std::vector<std::string> chunk(std::string_view text, int maxLen);
};

} // namespace kestrune
