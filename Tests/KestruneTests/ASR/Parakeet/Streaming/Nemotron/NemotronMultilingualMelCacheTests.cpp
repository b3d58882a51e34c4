/*
 * Checks how mel frames are carried from one chunk to the next and how audio reaches the
 * preprocessor. A window is built from a fixed number of cache columns followed by the new chunk,
 * cut or zero-filled to the full width, and the tail of a chunk becomes the cache for the next
 * one. The pure functions are tested with small sizes, then the manager is checked to apply the
 * same rules with its own configuration. A scripted model stands in for the preprocessor to show
 * which memory it was given.
 */
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualMelCache.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/ScriptedTorchModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Cache = NemotronMultilingualMelCache;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// [1, bins, frames] holding 1000 + 10 m + t at (m, t).
MLMultiArray melOf(std::int64_t bins, std::int64_t frames) {
    MLMultiArray mel({1, bins, frames}, MLMultiArrayDataType::float32);
    for (std::int64_t m = 0; m < bins; ++m) {
        for (std::int64_t t = 0; t < frames; ++t) {
            mel.setValue(m * frames + t, static_cast<double>(1000 + 10 * m + t));
        }
    }
    return mel;
}

// The row stride comes from the array's own last dimension, so the same call reads chunks, caches
// and windows of different widths.
double at(const MLMultiArray& array, std::int64_t m, std::int64_t t) {
    return array.value(m * array.shape()[2] + t);
}

// A call that does not throw returns "no error", which then fails the comparison with the expected
// message. Exceptions other than ASRError pass through and fail the test by themselves.
std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ASRError& error) {
        return error.message();
    }
    return "no error";
}

TEST(NemotronMultilingualMelCacheTests,
     TheFirstChunkStartsAfterZeroCacheColumnsAndIsCutToTheWindow) {
    // The window has 121 columns and 9 belong to the cache, which leaves 112 for the chunk. Frame
    // 112, the last of the 113, is dropped.
    const MLMultiArray window = Cache::prependMelCachePure(std::nullopt, melOf(2, 113), 121, 2, 9);

    EXPECT_EQ(window.shape(), (std::vector<std::int64_t>{1, 2, 121}));
    for (std::int64_t m = 0; m < 2; ++m) {
        for (std::int64_t t = 0; t < 9; ++t) {
            EXPECT_EQ(at(window, m, t), 0) << m << ", " << t;
        }
        EXPECT_EQ(at(window, m, 9), 1000 + 10 * m);
        // 112 of the 113 frames fit.
        EXPECT_EQ(at(window, m, 120), 1000 + 10 * m + 111);
    }
    // The cache is taken from the whole chunk rather than from the cut window: its 9 columns are
    // frames 104 to 112, including the one that did not fit above.
    const MLMultiArray cache = Cache::extractMelCachePure(melOf(2, 113), 2, 9);
    EXPECT_EQ(cache.shape(), (std::vector<std::int64_t>{1, 2, 9}));
    EXPECT_EQ(at(cache, 1, 0), 1000 + 10 + 104);
    EXPECT_EQ(at(cache, 1, 8), 1000 + 10 + 112);
}

TEST(NemotronMultilingualMelCacheTests, AChunkShorterThanTheCacheLeavesAGapBeforeTheNextChunk) {
    // With 4 frames available the cache is 4 columns wide; it is not padded to 9.
    const MLMultiArray cache = Cache::extractMelCachePure(melOf(2, 4), 2, 9);
    EXPECT_EQ(cache.shape(), (std::vector<std::int64_t>{1, 2, 4}));

    const MLMultiArray window = Cache::prependMelCachePure(cache, melOf(2, 3), 121, 2, 9);

    // A narrow cache is placed at the left edge, columns 0 to 3. The chunk still starts at column
    // 9, so columns 4 to 8 stay zero, and its 3 frames end at column 11.
    EXPECT_EQ(at(window, 1, 0), 1010);
    EXPECT_EQ(at(window, 1, 3), 1013);
    for (std::int64_t t = 4; t < 9; ++t) {
        EXPECT_EQ(at(window, 1, t), 0) << t;
    }
    EXPECT_EQ(at(window, 1, 9), 1010);
    EXPECT_EQ(at(window, 1, 11), 1012);
    EXPECT_EQ(at(window, 1, 12), 0);
}

TEST(NemotronMultilingualMelCacheTests, BrokenInvariantsAreProcessingFailures) {
    const std::string melFailure = "Preprocessor failed to produce mel output";
    // The cache has 10 columns where 9 are allowed.
    EXPECT_EQ(failureOf([] { Cache::prependMelCachePure(melOf(2, 10), melOf(2, 4), 121, 2, 9); }),
              "Mel cache wider than the pre-encode cache");
    EXPECT_EQ(failureOf([] { Cache::prependMelCachePure(std::nullopt, melOf(1, 4), 121, 2, 9); }),
              melFailure);
    // A cache with the wrong number of bins is reported with the same message as a chunk with the
    // wrong number.
    EXPECT_EQ(failureOf([] { Cache::prependMelCachePure(melOf(1, 4), melOf(2, 4), 121, 2, 9); }),
              melFailure);
    // A window of 8 columns cannot hold the 9 cache columns, even before any chunk frame is added.
    EXPECT_EQ(failureOf([] { Cache::prependMelCachePure(std::nullopt, melOf(2, 4), 8, 2, 9); }),
              "Pre-encode cache outside the encoder's mel window");
    EXPECT_EQ(failureOf([] { Cache::extractMelCachePure(melOf(1, 4), 2, 9); }), melFailure);
}

