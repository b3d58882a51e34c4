/*
 * Rewrites tones in place, looking only at neighbouring syllables and never at word limits. The bu
 * and yi pass goes from left to right, then applyThirdToneRule handles runs of third tones.
 */
#include "MandarinToneSandhi.h"

namespace kestrune {

void MandarinToneSandhi::apply(std::vector<MandarinPinyinNormalizer::Syllable>& syllables) {
    if (syllables.size() < 2) {
        return;
    }
    for (std::size_t i = 1; i < syllables.size(); ++i) {
        MandarinPinyinNormalizer::Syllable& current = syllables[i - 1];
        // The next syllable has not been changed yet, so bu4 bu4 shi4 becomes bu2 bu2 shi4.
        const int nextTone = syllables[i].tone;
        if (current.base == "bu" && current.tone == 4 && nextTone == 4) {
            current.tone = 2;
        } else if (current.base == "yi" && current.tone == 1) {
            if (nextTone >= 1 && nextTone <= 3) {
                current.tone = 4;
            } else if (nextTone == 4) {
                current.tone = 2;
            }
        }
    }
    applyThirdToneRule(syllables);
}

void MandarinToneSandhi::applyThirdToneRule(
    std::span<MandarinPinyinNormalizer::Syllable> syllables) {
    std::size_t start = 0;
    while (start < syllables.size()) {
        if (syllables[start].tone != 3) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < syllables.size() && syllables[end].tone == 3) {
            ++end;
        }
        // The last syllable of the run keeps tone 3. For tones 3 3 5 3 the first run ends at index
        // 2, giving 2 3 5 3.
        for (std::size_t i = start; i + 1 < end; ++i) {
            syllables[i].tone = 2;
        }
        start = end;
    }
}

} // namespace kestrune
