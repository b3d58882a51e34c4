/*
 * Runs the synthesizer end to end with small test models that carry what they receive into the
 * audio, so the samples show which inputs reached which stage. The fixture puts the bundles into a
 * sandbox folder, store writes and loads the models, and a synthesizer built on that store runs
 * ids, a reference spectrogram, two style weights and a seed through the stages. Failing runs go
 * through failure, which checks the error case and hands back the message. Loading has to come
 * before synthesis.
 */
#include "Kestrune/TTS/StyleTTS2/Assets/StyleTTS2ModelStore.h"
#include "Kestrune/TTS/StyleTTS2/Pipeline/Sampler/StyleTTS2NoiseSource.h"
#include "Kestrune/TTS/StyleTTS2/Pipeline/Synthesize/StyleTTS2Synthesizer.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"
#include "TTS/StyleTTS2/StyleTTS2Sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune::styleTTS2SynthesizerTests {

using std::filesystem::path;
using test::TestModel;
using test::styleTTS2::StyleTTS2Sandbox;
using testing::ElementsAreArray;
using testing::StartsWith;
using Ids = std::vector<std::int32_t>;

std::vector<std::string> allBundles() {
    std::vector<std::string> names;
    for (const auto& [name, model] : test::styleTTS2::modelSet()) {
        names.push_back(name);
    }
    return names;
}

// A reference spectrogram of `frames` frames, every value `value`.
std::vector<float> melOf(std::int64_t frames, float value = 0.5F) {
    return std::vector<float>(static_cast<std::size_t>(80 * frames), value);
}

// `count` ids, each lasting (id mod 15) + 1 frames in the test models.
Ids repeated(std::size_t count, std::int32_t id) {
    return Ids(count, id);
}

class StyleTTS2SynthesizerTests : public testing::Test {
protected:
    StyleTTS2SynthesizerTests() { StyleTTS2Sandbox::placeBundles(folder_, allBundles()); }

    // A loaded store over the model folder, `replaced` bundles swapped in.
    std::shared_ptr<StyleTTS2ModelStore>
    store(const std::map<std::string, TestModel>& replaced = {}) {
        test::styleTTS2::writeModels(folder_, replaced);
        auto loaded = std::make_shared<StyleTTS2ModelStore>(models_, ml::MLComputeUnits::cpuOnly);
        loaded->loadIfNeeded();
        return loaded;
    }

    // The spectrogram is built to match frames, so a size mismatch between the two cannot be the
    // cause of the error. A success or a wrong error case is recorded as a failure without ending
    // the test.
    std::string failure(const StyleTTS2Synthesizer& synthesizer, const Ids& ids,
                        StyleTTS2Error::Case expected, std::int64_t frames = 4) {
        try {
            synthesizer.synthesize(ids, melOf(frames), frames, 1.0F, 1.0F, 7);
        } catch (const StyleTTS2Error& error) {
            EXPECT_EQ(error.errorCase(), expected) << error.what();
            return error.what();
        }
        ADD_FAILURE() << "the synthesis succeeded";
        return "";
    }

    // Declaration order matters: models_ needs sandbox_, folder_ needs models_, and the
    // constructor body uses folder_ once all three exist.
    StyleTTS2Sandbox sandbox_;
    const path models_ = sandbox_.root() / "models";
    const path folder_ = models_ / "styletts2";
};

