/*
 * Pins down the Sortformer value types without running a model: configuration clamping, presets
 * and compatibility, the streaming state's start and cleanup, error texts and the frame counts of
 * an update. Several tests build the expected value from a default configuration and set only the
 * fields that should differ, so an unexpected change in another field fails them. Lengths such as
 * chunkLen count model frames, each of which covers eight mel frames.
 */
#include "Kestrune/Diarizer/Sortformer/SortformerConfig.h"
#include "Kestrune/Diarizer/Sortformer/SortformerError.h"
#include "Kestrune/Diarizer/Sortformer/SortformerStreamingState.h"
#include "Kestrune/Diarizer/Sortformer/StreamingUpdateResult.h"
#include "Kestrune/ModelNamesDiarization.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

using Variant = ModelNames::Sortformer::Variant;

// The order matters because later limits use earlier results. The chunk is raised to at least 1,
// the cache to at least (1 + spkcacheSilFramesPerSpk) * 4, and the period is held between the
// chunk and FIFO plus chunk. With chunkLen 0 and fifoLen 3 the chunk becomes 1 first, so a period
// of 500 ends at 3 + 1 = 4.
TEST(SortformerConfigTests, MakeAdjustsThreeValuesInOrder) {
    struct Row {
        const char* name;
        SortformerConfig fields;
        int chunkLen;
        int spkcacheLen;
        int spkcacheUpdatePeriod;
    };
    // Fields not named in a row keep their defaults, so 46 in the third row is the default FIFO of
    // 40 plus the chunk of 6, and 40 in the last row is (1 + 9) * 4.
    const Row rows[] = {
        {"defaults pass unchanged", {}, 6, 188, 31},
        {"cache too small for silence slots", {.spkcacheLen = 10}, 6, 16, 31},
        {"period past FIFO plus chunk", {.spkcacheUpdatePeriod = 500}, 6, 188, 46},
        {"period below one chunk", {.spkcacheUpdatePeriod = 2}, 6, 188, 6},
        {"zero chunk becomes one, period clamp uses it",
         {.chunkLen = 0, .fifoLen = 3, .spkcacheUpdatePeriod = 500},
         1,
         188,
         4},
        {"negative chunk becomes one", {.chunkLen = -5, .spkcacheUpdatePeriod = 0}, 1, 188, 1},
        {"more silence slots widen the cache",
         {.spkcacheLen = 0, .spkcacheSilFramesPerSpk = 9},
         6,
         40,
         31},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SortformerConfig config = SortformerConfig::make(row.fields);
        EXPECT_EQ(config.chunkLen, row.chunkLen);
        EXPECT_EQ(config.spkcacheLen, row.spkcacheLen);
        EXPECT_EQ(config.spkcacheUpdatePeriod, row.spkcacheUpdatePeriod);
    }
}

TEST(SortformerConfigTests, MakeKeepsTheFixedFieldsAndStoresTheOthers) {
    const SortformerConfig config = SortformerConfig::make({
        .modelVariant = Variant::balancedV2,
        .numSpeakers = 9,
        .preEncoderDims = 3,
        .subsamplingFactor = 2,
        .chunkLeftContext = 2,
        .chunkRightContext = 5,
        .debugMode = true,
        .sampleRate = 8000,
        .melWindow = 10,
        .melStride = 20,
        .melFeatures = 30,
        .silenceThreshold = 0.3f,
        .predScoreThreshold = 0.1f,
        .scoresBoostLatest = 0.2f,
        .strongBoostRate = 0.5f,
        .weakBoostRate = 1.0f,
        .minPosScoresRate = 0.25f,
        .maxIndex = 7,
    });
    // Starts from the defaults and leaves out numSpeakers, preEncoderDims, subsamplingFactor,
    // sampleRate, the mel values and maxIndex: make must ignore what the caller passed for them,
    // such as 9 speakers or 8000 Hz.
    SortformerConfig expected;
    expected.modelVariant = Variant::balancedV2;
    expected.chunkLeftContext = 2;
    expected.chunkRightContext = 5;
    expected.debugMode = true;
    expected.silenceThreshold = 0.3f;
    expected.predScoreThreshold = 0.1f;
    expected.scoresBoostLatest = 0.2f;
    expected.strongBoostRate = 0.5f;
    expected.weakBoostRate = 1.0f;
    expected.minPosScoresRate = 0.25f;
    EXPECT_EQ(config, expected);
}

