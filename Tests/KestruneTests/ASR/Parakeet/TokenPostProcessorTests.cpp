/*
 * Checks the steps that TokenPostProcessor applies to decoded token ids: joining them into text,
 * rating confidence, timing the tokens and dropping tokens repeated between two windows. Most
 * tests run a table of cases through a processor built on one small vocabulary. Timing also
 * depends on an environment variable, so those tests hold an override of it for as long as they
 * call the processor. Where logging is part of the behaviour, a recording sink is installed before
 * the call and its messages are compared.
 */
#include "Kestrune/ASR/Parakeet/TokenPostProcessor.h"
#include "Support/EnvironmentOverride.h"
#include "Support/RecordingLogSink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Ids = std::vector<std::int64_t>;

// Pieces of a small SentencePiece vocabulary; "▁" marks a word start.
TdtVocabulary testVocabulary() {
    // Several pieces exist for one edge case: 4 has no text, 5 has white space at both ends, 6 is
    // a bare mark and 8 holds two marks. Id 42 must stay out of the table, since a later test
    // needs an unknown id.
    return {
        {1, "\u2581he"}, {2, "llo"}, {3, "\u2581world"},    {4, ""},     {5, "\tend\n"},
        {6, "\u2581"},   {7, "!"},   {8, "\u2581a\u2581b"}, {7883, "."},
    };
}

// The boundary search limit is part of the configuration given at construction, so a case that
// needs another limit needs its own processor.
TokenPostProcessor processor(int boundarySearchFrames = 20) {
    ASRConfig config;
    config.tdtConfig.boundarySearchFrames = boundarySearchFrames;
    return TokenPostProcessor(testVocabulary(), config);
}

// The emission delay variable as a test sets it, and as it was afterwards.
test::EnvironmentOverride emissionDelay(std::optional<std::string> value) {
    return test::EnvironmentOverride(TokenPostProcessor::emissionDelayVariable, value);
}

TEST(TokenPostProcessorTest, TextJoinsKnownPiecesWithWordBoundariesAsSpaces) {
    struct Case {
        const char* name;
        Ids tokens;
        std::string expected;
    };
    // Ids 1, 6, 3 join to "▁he▁▁world", hence two spaces inside and none in front. White space is
    // trimmed only at the ends and line breaks are spared, so the tab of piece 5 goes when it
    // leads the text but stays after "hello".
    const std::vector<Case> cases = {
        {"no tokens", {}, ""},
        {"word pieces", {1, 2, 3}, "hello world"},
        {"an unknown id leaves no trace", {1, 999, 2, 3}, "hello world"},
        {"an id beyond the vocabulary's key range",
         {1, 2, std::int64_t(1) << 40, 3},
         "hello world"},
        {"an empty piece is dropped", {1, 4, 2}, "hello"},
        {"a bare word boundary adds one space", {1, 6, 3}, "he  world"},
        {"every mark inside a piece becomes a space", {8}, "a b"},
        {"leading tab trimmed, trailing line break kept", {5}, "end\n"},
        {"a trailing line break after a word stays", {1, 2, 5}, "hello\tend\n"},
        {"punctuation joins the word before it", {1, 2, 7}, "hello!"},
    };
    const TokenPostProcessor post = processor();
    for (const Case& item : cases) {
        EXPECT_EQ(post.convertTokensToText(item.tokens), item.expected) << item.name;
    }
}