TEST(NemotronMultilingualMelCacheTests, TheManagerUsesItsConfigurationAndCache) {
    const StreamingNemotronMultilingualAsrManager manager;
    const NemotronMultilingualStreamingConfig config = manager.config();
    const MLMultiArray chunk = melOf(config.melFeatures, config.chunkMelFrames);

    // A new manager has no cache yet, so the last cache column is zero and frame 0 follows right
    // after it. Reading bin 127 needs a configuration with at least 128 mel features.
    const MLMultiArray window = manager.prependMelCache(chunk);
    EXPECT_EQ(window.shape(),
              (std::vector<std::int64_t>{1, config.melFeatures, config.totalMelFrames}));
    EXPECT_EQ(at(window, 127, config.preEncodeCache - 1), 0);
    EXPECT_EQ(at(window, 127, config.preEncodeCache), 1000 + 1270);

    // The full cache width is reached only when a chunk has at least preEncodeCache frames; a
    // shorter one would give a narrower cache.
    const MLMultiArray cache = manager.extractMelCache(chunk);
    EXPECT_EQ(cache.shape(),
              (std::vector<std::int64_t>{1, config.melFeatures, config.preEncodeCache}));
}

// A preprocessor that records where its audio lay and how long it said it
// was, and answers a [1, 2, 3] mel (or, without `withMel`, something else).
class RecordingPreprocessor {
public:
    explicit RecordingPreprocessor(std::int64_t samples, bool withMel = true) {
        using F = MLMultiArrayDataType;
        auto implementation =
            std::make_shared<test::ScriptedTorchModel>([this](const ml::TensorViewMap& inputs) {
                // The address is kept only to be compared after the call. The length is read here,
                // while the input is known to be alive.
                audioMemory = inputs.at("audio").data;
                length = *static_cast<const std::int32_t*>(inputs.at("audio_length").data);
                // Both outputs are answered in either mode; withMel changes only which one the
                // model declares.
                ml::TensorBufferMap outputs;
                outputs.emplace("mel", ml::TensorBuffer(ml::TensorElementType::float32, {1, 2, 3}));
                outputs.emplace("other", ml::TensorBuffer(ml::TensorElementType::float32, {1}));
                return outputs;
            });
        model.emplace(test::scriptedModel("preprocessor",
                                          {{test::feature("audio", F::float32, {1, samples}),
                                            test::feature("audio_length", F::int32, {1})},
                                           {withMel ? test::feature("mel", F::float32, {1, 2, 3})
                                                    : test::feature("other", F::float32, {1})},
                                           {}},
                                          implementation));
    }

    std::optional<ml::MLModel> model;
    const void* audioMemory = nullptr;
    std::int32_t length = 0;
};

TEST(NemotronMultilingualMelCacheTests, ThePreprocessorReusesTheAudioArraysOfTheRightLength) {
    const std::vector<float> samples(320, 0.5F);
    const MLMultiArray audio({1, 320}, MLMultiArrayDataType::float32);
    const MLMultiArray length({1}, MLMultiArrayDataType::int32);
    RecordingPreprocessor preprocessor(320);

    const std::optional<MLMultiArray> mel =
        Cache::runPreprocessorPure(samples, *preprocessor.model, audio, length);

    ASSERT_TRUE(mel);
    EXPECT_EQ(mel->shape(), (std::vector<std::int64_t>{1, 2, 3}));
    // Equal addresses show that the model read the caller's array itself and not a copy. The
    // samples and the length are then visible through the caller's own handles.
    EXPECT_EQ(preprocessor.audioMemory, audio.dataPointer());
    EXPECT_EQ(preprocessor.length, 320);
    EXPECT_EQ(audio.value(319), 0.5);
    EXPECT_EQ(length.value(0), 320);
}

TEST(NemotronMultilingualMelCacheTests, OtherLengthsGetFreshArraysAndLeaveTheReusableOnes) {
    const std::vector<float> samples(320, 0.5F);
    const MLMultiArray audio({1, 640}, MLMultiArrayDataType::float32);
    const MLMultiArray length({1}, MLMultiArrayDataType::int32);
    RecordingPreprocessor preprocessor(320);

    ASSERT_TRUE(Cache::runPreprocessorPure(samples, *preprocessor.model, audio, length));
    // 320 samples do not fit the 640-element array, so neither array is used. The length array has
    // the right shape but stays at 0 too, because the two are taken together or not at all.
    EXPECT_NE(preprocessor.audioMemory, audio.dataPointer());
    EXPECT_EQ(preprocessor.length, 320);
    EXPECT_EQ(audio.value(0), 0);
    EXPECT_EQ(length.value(0), 0);

    // A matching audio array is not used without its length array.
    const MLMultiArray matching({1, 320}, MLMultiArrayDataType::float32);
    ASSERT_TRUE(Cache::runPreprocessorPure(samples, *preprocessor.model, matching, std::nullopt));
    EXPECT_NE(preprocessor.audioMemory, matching.dataPointer());
    EXPECT_EQ(matching.value(0), 0);
}

TEST(NemotronMultilingualMelCacheTests, APreprocessorWithoutMelGivesNothing) {
    RecordingPreprocessor preprocessor(2, false);
    // The mel is still answered here but not declared, and the result is empty rather than an
    // error.
    EXPECT_EQ(Cache::runPreprocessorPure(std::vector<float>{1, 2}, *preprocessor.model,
                                         std::nullopt, std::nullopt),
              std::nullopt);
}

} // namespace
} // namespace kestrune
