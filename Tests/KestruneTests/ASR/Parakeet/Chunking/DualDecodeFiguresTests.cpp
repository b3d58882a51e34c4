/*
 * Checks the figures that compare three decodes, A, B and C, of the same probe chunks, and the
 * choice made from them. The first test fills in figures by hand to reach each limit of the
 * choice, the second checks the agreement between A and C alone, and the last runs measure on
 * token lists and follows the result through choice and describe. A token is written as id, frame,
 * confidence and a last number that is 1 throughout.
 */
#include "Kestrune/ASR/Parakeet/Chunking/DualDecodeFigures.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using TokenList = DualDecodeFigures::TokenList;

// NaN makes every ordered comparison false, so a case that uses it shows that a condition is not
// met by accident. Negative infinity is the mean confidence of a decode without tokens.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float negativeInfinity = -std::numeric_limits<float>::infinity();

// Figures as the probe would give them for these counts and mean confidences.
DualDecodeFigures figures(std::int64_t countA, std::int64_t countB, std::int64_t countC,
                          float confidenceA, float confidenceB, float confidenceC,
                          float agreement) {
    DualDecodeFigures result;
    result.countA = countA;
    result.countB = countB;
    result.countC = countC;
    result.confidenceA = confidenceA;
    result.confidenceB = confidenceB;
    result.confidenceC = confidenceC;
    // Without A tokens there is nothing to divide by, so the ratios keep the values a new
    // DualDecodeFigures starts with.
    if (countA >= 1) {
        // Both counts are converted before dividing, as integer division would turn 115 / 100 into
        // 1. The float quotient is the same value as the literal 1.15F, which lets the cases sit
        // exactly on a limit.
        result.ratioB = float(countB) / float(countA);
        result.ratioC = float(countC) / float(countA);
    }
    result.agreement = agreement;
    return result;
}

TEST(DualDecodeFiguresTests, TheChoiceTriesCThenBThenFallsBackToA) {
    struct Case {
        const char* name;
        DualDecodeFigures figures;
        DualDecodeChoice expected;
    };
    const float confA = 0.90F;
    // C is taken when C/A is at least 1.15, agreement is at least 0.75 and its confidence is
    // within 0.03 of A's, limits included. Otherwise B is taken when B/A lies from 0.6 to 0.9,
    // limits included, and its confidence is more than 0.001 above A's; exactly 0.001 is not
    // enough. For example, C at 0.94 against A at 0.90 is 0.04 away and fails, and then B with
    // ratio 0.8 and confidence 0.95 wins. If neither passes, A stays.
    const std::vector<Case> cases = {
        {"C: more tokens, agreeing, similar confidence",
         figures(100, 100, 120, confA, confA, 0.92F, 0.8F), DualDecodeChoice::c},
        {"C's confidence too far above A's, B not better",
         figures(100, 100, 120, confA, confA, 0.94F, 0.8F), DualDecodeChoice::a},
        {"C's confidence too far above A's, then B wins",
         figures(100, 80, 120, confA, 0.95F, 0.94F, 0.8F), DualDecodeChoice::b},
        {"C's confidence too far below A's", figures(100, 100, 120, confA, confA, 0.86F, 0.8F),
         DualDecodeChoice::a},
        {"C at the top of the confidence band",
         figures(100, 100, 120, confA, confA, confA + 0.03F, 0.8F), DualDecodeChoice::c},
        {"C at the bottom of the confidence band",
         figures(100, 100, 120, confA, confA, confA - 0.03F, 0.8F), DualDecodeChoice::c},
        {"C/A exactly 1.15", figures(100, 100, 115, confA, confA, confA, 0.8F),
         DualDecodeChoice::c},
        {"C/A just below 1.15", figures(100, 100, 114, confA, confA, confA, 0.8F),
         DualDecodeChoice::a},
        {"agreement exactly 0.75", figures(100, 100, 120, confA, confA, confA, 0.75F),
         DualDecodeChoice::c},
        {"agreement below 0.75", figures(100, 100, 120, confA, confA, confA, 0.74F),
         DualDecodeChoice::a},
        {"B: fewer tokens at a higher confidence", figures(100, 80, 100, confA, 0.95F, confA, 1.0F),
         DualDecodeChoice::b},
        {"B/A exactly 0.6", figures(100, 60, 100, confA, 0.95F, confA, 1.0F), DualDecodeChoice::b},
        {"B/A exactly 0.9", figures(100, 90, 100, confA, 0.95F, confA, 1.0F), DualDecodeChoice::b},
        {"B/A above 0.9", figures(100, 95, 100, confA, 0.95F, confA, 1.0F), DualDecodeChoice::a},
        {"B/A below 0.6", figures(100, 50, 100, confA, 0.95F, confA, 1.0F), DualDecodeChoice::a},
        {"B's confidence exactly the margin above A's",
         figures(100, 80, 100, confA, confA + 0.001F, confA, 1.0F), DualDecodeChoice::a},
        {"B's confidence not above A's", figures(100, 80, 100, confA, confA, confA, 1.0F),
         DualDecodeChoice::a},
        {"no A tokens",
         figures(0, 0, 0, negativeInfinity, negativeInfinity, negativeInfinity, 1.0F),
         DualDecodeChoice::a},
        {"no A tokens, whatever B and C found",
         [] {
             // B would pass here without a check of A's count: its ratio 0.8 is in range and 0.95
             // is above negative infinity. The ratios are set by hand because figures leaves them
             // alone when countA is 0.
             DualDecodeFigures many = figures(0, 80, 300, negativeInfinity, 0.95F, 0.9F, 1.0F);
             many.ratioB = 0.8F;
             many.ratioC = 3.0F;
             return many;
         }(),
         DualDecodeChoice::a},
        {"a NaN confidence of A takes part in no comparison",
         figures(100, 80, 120, nan, 0.95F, 0.92F, 0.8F), DualDecodeChoice::a},
        {"a NaN confidence of C skips C", figures(100, 80, 120, confA, 0.95F, nan, 0.8F),
         DualDecodeChoice::b},
        {"a NaN agreement skips C", figures(100, 100, 120, confA, confA, 0.92F, nan),
         DualDecodeChoice::a},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(item.figures.choice(), item.expected) << item.name;
    }
}