TEST(TokenPostProcessorTest, ConfidenceIsTheClampedMeanOrAFixedValue) {
    struct Case {
        const char* name;
        std::int64_t tokenCount;
        bool isEmpty;
        std::vector<float> confidences;
        float expected;
        bool warns;
    };
    // The mean is held between 0.1 and 1.0: 1.5 and 1.25 average 1.375 and give 1.0. Empty text
    // gives 0.1 even with confidences of 0.9. Fewer confidences than tokens give 0.5 and a
    // warning, and so does an empty list even when there are no tokens.
    const std::vector<Case> cases = {
        {"mean of three", 3, false, {0.9F, 0.6F, 0.3F}, 0.6F, false},
        {"mean below the minimum", 2, false, {0.05F, 0.05F}, 0.1F, false},
        {"mean above the maximum", 2, false, {1.5F, 1.25F}, 1.0F, false},
        {"empty text whatever the confidences", 3, true, {0.9F, 0.9F, 0.9F}, 0.1F, false},
        {"no confidences", 2, false, {}, 0.5F, true},
        {"fewer confidences than tokens", 3, false, {0.9F, 0.9F}, 0.5F, true},
        {"no tokens and no confidences", 0, false, {}, 0.5F, true},
    };
    const TokenPostProcessor post = processor();
    for (const Case& item : cases) {
        // A new sink for each case, installed before the call, keeps the messages of one case out
        // of the next.
        const auto installation = test::RecordingLogSink::install();
        EXPECT_FLOAT_EQ(post.calculateConfidence(item.tokenCount, item.isEmpty, item.confidences),
                        item.expected)
            << item.name;
        // The full list is compared, so a case that should not warn must leave no message at all
        // in this category.
        const std::vector<std::string> expectedLog =
            item.warns ? std::vector<std::string>{"Expected token confidences but got none - "
                                                  "this should not happen"}
                       : std::vector<std::string>{};
        EXPECT_EQ(installation.sink().messages("ASR"), expectedLog) << item.name;
    }
}

struct TimingExpectation {
    std::int64_t tokenId;
    double start;
    double end;
};

void expectTimings(const std::vector<TokenTiming>& timings,
                   const std::vector<TimingExpectation>& expected, const std::string& name) {
    // A fatal assertion leaves only this helper, which is enough to keep the loop from indexing
    // past a list of the wrong length. The calling test carries on with its next case.
    ASSERT_EQ(timings.size(), expected.size()) << name;
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(timings[index].tokenId, expected[index].tokenId) << name << " #" << index;
        // Times are multiples of 0.08, which binary floating point can't hold exactly, so they are
        // compared with a small tolerance.
        EXPECT_NEAR(timings[index].startTime, expected[index].start, 1e-9) << name << " #" << index;
        EXPECT_NEAR(timings[index].endTime, expected[index].end, 1e-9) << name << " #" << index;
    }
}

TEST(TokenPostProcessorTest, TimingsFollowFramesDurationsAndTheNextToken) {
    // Clears the variable for the whole test. A value set in the surrounding shell would otherwise
    // shift the expected times.
    const auto delay = emissionDelay(std::nullopt);
    struct Case {
        const char* name;
        Ids tokens;
        Ids timestamps;
        Ids durations;
        std::vector<TimingExpectation> expected;
    };
    // A frame lasts 0.08 s and the default delay is one frame, so timestamp 5 starts at (5 - 1) *
    // 0.08 = 0.32. The end is the start plus the duration if that is above 0, otherwise the start
    // of the next token, and for the last token one frame later. With timestamps 5 and 5 the next
    // start would leave no length, so the one-frame minimum gives 0.40.
    const std::vector<Case> cases = {
        {"one token without durations", {1}, {5}, {}, {{1, 0.32, 0.40}}},
        {"one token lasting three frames", {1}, {5}, {3}, {{1, 0.32, 0.56}}},
        {"the first token ends where the second starts",
         {1, 2},
         {5, 9},
         {},
         {{1, 0.32, 0.64}, {2, 0.64, 0.72}}},
        {"a duration of 0 falls back to the next start",
         {1, 2},
         {5, 9},
         {0, 2},
         {{1, 0.32, 0.64}, {2, 0.64, 0.80}}},
        {"frame 0 never starts before 0", {1}, {0}, {}, {{1, 0.0, 0.08}}},
        {"equal timestamps keep the one-frame minimum",
         {1, 2},
         {5, 5},
         {},
         {{1, 0.32, 0.40}, {2, 0.32, 0.40}}},
        {"out-of-order timestamps come back sorted, ties in order",
         {3, 1, 2, 7},
         {9, 5, 9, 2},
         {},
         {{7, 0.08, 0.32}, {1, 0.32, 0.64}, {3, 0.64, 0.72}, {2, 0.64, 0.72}}},
        {"a shorter duration list shortens the result",
         {1, 2, 3},
         {5, 6, 7},
         {1, 1},
         {{1, 0.32, 0.40}, {2, 0.40, 0.48}}},
        {"timestamps of another length give nothing", {1, 2}, {5}, {}, {}},
        {"no tokens give nothing", {}, {}, {}, {}},
    };
    const TokenPostProcessor post = processor();
    for (const Case& item : cases) {
        // One confidence per token, so the lengths that differ in the table are only those of the
        // timestamps and durations.
        std::vector<float> confidences;
        for (std::size_t index = 0; index < item.tokens.size(); ++index) {
            confidences.push_back(0.5F + 0.1F * float(index));
        }
        expectTimings(
            post.createTokenTimings(item.tokens, item.timestamps, confidences, item.durations),
            item.expected, item.name);
    }
}

