/*
 * Puts pairs of transcript and rewrite through EnhancementOutputGuard::isAcceptable and checks
 * which rewrites still count as the same text. The rows sit on both sides of two limits, word
 * count and share of words changed. Letter case, punctuation around words and the kind of white
 * space between them must not count as changes.
 */
#include "VelmoraCore/Enhancement/EnhancementOutputGuard.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(EnhancementOutputGuardTests, KeepsRewritesThatAreStillTheTranscript) {
    struct Case {
        const char* name;
        QString original;
        QString enhanced;
        bool expected;
    };
    const QString tenWords = QStringLiteral("one two three four five six seven eight nine ten");
    // The limits are inclusive: ten words may shrink to five but not four, and four may grow to
    // eight but not nine. The answer about France has six words like its question, so length
    // cannot reject it; two words dropped and two added do.
    const Case cases[] = {
        {"filler removed and punctuation added", "um so I think we should ship it",
         "So I think we should ship it.", true},
        {"only capitalisation and punctuation changed", "hello there how are you",
         "Hello there, how are you?", true},
        {"punctuation of any script is trimmed", "hello world", "«Hello» ¡world!", true},
        {"line breaks and tabs separate words", "a b c d", "A\nB\tC\r\nD", true},
        {"far too short is rejected before distance", tenWords, "one two three four", false},
        {"half the words is still allowed", tenWords, "one two three four five", true},
        {"double the words is still allowed", "ship it now please",
         "ship it now please and tell the team", true},
        {"more than double is rejected", "ship it now please",
         "ship it now please and tell the whole team", false},
        {"an answer instead of the transcript", "what is the capital of france",
         "The capital of France is Paris.", false},
        {"three of five words replaced is the limit", "alpha beta gamma delta epsilon",
         "alpha beta one two three", true},
        {"four of five words replaced is too many", "alpha beta gamma delta epsilon",
         "alpha one two three four", false},
        {"an empty transcript accepts anything", " \n ", "An invented paragraph.", true},
        {"a blank rewrite of a transcript is rejected", "keep this", " \n\t", false},
    };
    for (const Case& testCase : cases) {
        // The rewrite is passed first and the transcript second, the reverse of the table's order.
        EXPECT_EQ(EnhancementOutputGuard::isAcceptable(testCase.enhanced, testCase.original),
                  testCase.expected)
            << testCase.name;
    }
}

} // namespace
} // namespace velmora