TEST(SortformerConfigTests, PresetsAndTheirDerivedValues) {
    struct Row {
        const char* name;
        SortformerConfig config;
        Variant variant;
        int chunkLen, chunkRightContext, fifoLen, period;
        int chunkMelFrames, coreFrames;
    };
    // The mel counts follow from a left context of 1 and eight mel frames per model frame: (1 + 6
    // + 7) * 8 = 112 with a core of 6 * 8 = 48, and (1 + 340 + 40) * 8 = 3048 with a core of 340 *
    // 8 = 2720.
    const Row rows[] = {
        {"fastV2", SortformerConfig::fastV2(), Variant::fastV2, 6, 7, 40, 31, 112, 48},
        {"fastV2_1", SortformerConfig::fastV2_1(), Variant::fastV2_1, 6, 7, 40, 31, 112, 48},
        {"balancedV2", SortformerConfig::balancedV2(), Variant::balancedV2, 6, 7, 188, 144, 112,
         48},
        {"balancedV2_1", SortformerConfig::balancedV2_1(), Variant::balancedV2_1, 6, 7, 188, 144,
         112, 48},
        {"highContextV2", SortformerConfig::highContextV2(), Variant::highContextV2, 340, 40, 40,
         340, 3048, 2720},
        {"highContextV2_1", SortformerConfig::highContextV2_1(), Variant::highContextV2_1, 340, 40,
         40, 340, 3048, 2720},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SortformerConfig expected;
        expected.modelVariant = row.variant;
        expected.chunkLen = row.chunkLen;
        expected.chunkRightContext = row.chunkRightContext;
        expected.fifoLen = row.fifoLen;
        expected.spkcacheUpdatePeriod = row.period;
        // Comparing whole configurations also shows that a preset changes nothing beyond the five
        // fields set here.
        EXPECT_EQ(row.config, expected);
        EXPECT_FLOAT_EQ(row.config.frameDurationSeconds(), 0.08f);
        EXPECT_EQ(row.config.chunkMelFrames(), row.chunkMelFrames);
        EXPECT_EQ(row.config.coreFrames(), row.coreFrames);
    }
    EXPECT_EQ(SortformerConfig::defaultPreset(), SortformerConfig::fastV2_1());
}

TEST(SortformerConfigTests, CompatibilityFollowsTheModelInputShapes) {
    const SortformerConfig fast = SortformerConfig::fastV2();
    EXPECT_TRUE(fast.isCompatible(SortformerConfig::fastV2_1()));
    // The FIFO holds 188 frames instead of 40, so the model's FIFO input has another size.
    EXPECT_FALSE(fast.isCompatible(SortformerConfig::balancedV2()));
    EXPECT_FALSE(fast.isCompatible(SortformerConfig::highContextV2()));
    // Moving frames between the contexts keeps the chunk's mel frames.
    SortformerConfig shifted = fast;
    // 2 + 6 + 6 is still 14 model frames, or 112 mel frames, the same as 1 + 6 + 7.
    shifted.chunkLeftContext = 2;
    shifted.chunkRightContext = 6;
    EXPECT_TRUE(fast.isCompatible(shifted));
    shifted.spkcacheLen = 187;
    EXPECT_FALSE(fast.isCompatible(shifted));
}

