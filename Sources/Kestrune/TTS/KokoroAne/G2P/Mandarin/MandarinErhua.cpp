/*
 * Merges in place from the back, so an erasure shifts only syllables that were already visited.
 */
#include "MandarinErhua.h"

namespace kestrune {

void MandarinErhua::merge(std::vector<MandarinPinyinNormalizer::Syllable>& syllables) {
    if (syllables.size() < 2) {
        return;
    }
    std::size_t index = syllables.size() - 1;
    while (index > 0) {
        MandarinPinyinNormalizer::Syllable& before = syllables[index - 1];
        if (syllables[index].base == "er" && !before.base.empty() && before.base != "er") {
            before.erhua = true;
            syllables.erase(syllables.begin() + static_cast<std::ptrdiff_t>(index));
            // The syllable that took the suffix is not "er", so it needs no visit of its own:
            // after a merge at index 4 the next is 2. At index 1 the unsigned subtraction would
            // wrap, hence the break.
            if (index < 2) {
                break;
            }
            index -= 2;
        } else {
            --index;
        }
    }
}

} // namespace kestrune
