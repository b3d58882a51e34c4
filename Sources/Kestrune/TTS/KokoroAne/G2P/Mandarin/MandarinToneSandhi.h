#pragma once

#include "MandarinPinyinNormalizer.h"

#include <span>
#include <vector>

namespace kestrune {

// The tone changes of 不 (bu), 一 (yi) and of consecutive third tones over a
// whole run of syllables.
class MandarinToneSandhi {
public:
    MandarinToneSandhi() = delete;

    // First bu and yi, each reading the next syllable's tone before that
    // syllable is itself considered (bu4 before a fourth tone becomes bu2;
    // yi1 becomes yi4 before tones 1 to 3 and yi2 before tone 4), then the
    // third-tone rule. A run of one syllable never changes.
    static void apply(std::vector<MandarinPinyinNormalizer::Syllable>& syllables);

    // In every maximal run of two or more consecutive third tones, all but
    // the last become second tones (3-3-3 → 2-2-3).
    static void applyThirdToneRule(std::span<MandarinPinyinNormalizer::Syllable> syllables);
};

} // namespace kestrune
