/*
 * Runs EmbeddingExtractor against scripted models and checks both what it sends to the embedding
 * model and what it returns. maskSumModels makes embeddings that reveal their mask, while the
 * scripted object's record keeps the waveforms and masks the model received. The model takes
 * 160000 samples and 589 mask values, so several tests turn on how shorter input fills that
 * window.
 */
#include "Diarizer/Core/ScriptedDiarizerModels.h"
#include "Kestrune/Diarizer/Extraction/EmbeddingExtractor.h"
#include "Kestrune/ML/MLModelError.h"
#include "Kestrune/Shared/Errors/DiarizerError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <vector>

namespace kestrune::test {
namespace {
namespace embeddingExtractorTests {

using Models = ScriptedDiarizerModels;

// Embeddings whose first value is the mask's sum, so each result shows the
// mask it was made with.
Models maskSumModels(std::string output = "embedding") {
    return Models([](int, const std::vector<float>&) { return Models::span(0, 589, 1); },
                  [](const std::vector<float>&, const std::vector<float>& mask) {
                      // The other values stay at 1, so an embedding made by the model differs from
                      // the all-zero vector of a skipped call even when the mask sums to 0.
                      std::vector<float> values(256, 1.0f);
                      values[0] = std::accumulate(mask.begin(), mask.end(), 0.0f);
                      return values;
                  },
                  "segments", std::move(output));
}

std::vector<float> ramp(std::size_t count) {
    std::vector<float> values(count);
    // values[i] is i + 1, so a value found in the model's input tells which source position it was
    // copied from.
    std::iota(values.begin(), values.end(), 1.0f);
    return values;
}

TEST(EmbeddingExtractorTests, TilesShortAudioAndTheFramesItCovers) {
    const Models scripted = maskSumModels();
    EmbeddingExtractor extractor(scripted.embeddingModel());
    const std::vector<float> audio = ramp(80000);
    const std::vector<float> mask = ramp(589);

    const std::vector<std::vector<float>> embeddings = extractor.getEmbeddings(audio, {mask}, 10);

    ASSERT_EQ(embeddings.size(), 1u);
    ASSERT_EQ(scripted.record().embeddingWaveforms.size(), 1u);
    const std::vector<float>& waveform = scripted.record().embeddingWaveforms[0];
    EXPECT_EQ(waveform[79999], 80000.0f);
    EXPECT_EQ(waveform[80000], 1.0f);
    EXPECT_EQ(waveform[159999], 80000.0f);
    // F = (589 × 80000 + 80000) / 160000 = 295 frames, then again from the start.
    const std::vector<float>& sentMask = scripted.record().embeddingMasks[0];
    ASSERT_EQ(sentMask.size(), 589u);
    EXPECT_EQ(sentMask[294], 295.0f);
    EXPECT_EQ(sentMask[295], 1.0f);
    // Index 588 lies 293 places into the second copy (588 − 295), which holds 294. The repeat is
    // cut off once 589 values are filled.
    EXPECT_EQ(sentMask[588], 294.0f);
}

TEST(EmbeddingExtractorTests, AWholeWindowIsSentAsItIs) {
    const Models scripted = maskSumModels();
    EmbeddingExtractor extractor(scripted.embeddingModel());
    extractor.getEmbeddings(ramp(160000), {ramp(589)}, 10);
    EXPECT_EQ(scripted.record().embeddingWaveforms[0], ramp(160000));
    EXPECT_EQ(scripted.record().embeddingMasks[0], ramp(589));
}

TEST(EmbeddingExtractorTests, QuietMasksGiveZerosWithoutAModelCall) {
    const Models scripted = maskSumModels();
    EmbeddingExtractor extractor(scripted.embeddingModel());
    std::vector<float> quiet(589, 0.0f);
    // 19 frames are active, but their sum of 9.5 is below the 10 passed to getEmbeddings, so the
    // sum decides and not the count. The next mask sums to exactly 10 and is accepted, so the
    // limit is inclusive.
    std::fill_n(quiet.begin(), 19, 0.5f); // 9.5 frames
    std::vector<float> enough(589, 0.0f);
    std::fill_n(enough.begin(), 10, 1.0f);

    const std::vector<std::vector<float>> embeddings =
        extractor.getEmbeddings(std::vector<float>(160000, 0.1f), {quiet, enough, quiet}, 10);

    ASSERT_EQ(embeddings.size(), 3u);
    EXPECT_EQ(embeddings[0], std::vector<float>(256, 0.0f));
    EXPECT_EQ(embeddings[1][0], 10.0f);
    EXPECT_EQ(embeddings[2], std::vector<float>(256, 0.0f));
    EXPECT_EQ(scripted.embeddingCalls(), 1);
    EXPECT_TRUE(extractor.getEmbeddings(std::vector<float>(10, 0.1f), {}, 10).empty());
}

TEST(EmbeddingExtractorTests, NoAudioCoversNoFrames) {
    const Models scripted = maskSumModels();
    EmbeddingExtractor extractor(scripted.embeddingModel());
    const std::vector<std::vector<float>> embeddings =
        extractor.getEmbeddings({}, {std::vector<float>(589, 1.0f)}, 10);
    // The mask given sums to 589, so it passes the limit and the model is called. With no samples
    // F = (589 × 0 + 80000) / 160000 = 0 in integer division, so the mask sent is all zeros and
    // sums to 0.
    EXPECT_EQ(embeddings[0][0], 0.0f);
    EXPECT_EQ(scripted.record().embeddingWaveforms[0], std::vector<float>(160000, 0.0f));
}

TEST(EmbeddingExtractorTests, AMissingOutputGivesZerosAndAFailedRunItsError) {
    const Models missing = maskSumModels("vector");
    EmbeddingExtractor extractor(missing.embeddingModel());
    EXPECT_EQ(extractor.getEmbeddings(std::vector<float>(16000, 0.1f),
                                      {std::vector<float>(589, 1.0f)}, 10),
              std::vector<std::vector<float>>{std::vector<float>(256, 0.0f)});

    const Models failing(
        [](int, const std::vector<float>&) { return Models::span(0, 589, 1); },
        [](const std::vector<float>&, const std::vector<float>&) -> std::vector<float> {
            // The extractor must not turn this into a zero embedding: it has to reach the caller,
            // as an MLModelError instead of the runtime_error thrown here.
            throw std::runtime_error("embedding broke");
        });
    EmbeddingExtractor broken(failing.embeddingModel());
    EXPECT_THROW(
        broken.getEmbeddings(std::vector<float>(16000, 0.1f), {std::vector<float>(589, 1.0f)}, 10),
        ml::MLModelError);
}

} // namespace embeddingExtractorTests
} // namespace
} // namespace kestrune::test