TEST(TokenPostProcessorTest, TimingsKeepEachTokensTextAndConfidence) {
    const auto delay = emissionDelay(std::nullopt);
    // The timestamps run backwards, so sorting reverses the tokens, and text and confidence have
    // to move along with their ids. Id 42 is not in the vocabulary and gets a made-up name, while
    // known pieces keep their word mark as a leading space.
    const Ids tokens{3, 42, 1};
    const Ids timestamps{9, 7, 5};
    const std::vector<float> confidences{0.7F, 0.8F, 0.9F};
    const std::vector<TokenTiming> timings =
        processor().createTokenTimings(tokens, timestamps, confidences, {});
    const std::vector<TokenTiming> expected{
        {" he", 1, 0.32, 0.48, 0.9F},
        {"token_42", 42, 0.48, 0.64, 0.8F},
        {" world", 3, 0.64, 0.72, 0.7F},
    };
    ASSERT_EQ(timings.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(timings[index].token, expected[index].token);
        EXPECT_EQ(timings[index].tokenId, expected[index].tokenId);
        EXPECT_NEAR(timings[index].startTime, expected[index].startTime, 1e-9);
        EXPECT_NEAR(timings[index].endTime, expected[index].endTime, 1e-9);
        EXPECT_EQ(timings[index].confidence, expected[index].confidence);
    }
}

TEST(TokenPostProcessorTest, EmissionDelayIsReadOnEveryCallAsAStrictDecimal) {
    struct Case {
        std::optional<std::string> value;
        double expectedStart;
    };
    // Timestamp 5 shows the delay in use: "+2" gives (5 - 2) * 0.08 = 0.24, "-2" gives 7 * 0.08 =
    // 0.56, and "007" would start at frame -2 and is held at 0. Stray spaces or letters, a sign
    // alone and numbers beyond 64 bits fall back to one frame, which gives 0.32.
    const std::vector<Case> cases = {
        {std::nullopt, 0.32},
        {"", 0.32},
        {"0", 0.40},
        {"+2", 0.24},
        {"-2", 0.56},
        {"007", 0.0},
        {"letters", 0.32},
        {" 1", 0.32},
        {"1 ", 0.32},
        {"1x", 0.32},
        {"+", 0.32},
        {"9223372036854775808", 0.32},
        {"-9223372036854775809", 0.32},
    };
    // One processor for every value: nothing of the variable is cached.
    const TokenPostProcessor post = processor();
    const Ids tokens{1};
    const Ids timestamps{5};
    const std::vector<float> confidences{0.9F};
    for (const Case& item : cases) {
        // Set after the processor was built and put back at the end of each round, so a value read
        // once in the constructor would fail the cases that differ from the default.
        const auto delay = emissionDelay(item.value);
        const std::string name = item.value.value_or("(unset)");
        expectTimings(post.createTokenTimings(tokens, timestamps, confidences, {}),
                      {{1, item.expectedStart, item.expectedStart + 0.08}}, name);
    }
}

TEST(TokenPostProcessorTest, DelaysAtTheEndsOfTheIntegerRangeStillGiveTimings) {
    const TokenPostProcessor post = processor();
    const Ids tokens{1, 2};
    const Ids timestamps{5, 9};
    const std::vector<float> confidences{0.9F, 0.8F};
    {
        // Both starts fall far below 0 and are held there, so the next start can't serve as an end
        // and each token gets the one-frame minimum.
        const auto delay = emissionDelay("9223372036854775807");
        expectTimings(post.createTokenTimings(tokens, timestamps, confidences, {}),
                      {{1, 0.0, 0.08}, {2, 0.0, 0.08}}, "largest delay");
    }
    {
        // Subtracting this delay from a timestamp doesn't fit in 64 bits. The checks therefore ask
        // only for a positive start and an end that is not before it, not for exact times.
        const auto delay = emissionDelay("-9223372036854775808");
        const std::vector<TokenTiming> timings =
            post.createTokenTimings(tokens, timestamps, confidences, {});
        ASSERT_EQ(timings.size(), 2U);
        for (const TokenTiming& timing : timings) {
            EXPECT_GT(timing.startTime, 0.0);
            EXPECT_GE(timing.endTime, timing.startTime);
        }
    }
}

