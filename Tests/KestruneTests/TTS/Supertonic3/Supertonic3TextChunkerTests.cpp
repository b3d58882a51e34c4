/*
 * Checks how text is cut into chunks of a limited length, from the coarsest boundary to the
 * finest. Blank lines always separate chunks; a paragraph over the limit is packed by sentences,
 * an overlong sentence by commas, and an overlong part by words. Limits in the cases are chosen so
 * that a chunk fits exactly or misses by little, which means that changing a text or a limit by
 * one character can move a boundary.
 */
#include "Kestrune/TTS/Supertonic3/Pipeline/Preprocess/Supertonic3TextChunker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace supertonic3TextChunkerTests {

using testing::ElementsAre;
using Chunks = std::vector<std::string>;

// The default equals the Latin chunk limit, so cases without a limit run at that length.
Chunks chunk(const std::string& text, int maxLen = 70) {
    return Supertonic3TextChunker::chunk(text, maxLen);
}

TEST(Supertonic3TextChunkerTests, ParagraphsAreChunksOfTheirOwn) {
    // A line of nothing but white space counts as blank, also with CRLF endings, while a single
    // line break stays inside its chunk.
    const struct {
        std::string text;
        Chunks chunks;
    } cases[] = {
        {"", {}},
        {" \n\t\n  ", {}},
        {"  Hello world.\n", {"Hello world."}},
        {"One.\n\nTwo.", {"One.", "Two."}},
        {"One.\nTwo.", {"One.\nTwo."}},
        {"A\n  \nB", {"A", "B"}},
        {"A\r\n\r\nB", {"A", "B"}},
        {"A\n\n\n\n  \nB\n\n", {"A", "B"}},
    };
    for (const auto& [text, chunks] : cases) {
        EXPECT_EQ(chunk(text), chunks) << text;
    }
}

TEST(Supertonic3TextChunkerTests, LongParagraphsArePackedBySentenceUpToTheLimitExactly) {
    // "Abcd. Efgh." is 5 + 1 + 5 = 11 characters, the joining space included. It fits at 11; at 10
    // the second sentence moves on and joins "Ij." for 9.
    EXPECT_THAT(chunk("Abcd. Efgh. Ij.", 11), ElementsAre("Abcd. Efgh.", "Ij."));
    EXPECT_THAT(chunk("Abcd. Efgh. Ij.", 10), ElementsAre("Abcd.", "Efgh. Ij."));
    EXPECT_THAT(chunk("Go! Now? Yes.", 8), ElementsAre("Go! Now?", "Yes."));
    // No white space after the point: no sentence end.
    EXPECT_THAT(chunk("Version 3.14 is out now", 12), ElementsAre("Version 3.14", "is out now"));
    EXPECT_THAT(chunk("Wait... what now", 10), ElementsAre("Wait...", "what now"));
}

TEST(Supertonic3TextChunkerTests, AbbreviationsEndNoSentenceAndAreCaseSensitive) {
    // At a limit of 14 the first sentence is longer than the limit and goes
    // to the word step, while the sentences of the second text each fit.
    EXPECT_THAT(chunk("Dr. Smith arrived. He sat.", 14),
                ElementsAre("Dr. Smith", "arrived.", "He sat."));
    // "DR." is not taken as an abbreviation, so it ends a sentence of its own. "Smith arrived."
    // then fills the limit of 14 exactly.
    EXPECT_THAT(chunk("DR. Smith arrived. He sat.", 14),
                ElementsAre("DR.", "Smith arrived.", "He sat."));
    EXPECT_THAT(chunk("See Ph.D. Jones, i.e. Bob. Ok.", 26),
                ElementsAre("See Ph.D. Jones, i.e. Bob.", "Ok."));
}

TEST(Supertonic3TextChunkerTests, LongSentencesArePackedByCommasThatAreDropped) {
    // Parts are rejoined with a comma and a space: "part one, part two" is 18 characters, but
    // "part three, part four." would be 22. The comma at a chunk's end is lost.
    EXPECT_THAT(chunk("part one, part two, part three, part four.", 20),
                ElementsAre("part one, part two", "part three", "part four."));
    // The empty part between the two commas is skipped.
    EXPECT_THAT(chunk("alpha,, beta , gamma", 12), ElementsAre("alpha, beta", "gamma"));
}

TEST(Supertonic3TextChunkerTests, LongPartsArePackedByWordsThatAreNeverCut) {
    const std::string word(90, 'x');
    EXPECT_THAT(chunk(word), ElementsAre(word));
    EXPECT_THAT(chunk("aa bb " + word + " cc"), ElementsAre("aa bb", word, "cc"));
    // Tab and no-break space separate words too and come back as plain spaces; "three four" is
    // exactly 10.
    EXPECT_THAT(chunk("one two\tthree\u00A0four five", 10),
                ElementsAre("one two", "three four", "five"));
}

TEST(Supertonic3TextChunkerTests, LengthsCountUserPerceivedCharacters) {
    // Nine characters of two or three bytes (and "e" + U+0301 as one).
    const std::string nine = "\uD55C\uAD6D\uC5B4 \uD14D\uC2A4e\u0301 \u00E9";
    // With its point each sentence is 10 characters and the pair is 10 + 1 + 10 = 21. Counting
    // bytes or code points would make each sentence too long for the first limit and split it at a
    // space.
    EXPECT_THAT(chunk(nine + ". " + nine + ".", 10), ElementsAre(nine + ".", nine + "."));
    EXPECT_THAT(chunk(nine + ". " + nine + ".", 21), ElementsAre(nine + ". " + nine + "."));
}

} // namespace supertonic3TextChunkerTests
} // namespace kestrune