TEST(SortformerStreamingStateTests, StartsEmptyWithRoomAndEndsEmpty) {
    const SortformerConfig config = SortformerConfig::balancedV2();
    SortformerStreamingState state(config);
    EXPECT_TRUE(state.spkcache.empty());
    EXPECT_TRUE(state.fifo.empty());
    // The reserve covers the cache plus one update period, and the FIFO plus one chunk, at 512
    // floats per frame. Appending up to those sizes therefore does not reallocate.
    EXPECT_GE(state.spkcache.capacity(), std::size_t(188 + 144) * 512);
    EXPECT_GE(state.fifo.capacity(), std::size_t(6 + 188) * 512);
    EXPECT_EQ(state.meanSilenceEmbedding, std::vector<float>(512, 0.0F));
    EXPECT_FALSE(state.spkcachePreds);
    EXPECT_FALSE(state.fifoPreds);
    EXPECT_EQ(state.spkcacheLength + state.fifoLength + state.silenceFrameCount, 0);

    state.spkcache.assign(512, 1.0F);
    state.spkcacheLength = 1;
    state.spkcachePreds = std::vector<float>(4, 0.5F);
    state.fifo.assign(1024, 2.0F);
    state.fifoLength = 2;
    state.fifoPreds = std::vector<float>(8, 0.5F);
    state.silenceFrameCount = 3;
    // Cleanup also drops the mean silence embedding, which a new state holds as 512 zeros, so a
    // cleaned state is not the same as a fresh one.
    state.cleanup();
    EXPECT_TRUE(state.spkcache.empty());
    EXPECT_TRUE(state.fifo.empty());
    EXPECT_TRUE(state.meanSilenceEmbedding.empty());
    EXPECT_FALSE(state.spkcachePreds);
    EXPECT_FALSE(state.fifoPreds);
    EXPECT_EQ(state.spkcacheLength + state.fifoLength + state.silenceFrameCount, 0);
}

TEST(SortformerErrorTests, DescriptionsAppendTheMessage) {
    struct Row {
        SortformerError error;
        SortformerError::Case errorCase;
        std::string text;
    };
    // The factories that take a message put a fixed prefix before it; the last two take none, and
    // their text is a complete sentence with an empty message().
    const Row rows[] = {
        {SortformerError::modelLoadFailed("x"), SortformerError::Case::modelLoadFailed,
         "Failed to load Sortformer model: x"},
        {SortformerError::preprocessorFailed("x"), SortformerError::Case::preprocessorFailed,
         "Preprocessor failed: x"},
        {SortformerError::inferenceFailed("x"), SortformerError::Case::inferenceFailed,
         "Inference failed: x"},
        {SortformerError::invalidState("x"), SortformerError::Case::invalidState,
         "Invalid state: x"},
        {SortformerError::configurationError("x"), SortformerError::Case::configurationError,
         "Configuration error: x"},
        {SortformerError::insufficientChunkLength("x"),
         SortformerError::Case::insufficientChunkLength, "Insufficient chunk length: x"},
        {SortformerError::insufficientPredsLength("x"),
         SortformerError::Case::insufficientPredsLength, "Insufficient preds length: x"},
        {SortformerError::notInitialized(), SortformerError::Case::notInitialized,
         "Sortformer diarizer not initialized. Call initialize() first."},
        {SortformerError::invalidAudioData(), SortformerError::Case::invalidAudioData,
         "Invalid audio data provided."},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.error.what(), row.text);
        EXPECT_EQ(row.error.errorCase(), row.errorCase);
    }
    EXPECT_EQ(SortformerError::inferenceFailed("x").message(), "x");
    EXPECT_EQ(SortformerError::notInitialized().message(), "");
}

TEST(StreamingUpdateResultTests, FrameCountsDivideBySpeakers) {
    // 24 / 4 is 6 frames; 30 / 4 leaves two values over, and that partial frame is not counted,
    // which gives 7.
    const StreamingUpdateResult result{std::vector<float>(24), std::vector<float>(30), 4};
    EXPECT_EQ(result.confirmedFrameCount(), 6);
    EXPECT_EQ(result.tentativeFrameCount(), 7);
}

} // namespace
} // namespace kestrune
