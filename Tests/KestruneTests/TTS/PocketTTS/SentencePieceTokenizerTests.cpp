#include "Kestrune/TTS/PocketTTS/SentencePieceTokenizer.h"
#include "SentencePieceModelWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {

using Ids = std::vector<std::int64_t>;
using test::ModelPiece;

const std::string mark = "\u2581";

SentencePieceTokenizer tokenizer(const std::vector<ModelPiece>& pieces) {
    return SentencePieceTokenizer(test::sentencePieceModel(pieces));
}

TEST(SentencePieceTokenizerTests, BuildsTheVocabularyInFileOrder) {
    const SentencePieceTokenizer built =
        tokenizer({{"<unk>", 0.0f}, {mark + "hello", -1.0f}, {"\u00E9", -2.0f}});
    ASSERT_EQ(built.pieces().size(), 3u);
    EXPECT_EQ(built.pieces()[1], (SentencePieceProto::Piece{mark + "hello", -1.0f}));
    EXPECT_EQ(built.pieceToId().at(mark + "hello"), 1);
    // Scalars, not bytes: "▁hello" is six.
    EXPECT_EQ(built.maxPieceLength(), 6);
    EXPECT_EQ(tokenizer({}).maxPieceLength(), 0);
}

TEST(SentencePieceTokenizerTests, ModelErrorsPassThrough) {
    const std::vector<std::uint8_t> cut{0x0A, 0x05, 'a'};
    try {
        SentencePieceTokenizer{cut};
        FAIL() << "a cut model was accepted";
    } catch (const SentencePieceProto::ParseError& error) {
        EXPECT_EQ(error.errorCase(), SentencePieceProto::ParseError::Case::unexpectedEnd);
    }
}

TEST(SentencePieceTokenizerTests, MarksSpacesAndPicksTheHighestScoringSegmentation) {
    const SentencePieceTokenizer withWord =
        tokenizer({{mark + "a", -1.0f}, {mark, -2.0f}, {"a", -2.0f}});
    EXPECT_EQ(withWord.encode(""), Ids{});
    EXPECT_EQ(withWord.encode("a"), (Ids{0}));
    // Each space is a mark of its own, and one more goes in front.
    EXPECT_EQ(withWord.encode(" a"), (Ids{1, 0}));
    EXPECT_EQ(withWord.encode("a  a"), (Ids{0, 1, 0}));

    const SentencePieceTokenizer withoutWord = tokenizer({{mark, -2.0f}, {"a", -2.0f}});
    EXPECT_EQ(withoutWord.encode("a"), (Ids{0, 1}));

    // Three short pieces outscore one long piece when their sum is higher.
    const SentencePieceTokenizer sums = tokenizer(
        {{mark + "abc", -10.0f}, {mark, -1.0f}, {"a", -1.0f}, {"b", -1.0f}, {"c", -1.0f}});
    EXPECT_EQ(sums.encode("abc"), (Ids{1, 2, 3, 4}));
}

TEST(SentencePieceTokenizerTests, EqualTotalsKeepTheLongestLastPiece) {
    const SentencePieceTokenizer ties =
        tokenizer({{mark + "ab", -3.0f}, {mark, -1.0f}, {"ab", -2.0f}});
    EXPECT_EQ(ties.encode("ab"), (Ids{0}));
}

TEST(SentencePieceTokenizerTests, UncoveredTextGoesScalarByScalarThroughTheFallback) {
    const SentencePieceTokenizer vocabulary =
        tokenizer({{mark, -1.0f}, {"a", -1.0f}, {"b", -1.0f}, {mark + "a", -0.5f}, {"ab", -2.0f}});
    EXPECT_EQ(vocabulary.encode("ab"), (Ids{3, 2}));
    // The emoji has no piece: the whole text is looked up scalar by scalar,
    // multi-scalar pieces are never used and the emoji vanishes.
    EXPECT_EQ(vocabulary.encode("ab\U0001F600"), (Ids{0, 1, 2}));
    // A tab is not a space: without a piece for it the text falls back.
    EXPECT_EQ(vocabulary.encode("a\tb"), (Ids{0, 1, 2}));
    EXPECT_EQ(tokenizer({{mark, -1.0f}, {"a", -1.0f}, {"\t", -1.0f}}).encode("a\ta"),
              (Ids{0, 1, 2, 1}));
    // Without pieces every text falls back to nothing.
    EXPECT_EQ(tokenizer({}).encode("anything"), Ids{});
    // Ill-formed input is read as replacement characters, which no piece covers.
    EXPECT_EQ(vocabulary.encode("a\xFF"), (Ids{0, 1}));
}

TEST(SentencePieceTokenizerTests, ScoresThatAreNotNumbersNeverWin) {
    const SentencePieceTokenizer vocabulary = tokenizer(
        {{mark + "a", std::numeric_limits<float>::quiet_NaN()}, {mark, -5.0f}, {"a", -5.0f}});
    EXPECT_EQ(vocabulary.encode("a"), (Ids{1, 2}));
}

TEST(SentencePieceTokenizerTests, DuplicatePieceTextsGiveTheHigherId) {
    const SentencePieceTokenizer duplicates =
        tokenizer({{mark + "a", -1.0f}, {mark, -1.0f}, {mark + "a", -1.0f}});
    EXPECT_EQ(duplicates.encode("a"), (Ids{2}));
}

TEST(SentencePieceTokenizerTests, LookupsMeetCanonicallyEquivalentSpellings) {
    const std::string composed = "\u00E9";
    const std::string decomposed = "e\u0301";
    const SentencePieceTokenizer composedPiece = tokenizer({{mark, -1.0f}, {composed, -1.0f}});
    EXPECT_EQ(composedPiece.encode(composed), (Ids{0, 1}));
    // Two scalars of text match a one-scalar piece.
    EXPECT_EQ(composedPiece.encode(decomposed), (Ids{0, 1}));

    const SentencePieceTokenizer decomposedPiece =
        tokenizer({{mark + "caf" + decomposed, -1.0f}, {mark, -1.0f}});
    EXPECT_EQ(decomposedPiece.encode("caf" + composed), (Ids{0}));
    EXPECT_EQ(decomposedPiece.encode("caf" + decomposed), (Ids{0}));

    // Canonically equivalent piece texts are one key: the later id wins.
    const SentencePieceTokenizer both =
        tokenizer({{mark, -1.0f}, {composed, -1.0f}, {decomposed, -1.0f}});
    EXPECT_EQ(both.encode(composed), (Ids{0, 2}));
    // The fallback compares the same way.
    EXPECT_EQ(both.encode(composed + "\U0001F600"), (Ids{0, 2}));
}

} // namespace
} // namespace kestrune
