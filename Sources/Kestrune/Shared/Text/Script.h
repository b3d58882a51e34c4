#pragma once

namespace kestrune {

// The writing systems of the languages a caller may name.
enum class Script {
    latin,
    cyrillic,
    greek,
};

// Whether a token written in `script` may hold `scalar`. Control characters
// never; digits, punctuation and the space in every script; ASCII letters
// only in Latin; beyond ASCII, the script's own blocks (Latin-1 to Latin
// Extended-B, combining diacritics and Latin Extended Additional; Cyrillic;
// combining diacritics, Greek and Coptic, and Greek Extended).
bool acceptsScalar(Script script, char32_t scalar);

} // namespace kestrune
