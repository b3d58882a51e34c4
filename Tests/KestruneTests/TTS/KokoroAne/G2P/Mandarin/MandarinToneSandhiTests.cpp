/*
 * Runs the erhua merge and the two tone sandhi variants over runs of syllables and compares the
 * results as text. A small notation serves both directions: syllables() parses "hua1 er2" and
 * text() writes the changed run back. The rules edit the run in place, so each table row parses a
 * fresh one. The variant guided by parts of speech also takes word ranges and one tag per range.
 */
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinErhua.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinToneSandhi.h"
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinToneSandhiPOS.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;
using WordRange = MandarinToneSandhiPOS::WordRange;

// "hua1 er2" → syllables; a trailing "r" on a syllable marks erhua.
std::vector<Syllable> syllables(const std::string& text) {
    std::vector<Syllable> result;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        // The flag has to come off before the tone is read, since the tone is then the last
        // character. "er2" ends in its digit and is not mistaken for a flagged syllable.
        const bool erhua = word.back() == 'r';
        if (erhua) {
            word.pop_back();
        }
        result.push_back({word.substr(0, word.size() - 1), word.back() - '0', erhua});
    }
    return result;
}

std::string text(const std::vector<Syllable>& syllables) {
    std::string result;
    for (const Syllable& syllable : syllables) {
        result += (result.empty() ? "" : " ") + syllable.base + std::to_string(syllable.tone) +
                  (syllable.erhua ? "r" : "");
    }
    return result;
}

TEST(MandarinErhuaTests, FoldsEveryErAfterAnotherSyllable) {
    struct Case {
        const char* before;
        const char* after;
    };
    // Any tone of er folds, but not at the start, after another er, or after a syllable that has
    // already taken one: "hua1 er2 er2" keeps its last er.
    const Case cases[] = {
        {"hua1 er2", "hua1r"},
        {"er2 hua1", "er2 hua1"},
        {"er2 er2", "er2 er2"},
        {"shi2 er4", "shi2r"},
        {"hua1 er2 er2", "hua1r er2"},
        {"er2", "er2"},
        {"na4 er5 you3 hua1 er2", "na4r you3 hua1r"},
    };
    for (const Case& c : cases) {
        std::vector<Syllable> run = syllables(c.before);
        MandarinErhua::merge(run);
        EXPECT_EQ(text(run), c.after) << c.before;
    }
    // An empty base gives the er nothing to attach to, so both syllables stay.
    std::vector<Syllable> afterEmpty{{"", 5, false}, {"er", 2, false}};
    MandarinErhua::merge(afterEmpty);
    EXPECT_EQ(afterEmpty.size(), 2u);
}

TEST(MandarinToneSandhiTests, BuYiAndThirdTonesOverTheRun) {
    struct Case {
        const char* before;
        const char* after;
    };
    // Repeated syllables fix the direction. In "bu4 bu4 shi4" the first bu sees the second one
    // still at tone 4 and becomes bu2; working from the right it would see bu2 and keep its tone.
    // A neutral tone between third tones ends their run.
    const Case cases[] = {
        {"bu4 shi4", "bu2 shi4"},
        {"bu4 hao3", "bu4 hao3"},
        {"yi1 ban1", "yi4 ban1"},
        {"yi1 ding4", "yi2 ding4"},
        {"yi1 ge5", "yi1 ge5"},
        {"ban1 yi1", "ban1 yi1"},
        {"ni3 hao3", "ni2 hao3"},
        {"zhan3 lan3 guan3", "zhan2 lan2 guan3"},
        {"yi1 yi1 ban1", "yi4 yi4 ban1"},
        {"bu4 bu4 shi4", "bu2 bu2 shi4"},
        {"ni3 hao3 ma5 wo3 hen3 hao3", "ni2 hao3 ma5 wo2 hen2 hao3"},
        {"hao3", "hao3"},
        {"yi1", "yi1"},
    };
    for (const Case& c : cases) {
        std::vector<Syllable> run = syllables(c.before);
        MandarinToneSandhi::apply(run);
        EXPECT_EQ(text(run), c.after) << c.before;
    }
}

TEST(MandarinToneSandhiPOSTests, WordsAndTagsGuideTheRules) {
    struct Case {
        const char* before;
        // Ranges are half-open indices into the syllables: {0, 2} covers the first two.
        std::vector<WordRange> words;
        std::vector<std::string> tags;
        const char* after;
    };
    // For "mai3 ma3 hao3" the order of the rules matters. The in-word rule first makes mai2, then
    // the boundary rule makes ma2. The other way round, mai3 would already be followed by a second
    // tone and stay unchanged.
    const Case cases[] = {
        // A-bu-A keeps bu4.
        {"shi4 bu4 shi4", {{0, 1}, {1, 2}, {2, 3}}, {"v", "d", "v"}, "shi4 bu4 shi4"},
        {"bu4 shi4", {{0, 2}}, {"v"}, "bu2 shi4"},
        // A numeral yi standing alone keeps its tone; inside a word it changes.
        {"yi1 ge4", {{0, 1}, {1, 2}}, {"m", "q"}, "yi1 ge4"},
        {"yi1 ge4", {{0, 2}}, {"m"}, "yi2 ge4"},
        {"yi1 ding4", {{0, 1}, {1, 2}}, {"d", "d"}, "yi2 ding4"},
        {"yi1 ge5", {{0, 2}}, {"m"}, "yi1 ge5"},
        // The boundary rule, and the in-word rule before it.
        {"ni3 hao3", {{0, 1}, {1, 2}}, {"r", "a"}, "ni2 hao3"},
        {"mai3 ma3 hao3", {{0, 2}, {2, 3}}, {"v", "a"}, "mai2 ma2 hao3"},
        // Pairs are taken left to right, each seeing the changes before it.
        {"wo3 ye3 hao3", {{0, 1}, {1, 2}, {2, 3}}, {"r", "d", "a"}, "wo2 ye2 hao3"},
        // Ranges reaching past the run are cut to it.
        {"ni3 hao3", {{-3, 1}, {1, 9}}, {"r", "a"}, "ni2 hao3"},
        {"hao3", {{0, 1}}, {"a"}, "hao3"},
    };
    for (const Case& c : cases) {
        std::vector<Syllable> run = syllables(c.before);
        MandarinToneSandhiPOS::apply(run, c.words, c.tags);
        EXPECT_EQ(text(run), c.after) << c.before;
    }
}

} // namespace
} // namespace kestrune
