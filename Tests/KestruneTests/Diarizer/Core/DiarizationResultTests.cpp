/*
 * Checks the value types that carry a diarization result: segment identity, the order and optional
 * parts of a result, and the JSON form of a ChunkEmbedding. The JSON tests start from one shared
 * sample, write it with toJson, pass it through text and read it back with fromJson. They demand
 * the same bits, not just close values, and an exception for a missing key or a value of the wrong
 * type.
 */
#include "Kestrune/Diarizer/Core/DiarizationResult.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

TEST(DiarizationResultTests, SegmentsMeasureTheirDurationAndAlwaysGetAFreshId) {
    const TimedSpeakerSegment first("1", {0.5f, 0.5f}, 3.5f, 5.0f, 0.9f);
    const TimedSpeakerSegment second("1", {0.5f, 0.5f}, 3.5f, 5.0f, 0.9f);
    EXPECT_EQ(first.durationSeconds(), 1.5f);
    // Equal arguments still give different ids, and the id takes part in the comparison. Two
    // segments built alike are therefore unequal, while a copy keeps the id and stays equal.
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first, second);
    const TimedSpeakerSegment copy = first;
    EXPECT_EQ(copy, first);
}

TEST(DiarizationResultTests, ResultKeepsItsSegmentsInOrderAndOptionalParts) {
    DiarizationResult result;
    result.segments.emplace_back("2", std::vector<float>{1}, 0, 1, 1);
    result.segments.emplace_back("1", std::vector<float>{1}, 1, 2, 1);
    EXPECT_EQ(result.segments[0].speakerId, "2");
    EXPECT_FALSE(result.speakerDatabase);
    EXPECT_FALSE(result.chunkEmbeddings);
    EXPECT_FALSE(result.timings);
}

ChunkEmbedding sampleChunkEmbedding() {
    ChunkEmbedding embedding;
    embedding.speakerId = "S3";
    embedding.chunkIndex = 4;
    embedding.speakerIndex = 2;
    embedding.startTimeSeconds = 8.125;
    embedding.endTimeSeconds = 9.75;
    // Most of these values have no exact binary form, so a lossy conversion to text would show up.
    // The two times above are exact in binary.
    for (int index = 0; index < 256; ++index) {
        embedding.embedding256.push_back(0.1f * static_cast<float>(index) - 7.3f);
    }
    for (int index = 0; index < 128; ++index) {
        embedding.rho128.push_back(1.0 / (index + 3));
    }
    return embedding;
}

TEST(DiarizationResultTests, ChunkEmbeddingJsonHasSevenKeysAndReadsBackBitForBit) {
    ChunkEmbedding embedding = sampleChunkEmbedding();
    // Widening 0.1f straight to a double would print 0.10000000149011612, so the "0.1" below shows
    // that the shortest 32-bit form was chosen.
    embedding.embedding256[1] = 0.1f;
    const nlohmann::json object = embedding.toJson();
    EXPECT_EQ(object.size(), 7u);
    EXPECT_TRUE(object.at("chunkIndex").is_number_integer());
    // 32-bit values are written in their shortest form.
    EXPECT_EQ(object.at("embedding256").at(1).dump(), "0.1");
    const ChunkEmbedding decoded = ChunkEmbedding::fromJson(nlohmann::json::parse(object.dump()));
    ASSERT_EQ(decoded.embedding256.size(), 256u);
    for (std::size_t index = 0; index < 256; ++index) {
        // Comparing bits also tells 0.0 from -0.0, which == treats as equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(decoded.embedding256[index]),
                  std::bit_cast<std::uint32_t>(embedding.embedding256[index]));
    }
    EXPECT_EQ(decoded, embedding);
}

TEST(DiarizationResultTests, EveryFloatPatternSurvivesTheJsonNumberForm) {
    // Sweep a spread of bit patterns across the whole finite range.
    ChunkEmbedding embedding = sampleChunkEmbedding();
    embedding.embedding256.clear();
    // The bound is the pattern of infinity, which JSON numbers cannot express. The first step
    // gives 0.0 and -0.0, the next ones subnormals, and the 3 in the stride keeps changing the low
    // bits. This yields 65278 values, so neither direction may insist on 256 entries.
    for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 0x00010003u) {
        embedding.embedding256.push_back(std::bit_cast<float>(bits));
        embedding.embedding256.push_back(-std::bit_cast<float>(bits));
    }
    const ChunkEmbedding decoded =
        ChunkEmbedding::fromJson(nlohmann::json::parse(embedding.toJson().dump()));
    ASSERT_EQ(decoded.embedding256.size(), embedding.embedding256.size());
    for (std::size_t index = 0; index < decoded.embedding256.size(); ++index) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(decoded.embedding256[index]),
                  std::bit_cast<std::uint32_t>(embedding.embedding256[index]))
            << embedding.embedding256[index];
    }
}

TEST(DiarizationResultTests, ChunkEmbeddingNeedsEveryKeyWithItsType) {
    const nlohmann::json complete = sampleChunkEmbedding().toJson();
    for (const auto& [key, value] : complete.items()) {
        // Erasing from a copy keeps the iteration over the complete object intact and leaves
        // exactly one key missing.
        nlohmann::json missing = complete;
        missing.erase(key);
        EXPECT_THROW(ChunkEmbedding::fromJson(missing), nlohmann::json::exception) << key;
    }
    // The library's own conversion would quietly cut 1.5 down to 1, so reading chunkIndex has to
    // check for an integer first. The array case has a single bad element behind a good one.
    const std::pair<const char*, nlohmann::json> wrongTypes[] = {
        {"speakerId", 3},
        {"chunkIndex", 1.5},
        {"speakerIndex", "2"},
        {"startTimeSeconds", "8"},
        {"embedding256", nlohmann::json::array({1, "2"})},
        {"rho128", nlohmann::json::object()},
    };
    for (const auto& [key, value] : wrongTypes) {
        nlohmann::json wrong = complete;
        wrong[key] = value;
        EXPECT_THROW(ChunkEmbedding::fromJson(wrong), nlohmann::json::exception) << key;
    }
}

} // namespace
} // namespace kestrune