TEST(DualDecodeFiguresTests, AgreementAllowsHalfTheOverlapBetweenTheSameToken) {
    struct Case {
        const char* name;
        std::vector<TokenList> probeA;
        std::vector<TokenList> probeC;
        float expected;
    };
    // Agreement is the share of A tokens that have a C token with the same id, in the same chunk,
    // at most 12 frames away in either direction. A C token is not used up by a match: the 7 at
    // frame 102 serves the A tokens at 100 and 104, the 5 matches and the 9 does not, giving 3 /
    // 4. With no A tokens nothing disagrees, so the result is 1.
    const std::vector<Case> cases = {
        {"twelve frames apart", {{{7, 100, 0.9F, 1}}}, {{{7, 112, 0.9F, 1}}}, 1.0F},
        {"twelve frames earlier", {{{7, 100, 0.9F, 1}}}, {{{7, 88, 0.9F, 1}}}, 1.0F},
        {"thirteen frames apart", {{{7, 100, 0.9F, 1}}}, {{{7, 113, 0.9F, 1}}}, 0.0F},
        {"another token at the same frame", {{{7, 100, 0.9F, 1}}}, {{{8, 100, 0.9F, 1}}}, 0.0F},
        {"the same token in another chunk",
         {{{7, 100, 0.9F, 1}}, {}},
         {{}, {{7, 100, 0.9F, 1}}},
         0.0F},
        {"one C token serves two A tokens",
         {{{7, 100, 0.9F, 1}, {7, 104, 0.9F, 1}, {9, 150, 0.9F, 1}, {5, 160, 0.9F, 1}}},
         {{{7, 102, 0.9F, 1}, {5, 160, 0.9F, 1}}},
         0.75F},
        {"no A tokens", {{}, {}}, {{{7, 100, 0.9F, 1}}, {}}, 1.0F},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(DualDecodeFigures::agreementOf(item.probeA, item.probeC, 12), item.expected)
            << item.name;
    }
}

TEST(DualDecodeFiguresTests, MeasureCountsEveryProbeChunkAndDescribesTheOutcome) {
    // A's confidences sum to 3.0 over 4 tokens, giving 0.75. C's sum to 4.0 over 5, giving 0.8;
    // averaging the two chunk means instead would give about 0.79, so this data also shows that
    // tokens are pooled over the chunks.
    const std::vector<TokenList> probeA = {{{1, 10, 0.5F, 1}, {2, 20, 1.0F, 1}},
                                           {{3, 30, 0.75F, 1}, {4, 40, 0.75F, 1}}};
    const std::vector<TokenList> probeB = {{{1, 10, 1.0F, 1}}, {{3, 30, 1.0F, 1}}};
    const std::vector<TokenList> probeC = {{{1, 10, 0.5F, 1}, {2, 20, 1.0F, 1}, {5, 25, 1.0F, 1}},
                                           {{3, 50, 0.75F, 1}, {4, 40, 0.75F, 1}}};

    const DualDecodeFigures measured = DualDecodeFigures::measure(probeA, probeB, probeC, 12);

    EXPECT_EQ(measured.countA, 4);
    EXPECT_EQ(measured.countB, 2);
    EXPECT_EQ(measured.countC, 5);
    EXPECT_EQ(measured.confidenceA, 0.75F);
    EXPECT_EQ(measured.confidenceB, 1.0F);
    EXPECT_EQ(measured.confidenceC, 4.0F / 5.0F);
    EXPECT_EQ(measured.ratioB, 0.5F);
    EXPECT_EQ(measured.ratioC, 1.25F);
    // Tokens 1, 2 and 4 find their partner; token 3 is at frame 30 in A and 50 in C, 20 frames
    // apart and over the limit of 12.
    EXPECT_EQ(measured.agreement, 0.75F);
    // C has enough tokens and agreement, but its confidence is 0.05 above A's. B/A is 0.5, below
    // 0.6. So A remains.
    EXPECT_EQ(measured.choice(), DualDecodeChoice::a);
    // The text shows the choice passed in, not the one computed: C is printed although choice
    // gives A.
    EXPECT_EQ(measured.describe(DualDecodeChoice::c),
              "[dual-decode probe] A=(n=4, conf=0.75) B=(n=2, conf=1.0) C=(n=5, conf=0.8) "
              "B/A=0.5 C/A=1.25 C-agree=0.75 -> C");

    // With no chunks at all the means are negative infinity and the ratios and agreement are 1, so
    // the text contains no NaN and the choice is A.
    const DualDecodeFigures none = DualDecodeFigures::measure({}, {}, {}, 12);
    EXPECT_EQ(none.describe(none.choice()),
              "[dual-decode probe] A=(n=0, conf=-inf) B=(n=0, conf=-inf) C=(n=0, conf=-inf) "
              "B/A=1.0 C/A=1.0 C-agree=1.0 -> A");
}

} // namespace
} // namespace kestrune
