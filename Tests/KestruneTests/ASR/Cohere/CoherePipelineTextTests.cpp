/*
 * Checks the two text steps that need no model: joining the token streams of overlapping windows
 * and turning tokens into text. Both are static functions fed from tables of inputs and expected
 * results.
 */
#include "Kestrune/ASR/Cohere/CoherePipeline.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using Tokens = std::vector<std::int32_t>;

TEST(CoherePipelineTextTests, MergeDropsTheOverlapOnlyForALongEnoughRun) {
    struct Case {
        const char* name;
        Tokens prefix;
        Tokens suffix;
        Tokens expected;
    };
    const Case cases[] = {
        {"run of four joins", {1, 2, 3, 4, 5, 6}, {3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"run of three keeps both",
         {1, 2, 3, 4, 5, 6},
         {9, 4, 5, 6, 7},
         {1, 2, 3, 4, 5, 6, 9, 4, 5, 6, 7}},
        {"first of two equal runs wins",
         {1, 2, 3, 4, 9, 5, 6, 7, 8},
         {5, 6, 7, 8, 0, 1, 2, 3, 4, 7},
         {1, 2, 3, 4, 9, 5, 6, 7, 8, 7}},
        {"empty prefix", {}, {1, 2}, {1, 2}},
        {"empty suffix", {1, 2}, {}, {1, 2}},
    };
    for (const Case& test : cases) {
        // The prefix is kept whole and only the suffix is cut, up to the end of the common run.
        // With two runs of four, the one starting earlier in the prefix counts: 1 2 3 4 ends just
        // before the suffix's last 7, so only that 7 is added.
        EXPECT_EQ(CoherePipeline::mergeTokenStreams(test.prefix, test.suffix, 32, 4), test.expected)
            << test.name;
    }
}

TEST(CoherePipelineTextTests, MergeLooksOnlyAtTheWindowsOfEitherStream) {
    // The common run 1 2 3 4 lies outside a three-token tail.
    EXPECT_EQ(
        CoherePipeline::mergeTokenStreams(Tokens{1, 2, 3, 4, 5, 6, 7}, Tokens{1, 2, 3, 4, 8}, 3, 4),
        (Tokens{1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 8}));
    // A window of 0 tokens leaves nothing to compare.
    EXPECT_EQ(CoherePipeline::mergeTokenStreams(Tokens{1, 2, 3, 4}, Tokens{1, 2, 3, 4}, 0, 4),
              (Tokens{1, 2, 3, 4, 1, 2, 3, 4}));
}

// Ids 1 and 4 are left out although a case below uses them, so it also covers ids without an
// entry.
const CoherePipeline::Vocabulary vocabulary{
    {0, "<unk>"},
    {3, "<|endoftext|>"},
    {5, "<|pnc|>"},
    {20, "\xE2\x96\x81hello"},
    {21, "\xE2\x96\x81world"},
    {22, "<0xE4>"},
    {23, "<0xB8>"},
    {24, "<0xAD>"},
    {25, "<0x80>"},
    {26, ""},
    {27, "<0xe4>"},
    {28, "<0xG0>"},
    {29, "<0x100>"},
    {30, "\t\xE2\x96\x81"},
    {31, "a\nb"},
};

TEST(CoherePipelineTextTests, TokensBecomeTextThroughTheVocabulary) {
    struct Case {
        const char* name;
        Tokens tokens;
        std::string expected;
    };
    const Case cases[] = {
        {"nothing", {}, ""},
        {"only special and control tokens", {0, 3, 4, 5, 1}, ""},
        {"word marks become single spaces, leading one trimmed", {20, 21}, "hello world"},
        {"byte pieces make one character between words",
         {20, 22, 23, 24, 21},
         "hello\xE4\xB8\xAD world"}, // 中
        {"lower-case hex digits", {27, 23, 24}, "\xE4\xB8\xAD"},
        {"a lone continuation byte", {25}, "\xEF\xBF\xBD"},
        {"unknown, empty and malformed byte pieces", {99, 26, 28, 29}, "<0xG0><0x100>"},
        {"blanks trimmed, line breaks kept", {30, 31, 30}, "a\nb"},
    };
    for (const Case& test : cases) {
        // Byte pieces are gathered until a character is complete: E4 B8 AD becomes one character,
        // while a lone 80 becomes U+FFFD. Only two hex digits make a byte piece, so <0xG0> and
        // <0x100> stay as plain text.
        EXPECT_EQ(CoherePipeline::convertTokensToText(test.tokens, vocabulary), test.expected)
            << test.name;
    }
}

} // namespace
} // namespace kestrune
