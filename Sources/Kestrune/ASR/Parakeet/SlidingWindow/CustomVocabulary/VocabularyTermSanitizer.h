#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// A vocabulary text made fit for matching, and what looked odd about it.
struct SanitizedVocabularyTerm {
    std::string sanitized;
    std::vector<std::string> warnings;

    friend bool operator==(const SanitizedVocabularyTerm&,
                           const SanitizedVocabularyTerm&) = default;
};

// Removes line breaks and white space other than the plain space from a
// text that holds control or format characters (other control and format
// characters stay), and warns, in this order, about control characters,
// diacritics, digits and characters that are neither letters, marks, blanks,
// "-" nor "'". Nothing is trimmed and the case is kept.
SanitizedVocabularyTerm sanitizeVocabularyTerm(std::string_view text);

} // namespace kestrune
