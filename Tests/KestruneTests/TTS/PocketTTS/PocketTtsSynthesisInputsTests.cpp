/*
 * Checks the small functions that turn tokens, text and latents into model inputs. The token tests
 * look rows up in a table built by bundle, whose values reveal the row and channel they came from;
 * the others compare frame budgets and array contents directly. Wrong sizes must raise a
 * PocketTTSError, while token ids outside a filled table are clamped and logged.
 */
#include "Kestrune/TTS/PocketTTS/PocketTTSError.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsSynthesisInputs.h"
#include "KestruneTests/Support/RecordingLogSink.h"
#include "SentencePieceModelWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace kestrune::PocketTtsSynthesizer {
namespace {

// Channel c of row r holds r + c * 1e-4, so the first value of a looked-up row is its row number.
// Zero rows give an empty table.
PocketTtsConstantsBundle bundle(std::int64_t rows) {
    std::vector<float> table(static_cast<std::size_t>(rows * 1024));
    for (std::size_t index = 0; index < table.size(); ++index) {
        table[index] = static_cast<float>(index / 1024) + static_cast<float>(index % 1024) * 1e-4f;
    }
    return {std::vector<float>(32, 1.0f), std::move(table),
            SentencePieceTokenizer(test::sentencePieceModel({{"\u2581", -1.0f}})), std::nullopt};
}

TEST(PocketTtsSynthesisInputsTests, EmbeddingsAreRowsOfTheTableAndOutOfRangeIdsClamp) {
    const PocketTtsConstantsBundle constants = bundle(4001);
    // The sink has to be in place before the lookup, or the warnings would not be recorded.
    const auto installation = test::RecordingLogSink::install();
    // With 4001 rows, -5 becomes row 0 and 4001 becomes row 4000. The id 4000 is the last valid
    // one and logs nothing.
    const std::vector<std::int64_t> ids{3, -5, 4001, 4000};
    const std::vector<std::vector<float>> rows = embedTokens(ids, constants);
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<float> expectedRows{3.0f, 0.0f, 4000.0f, 4000.0f};
    for (std::size_t index = 0; index < rows.size(); ++index) {
        ASSERT_EQ(rows[index].size(), 1024u);
        EXPECT_EQ(rows[index][0], expectedRows[index]);
        EXPECT_EQ(rows[index][1023], expectedRows[index] + 1023 * 1e-4f);
    }
    EXPECT_EQ(installation.sink().messages("PocketTtsSynthesizer"),
              (std::vector<std::string>{"Token ID -5 out of range [0, 4001), clamping",
                                        "Token ID 4001 out of range [0, 4001), clamping"}));

    // An empty table is accepted as long as no token is looked up; with a token there is no row to
    // clamp to.
    EXPECT_TRUE(embedTokens({}, bundle(0)).empty());
    const std::vector<std::int64_t> one{0};
    EXPECT_THROW(embedTokens(one, bundle(0)), PocketTTSError);
}

TEST(PocketTtsSynthesisInputsTests, FrameBudgetsGrowByASecondPerWord) {
    // The budgets fit (words + 2) * 12.5 rounded down: 25 for no words, 37.5 to 37 for one, 62.5
    // to 62 for three and 137.5 to 137 for nine. Repeated, leading and trailing blanks add no
    // words.
    const std::vector<std::pair<std::string, std::int64_t>> cases{
        {"", 25},
        {"   ", 25},
        {"one", 37},
        {"one two three", 62},
        {"  one   two  three ", 62},
        {"a b c d e f g h i", 137},
        // Only blanks separate words.
        {"one\ttwo", 37},
    };
    for (const auto& [text, frames] : cases) {
        EXPECT_EQ(estimateMaxFrames(text), frames) << "'" << text << "'";
    }
}

TEST(PocketTtsSynthesisInputsTests, SequenceArraysHoldTheirValues) {
    const ml::MLMultiArray nan = createNaNSequence();
    EXPECT_EQ(nan.shape(), (std::vector<std::int64_t>{1, 1, 32}));
    const auto* values = reinterpret_cast<const float*>(nan.dataPointer());
    for (int index = 0; index < 32; ++index) {
        EXPECT_TRUE(std::isnan(values[index]));
        EXPECT_FALSE(std::signbit(values[index]));
        // isnan accepts many bit patterns, so this pins the exact one.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(values[index]), 0x7FC00000U);
    }

    // Longer than the 32 values needed: the sequence and the embedding take the first 32, while 31
    // are refused below.
    std::vector<float> latent(40);
    for (std::size_t index = 0; index < latent.size(); ++index) {
        latent[index] = static_cast<float>(index);
    }
    const ml::MLMultiArray sequence = createSequenceFromLatent(latent);
    EXPECT_EQ(sequence.shape(), (std::vector<std::int64_t>{1, 1, 32}));
    EXPECT_EQ(sequence.value(31), 31.0);
    const ml::MLMultiArray bos = createBosEmbedding(latent);
    EXPECT_EQ(bos.shape(), (std::vector<std::int64_t>{32}));
    EXPECT_EQ(bos.value(0), 0.0);

    const std::vector<float> tooShort(31);
    EXPECT_THROW(createSequenceFromLatent(tooShort), PocketTTSError);
    EXPECT_THROW(createBosEmbedding(tooShort), PocketTTSError);
}

} // namespace
} // namespace kestrune::PocketTtsSynthesizer
