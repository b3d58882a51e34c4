#pragma once

#include "MandarinPinyinNormalizer.h"

#include <vector>

namespace kestrune {

// Folds a separate "er" syllable into the syllable before it as an
// r-suffix.
class MandarinErhua {
public:
    MandarinErhua() = delete;

    // From the end of the run backwards: an "er" after a syllable that is
    // neither empty nor "er" is removed and that syllable gets erhua. Only
    // the base decides, so an "er" at the start or after another "er"
    // stays a syllable of its own.
    static void merge(std::vector<MandarinPinyinNormalizer::Syllable>& syllables);
};

} // namespace kestrune
