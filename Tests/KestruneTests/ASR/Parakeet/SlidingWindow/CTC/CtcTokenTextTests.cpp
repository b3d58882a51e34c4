/*
 * Checks two small CTC helpers: the one that joins vocabulary pieces into text and the one that
 * adds two probabilities held as logs. The decode cases share one vocabulary, whose boundary mark
 * comes out as a space.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/CtcTokenText.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/LogAddExp.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace kestrune {
namespace {
namespace ctcTokenTextTests {

const ParakeetVocabulary vocabulary{{0, "\u2581hel"},    {1, "lo"},     {2, "\u2581hello"},
                                    {3, "\u2581world"},  {4, "\u2581"}, {5, "x\t"},
                                    {6, "\xE2\x80\x83"}, {7, "\n"}};

TEST(CtcTokenTextTests, PiecesJoinWithBoundariesAsSpacesAndTrimmedEnds) {
    struct Case {
        std::vector<std::int64_t> ids;
        std::string text;
    };
    // Ids 99 and -1 have no piece and vanish from the text. For 2, 4, 4, 3 the three marks after
    // hello give three spaces, since inner runs are not collapsed.
    const std::vector<Case> cases{
        {{0, 1}, "hello"},
        {{2, 3}, "hello world"},
        {{2, 99, 3, -1}, "hello world"},
        {{2, 4, 4, 3}, "hello   world"},
        // Tabs and other space separators are trimmed, line feeds are not.
        {{6, 2, 5}, "hellox"},
        {{7, 2}, "\n hello"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeCtcTokenIds(c.ids, vocabulary), c.text);
    }
}

TEST(CtcTokenTextTests, LogAddExpIsTheLogOfTheSumWithoutOverflow) {
    constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
    EXPECT_EQ(logAddExp(0.0f, 0.0f), 0.6931472f);
    EXPECT_EQ(logAddExp(minusInfinity, -3.5f), -3.5f);
    EXPECT_EQ(logAddExp(-3.5f, minusInfinity), -3.5f);
    EXPECT_EQ(logAddExp(minusInfinity, minusInfinity), minusInfinity);
    // exp(1000) overflows a float, so this sum must be formed without leaving the log domain.
    EXPECT_FLOAT_EQ(logAddExp(1000.0f, 1000.0f), 1000.0f + 0.6931472f);
}

} // namespace ctcTokenTextTests
} // namespace
} // namespace kestrune
