/*
 * Checks how a chunk is made ready for synthesis. The start of a sentence gets a capital, a
 * closing mark and, when short, leading spaces and a higher frame count; a mid-sentence chunk has
 * only its white space tidied. Quote rewriting and word splitting are tested on their own as well,
 * because the normalised result depends on both.
 */
#include "Kestrune/TTS/PocketTTS/PocketTtsTextNormalization.h"

#include <gtest/gtest.h>

namespace kestrune::PocketTtsSynthesizer {
namespace {

// Put before sentence starts of fewer than five words.
const std::string padding(8, ' ');

TEST(PocketTtsTextNormalizationTests, SentenceStartsAndMidSentenceChunks) {
    struct Case {
        const char* name;
        std::string text;
        bool isMidSentence;
        NormalizedText expected;
    };
    // "hello there," loses its comma, gains a capital and a period and, having two words, gets the
    // padding and a count of 3; five words already give no padding and 1. Text with nothing left
    // after trimming becomes the padding alone, without a period. A capital may be longer than its
    // letter: U+00DF turns into "SS". Mid-sentence text keeps its trailing comma and stays
    // unpadded however short it is.
    const std::vector<Case> cases{
        {"short start is padded", "hello there,", false, {padding + "Hello there.", 3}},
        {"five words are not short",
         "one two three four five",
         false,
         {"One two three four five.", 1}},
        {"mid-sentence is only tidied", "and then,", true, {"and then,", 1}},
        {"mid-sentence short text keeps one frame", "  a\n\tb   c  ", true, {"a b c", 1}},
        {"empty start", "", false, {padding, 3}},
        {"blank start", " \n\t ", false, {padding, 3}},
        {"all trailing clause punctuation goes",
         "we went home at last,;:",
         false,
         {"We went home at last.", 1}},
        {"final question mark stays",
         "did you see it coming?",
         false,
         {"Did you see it coming?", 1}},
        {"punctuation only", ",;:", false, {padding, 3}},
        {"white space runs collapse",
         "one\n\ntwo\tthree  four   five six",
         false,
         {"One two three four five six.", 1}},
        {"first character not a letter",
         "42 is the answer to it",
         false,
         {"42 is the answer to it.", 1}},
        {"non-ASCII capital",
         "\u00E9b\u00E8ne noire",
         false,
         {padding + "\u00C9b\u00E8ne noire.", 3}},
        {"capital of several characters",
         "\u00DFo what now then go",
         false,
         {"SSo what now then go.", 1}},
        {"curly quotes",
         "\u201Chi\u201D she said \u2018ok\u2019 now",
         false,
         {"\"hi\" she said 'ok' now.", 1}},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(normalizeText(testCase.text, testCase.isMidSentence, PocketTtsLanguage::english),
                  testCase.expected)
            << testCase.name;
    }
}

TEST(PocketTtsTextNormalizationTests, GuillemetsAndNoBreakSpacesAreRewrittenForFrenchOnly) {
    const std::string text = "\u00ABoui\u00BB\u00A0dit-il\u202Fdoucement";
    EXPECT_EQ(rewriteQuotes(text, PocketTtsLanguage::french24L), "\"oui\" dit-il doucement");
    // These languages must return the text unchanged, no-break spaces included.
    for (const PocketTtsLanguage language :
         {PocketTtsLanguage::english, PocketTtsLanguage::german24L, PocketTtsLanguage::spanish}) {
        EXPECT_EQ(rewriteQuotes(text, language), text);
    }
    // The first character is now a quote, so "oui" keeps its small letter. Three words remain,
    // hence the padding.
    EXPECT_EQ(normalizeText(text, false, PocketTtsLanguage::french24L),
              (NormalizedText{padding + "\"oui\" dit-il doucement.", 3}));
    // Elsewhere the guillemets stay; no-break spaces are white space to the
    // run collapsing all the same.
    EXPECT_EQ(normalizeText("\u00ABoui\u00BB", false, PocketTtsLanguage::english),
              (NormalizedText{padding + "\u00ABoui\u00BB.", 3}));
}

TEST(PocketTtsTextNormalizationTests, WordsSplitOnSpacesOnly) {
    // A tab does not separate words, so white space has to be collapsed before words are counted.
    // Leading, trailing and repeated spaces yield no empty words.
    EXPECT_EQ(words("  a  b\tc "), (std::vector<std::string>{"a", "b\tc"}));
    EXPECT_TRUE(words("").empty());
    EXPECT_TRUE(words("   ").empty());
}

} // namespace
} // namespace kestrune::PocketTtsSynthesizer