TEST_F(StyleTTS2SynthesizerTests, StagesReceiveThePaddedIdsTheNoiseAndTheAlignedFeatures) {
    const StyleTTS2Synthesizer synthesizer(store());
    const Ids ids{3, 17, 5, 20, 11, 2, 9, 14, 1, 8};
    std::vector<std::int64_t> durations;
    // The ten ids last 4, 3, 6, 6, 12, 3, 10, 15, 2 and 9 frames, 70 in all, so 300 * 70 = 21000
    // samples are expected. Id 17, for example, gives 17 mod 15 + 1 = 3.
    for (const std::int32_t id : ids) {
        durations.push_back(id % 15 + 1);
    }
    const std::int64_t frames = std::accumulate(durations.begin(), durations.end(), 0LL);

    const std::vector<float> audio = synthesizer.synthesize(ids, melOf(6), 6, 1.0F, 1.0F, 0);
    ASSERT_EQ(audio.size(), static_cast<std::size_t>(300 * frames));
    // With alpha 1 the decoders' "ref" is the sampler's prediction: the BERT
    // embedding of the 10 ids and 47 zeros, the padded length 57 and the
    // mask's 10 ones.
    std::vector<float> padded(ids.begin(), ids.end());
    padded.resize(57, 0.0F);
    EXPECT_THAT(std::vector<float>(audio.begin(), audio.begin() + 57), ElementsAreArray(padded));
    EXPECT_EQ(audio[120], 57.0F);
    EXPECT_EQ(audio[124], 10.0F);
    // The initial noise comes first from the seed's source, then 4 × 256
    // auxiliary values.
    StyleTTS2NoiseSource noise(0);
    // A source with the same seed yields the same run, so comparing the first and the last of the
    // 256 + 1024 values ties down where the synthesizer's draws begin and end.
    const std::vector<float> drawn = noise.nextGaussianArray(1280);
    EXPECT_EQ(audio[121], drawn[0]);
    EXPECT_EQ(audio[122], drawn[1279]);
    // The harmonic source starts with the prosody features' first channel
    // and the decoder with the text features': both are the ids spread over
    // their frames, shifted by one frame.
    std::vector<float> spread;
    for (std::size_t token = 0; token < ids.size(); ++token) {
        spread.insert(spread.end(), static_cast<std::size_t>(durations[token]),
                      static_cast<float>(ids[token]));
    }
    // Id 3 lasts 4 frames and 17 lasts 3, so spread begins 3 3 3 3 17 17 17; after the shift the 3
    // stands five times and the last value of the run falls out.
    std::vector<float> shifted{spread.front()};
    shifted.insert(shifted.end(), spread.begin(), spread.end() - 1);
    const auto har = audio.begin() + 128;
    EXPECT_THAT(std::vector<float>(har, har + frames), ElementsAreArray(shifted));
    EXPECT_THAT(std::vector<float>(har + frames, har + 2 * frames), ElementsAreArray(shifted));
    // The list must match exactly, with one message, so the log is read before the further
    // syntheses below.
    EXPECT_THAT(sandbox_.logs().messages("StyleTTS2Synthesizer"),
                ElementsAreArray({"StyleTTS2 alignment: 10 tokens \u2192 " +
                                  std::to_string(frames) + " frames"}));

    // The same inputs give the same audio; alpha 0 keeps the reference style.
    EXPECT_EQ(synthesizer.synthesize(ids, melOf(6), 6, 1.0F, 1.0F, 0), audio);
    const std::vector<float> reference = synthesizer.synthesize(ids, melOf(6), 6, 0.0F, 0.0F, 0);
    // The first two samples now equal the 6 frames and the 0.5 of the reference spectrogram, where
    // the run with both weights at 1 had the padded ids.
    EXPECT_EQ(reference[0], 6.0F);
    EXPECT_EQ(reference[1], 0.5F);
    EXPECT_FLOAT_EQ(reference[2], 0.002F);
}

TEST_F(StyleTTS2SynthesizerTests, LengthsPickTheirBucketsAndTheTailIsTrimmed) {
    const StyleTTS2Synthesizer synthesizer(store());
    // The counts sit at the bucket limits: the smallest bucket that holds the ids is taken, so 58
    // goes to 64 and 65 to 128. Sample 120 holds the padded length.
    const std::vector<std::pair<std::size_t, float>> buckets{
        {57, 57.0F}, {58, 64.0F}, {64, 64.0F}, {65, 128.0F}, {256, 256.0F}};
    for (const auto& [count, padded] : buckets) {
        EXPECT_EQ(synthesizer.synthesize(repeated(count, 1), melOf(2), 2, 1.0F, 1.0F, 3)[120],
                  padded)
            << count;
    }
    EXPECT_EQ(failure(synthesizer, repeated(257, 1), StyleTTS2Error::Case::noBucketAvailable),
              "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256).");

    // 12 tokens of 15 frames; two of 12 frames: 7,250 samples trimmed to 7,200.
    EXPECT_EQ(synthesizer.synthesize(repeated(12, 14), melOf(2), 2, 0.3F, 0.7F, 1).size(), 54000U);
    EXPECT_THAT(sandbox_.logs().messages("StyleTTS2Synthesizer"),
                testing::Contains("StyleTTS2 alignment: 12 tokens \u2192 180 frames"));
    // 2 tokens * 12 frames * 300 samples = 7200: the length follows the alignment, not the
    // decoder's raw output.
    EXPECT_EQ(synthesizer.synthesize(repeated(2, 11), melOf(2), 2, 0.3F, 0.7F, 1).size(), 7200U);

    const StyleTTS2Synthesizer shortDecoder(
        store({{"decoder_upsample_fp16.mlmodelc", test::styleTTS2::decoderUpsample(false)}}));
    // With this decoder the call returns an empty vector and does not throw, so callers have to
    // allow for audio of length zero.
    EXPECT_TRUE(shortDecoder.synthesize(repeated(2, 11), melOf(2), 2, 0.3F, 0.7F, 1).empty());
}

