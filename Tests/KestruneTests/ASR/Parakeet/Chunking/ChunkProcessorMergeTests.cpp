#include "Kestrune/ASR/Parakeet/Chunking/ChunkProcessor.h"
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Token = ChunkProcessor::TokenTuple;
using Tokens = std::vector<Token>;
using SafeIds = ChunkProcessor::SpliceSafeIds;

ChunkProcessor processor() {
    return ChunkProcessor(std::make_shared<ArrayAudioSampleSource>(std::vector<float>{}), 0);
}

// Tokens with the given ids at consecutive frames from firstFrame on; the
// confidence tells the chunk a token came from.
Tokens tokens(const std::vector<std::int64_t>& ids, std::int64_t firstFrame, float chunkMark) {
    Tokens result;
    for (std::size_t index = 0; index < ids.size(); ++index) {
        result.push_back({ids[index], firstFrame + std::int64_t(index), chunkMark, 1});
    }
    return result;
}

Tokens concatenated(const Tokens& first, const Tokens& second) {
    Tokens result = first;
    result.insert(result.end(), second.begin(), second.end());
    return result;
}

Tokens slice(const Tokens& list, std::size_t first, std::size_t end) {
    return {list.begin() + std::ptrdiff_t(first), list.begin() + std::ptrdiff_t(end)};
}

std::vector<std::int64_t> ids(const Tokens& list) {
    std::vector<std::int64_t> result;
    for (const Token& token : list) {
        result.push_back(token.token);
    }
    return result;
}

constexpr float fromLeft = 0.25F;
constexpr float fromRight = 0.75F;

// ▁the ▁quick ▁bro wn ▁f o x es ▁jumped en
TdtVocabulary wordVocabulary() {
    return {{1, "\u2581the"},     {2, "\u2581quick"}, {3, "\u2581bro"}, {10, "wn"},
            {11, "\u2581f"},      {15, "o"},          {12, "x"},        {13, "es"},
            {14, "\u2581jumped"}, {20, "en"}};
}

TEST(ChunkProcessorMergeTest, SpliceSafeIdsAreWordStartsAndPunctuation) {
    const TdtVocabulary vocabulary{
        {1, "\u2581word"}, {2, " word"},    {3, ","},   {4, "$"},       {5, "\u2026"},
        {6, "+"},          {7, "word"},     {8, ""},    {9, "a,"},      {10, "1"},
        {11, "\u2581"},    {12, "\u00A0x"}, {13, "?!"}, {14, "\u00BF"},
    };
    EXPECT_EQ(ChunkProcessor::spliceSafeTokenIds(vocabulary),
              (SafeIds{1, 2, 3, 4, 5, 6, 11, 13, 14}));
    EXPECT_EQ(ChunkProcessor::spliceSafeTokenIds({}), std::nullopt);
}

TEST(ChunkProcessorMergeTest, ListsThatDoNotOverlapAreJoined) {
    const Tokens left = tokens({1, 2}, 0, fromLeft);
    const Tokens right = tokens({3, 4}, 2, fromRight);
    EXPECT_EQ(processor().mergeChunks(left, right, std::nullopt), concatenated(left, right));
    EXPECT_EQ(processor().mergeChunks({}, right, std::nullopt), right);
    EXPECT_EQ(processor().mergeChunks(left, {}, std::nullopt), left);
    EXPECT_TRUE(processor().mergeChunks({}, {}, std::nullopt).empty());
}

TEST(ChunkProcessorMergeTest, AOneTokenOverlapIsCutAtTheMidpoint) {
    // Left frames 0 … 10 end at 0.88 s; the right list starts at 0.64 s and
    // has one token before 2.88 s, so the cut falls at 0.76 s.
    const Tokens left = tokens({1, 2, 3, 10, 11, 15, 12, 13, 14, 10, 12}, 0, fromLeft);
    const Tokens right = {{2, 8, fromRight, 1}, {12, 100, fromRight, 1}, {1, 101, fromRight, 1}};
    const SafeIds safe = *ChunkProcessor::spliceSafeTokenIds(wordVocabulary());

    // Without a safe set: left tokens before 0.76 s, right tokens from 0.76 s.
    EXPECT_EQ(processor().mergeChunks(left, right, std::nullopt),
              concatenated(slice(left, 0, 10), slice(right, 1, 3)));
    // With one: the left keeps the word reaching over the cut (to its end:
    // "x" is no word start) and the right starts at its next word.
    EXPECT_EQ(processor().mergeChunks(left, right, safe), concatenated(left, slice(right, 2, 3)));
    // A single left token (0.64 … 0.72 s) is cut the same way, at 0.68 s.
    const Tokens single = {{1, 8, fromLeft, 1}};
    EXPECT_EQ(processor().mergeChunks(single, right, std::nullopt),
              concatenated(single, slice(right, 1, 3)));
}