// Covers three ways to find a repeat: one punctuation token at the seam, then the longest end of
// the previous list that begins the new one, then a run found a little further inside the new
// list. Tokens standing before such a run are dropped with it.
TEST(TokenPostProcessorTest, DuplicateRemovalDropsTheRepeatedStartOfTheNewWindow) {
    struct Case {
        const char* name;
        Ids previous;
        Ids current;
        std::int64_t maxOverlap;
        int boundarySearchFrames;
        Ids expectedTokens;
        std::int64_t expectedRemoved;
    };
    // In the case of 99, 12, 13, 14 the run 12, 13 starts at index 1, so one stray token and two
    // repeated ones go and 14 is left. A search limit of 1 no longer reaches index 1, and nothing
    // is removed. In the case with seventeen previous tokens, 50 and 51 lie just before the last
    // fifteen. With punctuation first, 7883 goes and then 7 and 8, three in all.
    const std::vector<Case> cases = {
        {"suffix-prefix overlap of two", {1, 2, 3, 4}, {3, 4, 5}, 12, 20, {5}, 2},
        {"the longest suffix-prefix overlap wins", {1, 2, 1, 2}, {1, 2, 1, 2, 9}, 12, 20, {9}, 4},
        {"an overlap of one token stays", {1, 2, 3}, {3, 4, 5}, 12, 20, {3, 4, 5}, 0},
        {"repeated punctuation is dropped first", {1, 2, 7883}, {7883, 8, 9}, 12, 20, {8, 9}, 1},
        {"other repeated tokens are not", {1, 2, 6}, {6, 8, 9}, 12, 20, {6, 8, 9}, 0},
        {"punctuation, then a repeated run", {7, 8, 7883}, {7883, 7, 8, 9}, 12, 20, {9}, 3},
        {"a repeated run after a stray token drops both",
         {10, 11, 12, 13},
         {99, 12, 13, 14},
         12,
         20,
         {14},
         3},
        {"a run starting past the boundary search stays",
         {10, 11, 12, 13},
         {99, 12, 13, 14},
         12,
         1,
         {99, 12, 13, 14},
         0},
        {"only the last fifteen previous tokens are searched",
         {50, 51, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         {99, 50, 51, 60},
         12,
         20,
         {99, 50, 51, 60},
         0},
        {"maxOverlap below 2 leaves the bounded match", {1, 2, 3, 4}, {3, 4, 5}, 1, 20, {5}, 2},
        {"empty previous", {}, {1, 2}, 12, 20, {1, 2}, 0},
        {"empty current", {1, 2}, {}, 12, 20, {}, 0},
    };
    for (const Case& item : cases) {
        const TokenPostProcessor::DeduplicatedTokens result =
            processor(item.boundarySearchFrames)
                .removeDuplicateTokenSequence(item.previous, item.current, item.maxOverlap);
        EXPECT_EQ(result.deduped, item.expectedTokens) << item.name;
        EXPECT_EQ(result.removedCount, item.expectedRemoved) << item.name;
        // The count must cover everything that was cut, stray tokens and punctuation included, and
        // not just the length of the match. The casts keep the subtraction signed.
        EXPECT_EQ(result.removedCount,
                  std::int64_t(item.current.size()) - std::int64_t(result.deduped.size()))
            << item.name;
    }
}

TEST(TokenPostProcessorTest, DuplicateRemovalLogsWhatItFound) {
    const auto installation = test::RecordingLogSink::install();
    const TokenPostProcessor post = processor();
    post.removeDuplicateTokenSequence(Ids{1, 2, 3, 4}, Ids{3, 4, 5}, 12);
    post.removeDuplicateTokenSequence(Ids{10, 11, 12, 13}, Ids{99, 12, 13, 14}, 12);
    // One message per call, in call order: a suffix-prefix match ends the search, so the first
    // call must not log a second find. The start index counts from 0, where 99 stands, and 20 is
    // the default limit of processor().
    EXPECT_EQ(installation.sink().messages("ASR"),
              (std::vector<std::string>{
                  "Found exact suffix-prefix overlap of length 2",
                  "Found duplicate sequence length=2 at currStart=1 (boundarySearch=20)"}));
}

} // namespace
} // namespace kestrune
