/*
 * Changes tones in place with the help of word ranges and tags. The bu and yi pass looks at
 * neighbouring syllables across the whole text and consults the words only for a numeral yi. The
 * third-tone pass then works on the words alone, so a syllable outside every range keeps its third
 * tone. All ranges go through clamped before they index the syllables.
 */
#include "MandarinToneSandhiPOS.h"

#include "MandarinToneSandhi.h"

#include <algorithm>
#include <array>

namespace kestrune {
namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;
using WordRange = MandarinToneSandhiPOS::WordRange;

// The part of the range that lies inside `count` syllables, as [begin, end).
std::pair<std::size_t, std::size_t> clamped(const WordRange& word, std::size_t count) {
    const auto size = static_cast<std::int64_t>(count);
    // The end is clamped to no less than begin, so a reversed range becomes empty. With 5
    // syllables, {2, 9} gives [2, 5) and {4, 1} gives [4, 4).
    const std::int64_t begin = std::clamp<std::int64_t>(word.lowerBound, 0, size);
    const std::int64_t end = std::clamp<std::int64_t>(word.upperBound, begin, size);
    return {static_cast<std::size_t>(begin), static_cast<std::size_t>(end)};
}

// For each syllable, the index of the word whose range holds it; -1 when
// none does.
std::vector<std::int64_t> wordIndices(std::size_t count, const std::vector<WordRange>& words) {
    std::vector<std::int64_t> indices(count, -1);
    for (std::size_t word = 0; word < words.size(); ++word) {
        const auto [begin, end] = clamped(words[word], count);
        for (std::size_t i = begin; i < end; ++i) {
            // Where ranges overlap, the later word wins.
            indices[i] = static_cast<std::int64_t>(word);
        }
    }
    return indices;
}

void applyBuYiSandhi(std::vector<Syllable>& syllables, const std::vector<WordRange>& words,
                     const std::vector<std::string>& tags) {
    constexpr std::array<int, 4> yiTones{4, 4, 4, 2};
    const std::vector<std::int64_t> wordOf = wordIndices(syllables.size(), words);
    for (std::size_t i = 0; i + 1 < syllables.size(); ++i) {
        Syllable& current = syllables[i];
        const Syllable& next = syllables[i + 1];
        if (current.base == "bu" && current.tone == 4 && next.tone == 4) {
            // Only the base letters are compared, not the tones: shi4 bu4 shi4 keeps bu4.
            const bool questionForm = i > 0 && syllables[i - 1].base == next.base;
            if (!questionForm) {
                current.tone = 2;
            }
        } else if (current.base == "yi" && current.tone == 1) {
            const std::int64_t word = wordOf[i];
            // The index is valid for words but tags may be shorter; a yi whose word has no tag is
            // treated as an ordinary one.
            const bool standaloneNumeral =
                word >= 0 && word < static_cast<std::int64_t>(tags.size()) &&
                words[static_cast<std::size_t>(word)].upperBound -
                        words[static_cast<std::size_t>(word)].lowerBound ==
                    1 &&
                tags[static_cast<std::size_t>(word)] == "m";
            // The tone test keeps the index within the four entries. Before a neutral tone yi
            // stays at 1.
            if (!standaloneNumeral && next.tone >= 1 && next.tone <= 4) {
                current.tone = yiTones[static_cast<std::size_t>(next.tone - 1)];
            }
        }
    }
}

void applyThirdToneSandhi(std::vector<Syllable>& syllables, const std::vector<WordRange>& words) {
    // The words must be finished before their boundaries are looked at. Tones [3 3][3] become [2
    // 3][3] here and [2 2][3] below; the other way round they would end as [3 2][3].
    for (const WordRange& word : words) {
        const auto [begin, end] = clamped(word, syllables.size());
        MandarinToneSandhi::applyThirdToneRule(std::span(syllables).subspan(begin, end - begin));
    }
    // Boundaries are taken from left to right, since each step reads the next word's first tone
    // before that word can change. Three one-syllable words 3, 3, 3 become 2, 2, 3; from the right
    // they would give 3, 2, 3.
    for (std::size_t k = 1; k < words.size(); ++k) {
        const auto [previousBegin, previousEnd] = clamped(words[k - 1], syllables.size());
        const auto [begin, end] = clamped(words[k], syllables.size());
        // An empty word has no last or first syllable to compare, and previousEnd - 1 could wrap
        // at 0.
        if (previousBegin == previousEnd || begin == end) {
            continue;
        }
        Syllable& last = syllables[previousEnd - 1];
        if (last.tone == 3 && syllables[begin].tone == 3) {
            last.tone = 2;
        }
    }
}

} // namespace

void MandarinToneSandhiPOS::apply(std::vector<Syllable>& syllables,
                                  const std::vector<WordRange>& words,
                                  const std::vector<std::string>& tags) {
    if (syllables.size() < 2) {
        return;
    }
    applyBuYiSandhi(syllables, words, tags);
    applyThirdToneSandhi(syllables, words);
}

} // namespace kestrune