TEST_F(StyleTTS2SynthesizerTests, ModelsThatBreakTheContractAreReported) {
    using test::styleTTS2::BertVariant;
    struct Case {
        std::string bundle;
        TestModel model;
        StyleTTS2Error::Case error;
        std::string message;
    };
    // Three ids are padded to 57, the length of the bert bundle replaced here; in the third case a
    // model made for 64 meets that shorter input.
    const std::vector<Case> cases{
        {"bert_fp16.mlmodelc", test::styleTTS2::bert(57, BertVariant::threeOutputs),
         StyleTTS2Error::Case::inferenceFailed,
         "StyleTTS2 bert inference failed: expected 2 outputs, got 3"},
        {"bert_fp16.mlmodelc", test::styleTTS2::bert(57, BertVariant::shortDEn),
         StyleTTS2Error::Case::invalidTensorShape,
         "StyleTTS2 bert.d_en tensor shape mismatch: expected [1, C, 57], got [1, 2, 56]"},
        {"bert_fp16.mlmodelc", test::styleTTS2::bert(64), StyleTTS2Error::Case::inferenceFailed,
         "StyleTTS2 bert inference failed: "},
        {"text_encoder_fp16.mlmodelc", test::styleTTS2::textEncoder(true),
         StyleTTS2Error::Case::invalidTensorShape,
         "StyleTTS2 text_encoder tensor shape mismatch: "},
        {"decoder_pre_fp16.mlmodelc", test::styleTTS2::decoderPre(511),
         StyleTTS2Error::Case::invalidTensorShape, "StyleTTS2 decoder_pre tensor shape mismatch: "},
    };
    for (const Case& broken : cases) {
        const StyleTTS2Synthesizer synthesizer(store({{broken.bundle, broken.model}}));
        EXPECT_THAT(failure(synthesizer, repeated(3, 4), broken.error), StartsWith(broken.message))
            << broken.bundle;
        // The folder is shared by the cases, so the regular model goes back before the next one; a
        // broken bert left in place could hide the error that the text encoder or decoder case
        // expects.
        test::styleTTS2::writeModels(
            folder_, {{broken.bundle, test::styleTTS2::modelSet().at(broken.bundle)}});
    }
}

TEST_F(StyleTTS2SynthesizerTests, InputsOutsideThePipelineAreRefused) {
    const StyleTTS2Synthesizer synthesizer(store());
    EXPECT_EQ(failure(synthesizer, {}, StyleTTS2Error::Case::invalidTensorShape),
              "StyleTTS2 tokens tensor shape mismatch: expected at least 1 token, got 0");
    try {
        // 80 * 4 = 320 values are due, while melOf(3) supplies 240.
        synthesizer.synthesize(Ids{1, 2}, melOf(3), 4, 1.0F, 1.0F, 0);
        FAIL() << "a mel of the wrong size was taken";
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "StyleTTS2 ref_encoder tensor shape mismatch: expected [80, 4], got 240 values");
    }

    // 80 * 2^62 overflows 64 bits and would wrap to 0, so a plain product of bands and frames
    // cannot be trusted for such a count.
    EXPECT_THROW(synthesizer.synthesize(Ids{1, 2}, melOf(3), std::int64_t{1} << 62, 1.0F, 1.0F, 0),
                 StyleTTS2Error);
    EXPECT_THROW(synthesizer.synthesize(Ids{1, 2}, {}, -1, 1.0F, 1.0F, 0), StyleTTS2Error);

    // loadIfNeeded has not been called on this store, so it counts as not initialised even though
    // it points at the same folder.
    auto unloaded = std::make_shared<StyleTTS2ModelStore>(models_, ml::MLComputeUnits::cpuOnly);
    const StyleTTS2Synthesizer early(unloaded);
    EXPECT_EQ(failure(early, Ids{1, 2}, StyleTTS2Error::Case::notInitialized),
              "StyleTTS2 manager has not been initialized. Call initialize() first.");
}

} // namespace kestrune::styleTTS2SynthesizerTests