TEST(ChunkProcessorMergeTest, MatchedOverlapsAreSplicedOnce) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> left;
        std::vector<std::int64_t> right;
        std::vector<std::int64_t> expected;
    };
    const std::vector<Case> cases = {
        // Ten against ten: a run of 5 reaches the minimum of 5 and is used as is.
        {"a common run of five",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {21, 22, 3, 4, 5, 6, 7, 28, 29, 30},
         {1, 2, 3, 4, 5, 6, 7, 28, 29, 30}},
        // A run of 4 falls short, so the longest common subsequence (which
        // also pairs the 8) decides; the equal gaps 7 and 27 keep the left's.
        {"a run of four falls back to the common subsequence",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {21, 22, 3, 4, 5, 6, 27, 8, 29, 30},
         {1, 2, 3, 4, 5, 6, 7, 8, 29, 30}},
        {"a longer right gap replaces the left one",
         {1, 2, 3, 60, 4, 5, 6, 61, 7, 8},
         {1, 2, 3, 70, 71, 4, 5, 6, 7, 8},
         {1, 2, 3, 70, 71, 4, 5, 6, 61, 7, 8}},
    };
    for (const Case& item : cases) {
        const Tokens merged = processor().mergeChunks(
            tokens(item.left, 100, fromLeft), tokens(item.right, 100, fromRight), std::nullopt);
        EXPECT_EQ(ids(merged), item.expected) << item.name;
    }
}

