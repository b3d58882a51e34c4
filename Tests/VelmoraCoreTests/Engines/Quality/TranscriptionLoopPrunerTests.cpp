/*
 * Feeds texts to the loop pruner and compares the results, mostly in full: the text, the flag that
 * something was pruned, and the count of copies taken out. Cases sit on both sides of the limits:
 * a two-word phrase goes at four copies and stays at three, a five-word sentence goes at three and
 * stays at two. Pruned text also has its spacing made uniform, while text without a loop has to
 * come back unchanged.
 */
#include "VelmoraCore/Engines/Quality/TranscriptionLoopPruner.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace transcriptionLoopPrunerTests {

QString repeated(const QString& phrase, int times, const QString& separator = " ") {
    QStringList copies;
    for (int copy = 0; copy < times; ++copy) {
        copies.append(phrase);
    }
    return copies.join(separator);
}

// The expected count is of copies, not words: "hello world" four times keeps one copy and expects
// 3, though six words go.
struct PruneCase {
    const char* name;
    QString input;
    QString expectedText;
    qint64 expectedRemoved;
};

TEST(TranscriptionLoopPrunerTests, RemovesBackToBackRepeatsKeepingTheFirstCopy) {
    // In the red fox case one pass cuts four "jumps high" to one, removing 3. That leaves "red fox
    // jumps high" three times in a row, from which the next pass removes 2, and the count adds up
    // to 5.
    const PruneCase cases[] = {
        {"two-token phrase four times, too short for the long pass", repeated("hello world", 4),
         "hello world", 3},
        {"a phrase with one common word is still a loop", repeated("the cat", 4), "the cat", 3},
        {"five-word sentence three times after leading words",
         "So anyway " + repeated("I will call you later", 3), "So anyway I will call you later", 2},
        {"copies differing in case and punctuation; the first stays as written",
         "Thank you. thank you THANK YOU! thank you,", "Thank you.", 3},
        {"the longest long phrase wins over its shorter inner repeat",
         repeated("one two three four one two three four", 3),
         "one two three four one two three four", 2},
        {"a loop spoils the first copy; the next pass removes the copies it brings together",
         "red fox " + repeated("jumps high", 4) + " " + repeated("red fox jumps high", 2),
         "red fox jumps high", 5},
        {"a 30-token phrase in a text of more than 95 tokens",
         "intro " + repeated("w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17 w18 w19 "
                             "w20 w21 w22 w23 w24 w25 w26 w27 w28 w29 w30",
                             4),
         "intro w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17 w18 w19 w20 w21 w22 w23 "
         "w24 w25 w26 w27 w28 w29 w30",
         3},
    };
    for (const auto& testCase : cases) {
        const auto result = TranscriptionLoopPruner::prune(testCase.input);
        EXPECT_EQ(result, (TranscriptionLoopPruningResult{testCase.expectedText, true,
                                                          testCase.expectedRemoved}))
            << testCase.name << "\n  got: " << result.text.toStdString();
    }
}

TEST(TranscriptionLoopPrunerTests, LeavesTextsWithoutLoopsByteForByte) {
    // Near misses: "of the" is made of common words alone, and "please wait" has three copies
    // where four are needed. The text with line breaks and a tab shows that white space is left
    // alone when nothing is pruned.
    const QString inputs[] = {
        "one two three four five six seven",
        repeated("of the", 6),
        "So anyway " + repeated("I will call you later", 2),
        "So anyway " + repeated("I will call you later", 2) + " and then we can talk",
        "please wait please wait please wait now okay",
        // Phrases are at most 32 tokens long.
        repeated("x1 x2 x3 x4 x5 x6 x7 x8 x9 x10 x11 x12 x13 x14 x15 x16 x17 x18 x19 x20 x21 x22 "
                 "x23 x24 x25 x26 x27 x28 x29 x30 x31 x32 x33",
                 3),
        "first line\nsecond   line\n\n\tthird line with more words in it",
        "",
        " \n ",
    };
    for (const auto& input : inputs) {
        EXPECT_EQ(TranscriptionLoopPruner::prune(input),
                  (TranscriptionLoopPruningResult{input, false, 0}))
            << input.toStdString();
    }
}

TEST(TranscriptionLoopPrunerTests, PrunedTextHasEveryWhiteSpaceRunAsOneSpace) {
    // The double space in "end  here" lies outside the loop and is still reduced to one, so
    // pruning changes the spacing of the whole text.
    const auto result =
        TranscriptionLoopPruner::prune("intro\nthe cat the cat\tthe cat the cat\n\nend  here");
    EXPECT_EQ(result, (TranscriptionLoopPruningResult{"intro the cat end here", true, 3}));
}

TEST(TranscriptionLoopPrunerTests, WordsOfOtherScriptsAndOutsideTheBasicPlaneCompare) {
    // Accented, Cyrillic and supplementary-plane letters; the emoji is no word.
    EXPECT_EQ(
        TranscriptionLoopPruner::prune(repeated("Ñandú 🙂 привет 𝒜𝒷", 4)).text,
        "Ñandú 🙂 привет 𝒜𝒷");
    // These are four copies of the same two words once case and the comma are ignored; the first
    // copy keeps its capitals and comma.
    EXPECT_EQ(TranscriptionLoopPruner::prune(repeated("ÉCOLE bien, école bien", 2)).text,
              "ÉCOLE bien,");
}

} // namespace transcriptionLoopPrunerTests
} // namespace
} // namespace velmora