TEST(ChunkProcessorMergeTest, MatchedTokensKeepTheEarlierChunksCopy) {
    const Tokens left = tokens({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 100, fromLeft);
    const Tokens right = tokens({21, 22, 3, 4, 5, 6, 7, 28, 29, 30}, 101, fromRight);
    EXPECT_EQ(processor().mergeChunks(left, right, std::nullopt),
              concatenated(slice(left, 0, 7), slice(right, 7, 10)));
}

TEST(ChunkProcessorMergeTest, EqualTokensMatchOnlyWithinHalfTheOverlapInTime) {
    std::vector<std::int64_t> twenty;
    for (std::int64_t id = 1; id <= 20; ++id) {
        twenty.push_back(id);
    }
    const Tokens left = tokens(twenty, 100, fromLeft);
    // 12 frames (0.96 s) later: every token pairs with its left copy, and
    // the left copies are all that remain.
    EXPECT_EQ(processor().mergeChunks(left, tokens(twenty, 112, fromRight), std::nullopt), left);
    // 13 frames (1.04 s) later: nothing pairs, so the lists are cut at the
    // midpoint of 9.6 s and 9.04 s.
    const Tokens right = tokens(twenty, 113, fromRight);
    EXPECT_EQ(processor().mergeChunks(left, right, std::nullopt),
              concatenated(slice(left, 0, 17), slice(right, 4, 20)));
}

TEST(ChunkProcessorMergeTest, ASeamInsideAWordTakesTheWordWholeFromTheLaterChunk) {
    const SafeIds safe = *ChunkProcessor::spliceSafeTokenIds(wordVocabulary());
    // the quick bro wn f o x | es jumped: the right tail begins with "es",
    // a continuation; its word starts two tokens before the last match.
    const Tokens left = tokens({1, 2, 3, 10, 11, 15, 12}, 100, fromLeft);
    const Tokens right = tokens({3, 10, 11, 15, 12, 13, 14}, 103, fromRight);
    EXPECT_EQ(processor().mergeChunks(left, right, safe),
              concatenated(slice(left, 0, 4), slice(right, 2, 7)));
    // Without word protection the tail is appended after the left's copies.
    EXPECT_EQ(processor().mergeChunks(left, right, std::nullopt),
              concatenated(left, slice(right, 5, 7)));
}

TEST(ChunkProcessorMergeTest, ASeamWordWithoutAStartInTheLaterChunkIsFinishedFromTheEarlierOne) {
    const SafeIds safe = *ChunkProcessor::spliceSafeTokenIds(wordVocabulary());
    // quick f o x es | (right:) o x en jumped: the right chunk never saw the
    // word's start, so the left finishes it and the right resumes at its
    // next word.
    const Tokens left = tokens({2, 11, 15, 12, 13}, 100, fromLeft);
    const Tokens right = tokens({15, 12, 20, 14}, 102, fromRight);
    EXPECT_EQ(processor().mergeChunks(left, right, safe), concatenated(left, slice(right, 3, 4)));
}

TEST(ChunkProcessorMergeTest, WordHelpersLookBackForTheLastWordStart) {
    const SafeIds safe{1};
    const Tokens list = tokens({1, 5, 5, 1, 5, 5}, 0, fromLeft);
    EXPECT_EQ(ChunkProcessor::wordInitialIndex(list, 5, safe), 3);
    EXPECT_EQ(ChunkProcessor::wordInitialIndex(list, 2, safe), 0);
    EXPECT_EQ(ChunkProcessor::wordInitialIndex(list, -1, safe), std::nullopt);
    EXPECT_EQ(ChunkProcessor::wordInitialIndex(list, 40, safe), 3);
    EXPECT_EQ(ChunkProcessor::wordInitialIndex(list, 5, SafeIds{}), std::nullopt);

    Tokens popped = list;
    EXPECT_TRUE(ChunkProcessor::popSeamWord(popped, safe));
    EXPECT_EQ(popped, slice(list, 0, 3));

    // The word start twelfth from the end is found; thirteenth is not.
    const Tokens twelfth = concatenated(tokens({1}, 0, fromLeft),
                                        tokens(std::vector<std::int64_t>(11, 5), 1, fromLeft));
    Tokens twelfthCopy = twelfth;
    EXPECT_TRUE(ChunkProcessor::popSeamWord(twelfthCopy, safe));
    EXPECT_TRUE(twelfthCopy.empty());
    const Tokens thirteenth = concatenated(tokens({1}, 0, fromLeft),
                                           tokens(std::vector<std::int64_t>(12, 5), 1, fromLeft));
    Tokens thirteenthCopy = thirteenth;
    EXPECT_FALSE(ChunkProcessor::popSeamWord(thirteenthCopy, safe));
    EXPECT_EQ(thirteenthCopy, thirteenth);

    Tokens empty;
    EXPECT_FALSE(ChunkProcessor::popSeamWord(empty, safe));
    Tokens unprotected = list;
    EXPECT_FALSE(ChunkProcessor::popSeamWord(unprotected, SafeIds{}));
    EXPECT_EQ(unprotected, list);
}

} // namespace
} // namespace kestrune

namespace kestrune {
namespace {

// Two chunks whose every token starts a word, overlapping by two tokens at
// frames 490 and 500: nothing of the later chunk's tail is lost.
TEST(ChunkProcessorMergeTest, EveryWordOfTheLaterChunkSurvivesTheSeam) {
    Tokens left;
    for (std::int64_t frame = 330; frame <= 500; frame += 10) {
        left.push_back({frame, frame, fromLeft, 1});
    }
    Tokens right;
    for (std::int64_t frame = 490; frame <= 670; frame += 10) {
        right.push_back({frame, frame, fromRight, 1});
    }
    std::optional<SafeIds> safe = SafeIds();
    for (std::int64_t id = 330; id <= 670; id += 10) {
        safe->insert(id);
    }
    std::vector<std::int64_t> expected;
    for (std::int64_t frame = 330; frame <= 670; frame += 10) {
        expected.push_back(frame);
    }
    for (const std::optional<SafeIds>& ids : {safe, std::optional<SafeIds>()}) {
        EXPECT_EQ(kestrune::ids(processor().mergeChunks(left, right, ids)), expected);
    }
}

} // namespace
} // namespace kestrune
