/*
 * Runs the whole synthesis over small generated models and checks what reaches each stage. The
 * synthesizer turns text into ids, predicts a duration, encodes the text, denoises a latent step
 * by step and hands it to the vocoder. The test models write what they received into the first
 * eight samples of the waveform, so the tests can see padding, masks and step counts from outside.
 * A test first builds its subject with the fixture, which also writes the voice style that infer
 * needs. The last test covers the conversion between float or integer vectors and tensors.
 */
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/TTS/Supertonic3/Assets/Supertonic3ModelStore.h"
#include "Kestrune/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3MultiArray.h"
#include "Kestrune/TTS/Supertonic3/Pipeline/Synthesize/Supertonic3Synthesizer.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Error.h"
#include "Supertonic3Failure.h"
#include "Support/TemporaryTestFolder.h"
#include "TTS/Supertonic3/Supertonic3TestHub.h"
#include "TTS/Supertonic3/Supertonic3TestModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

namespace kestrune {
namespace supertonic3SynthesizerTests {

using ml::MLComputeUnits;
using std::filesystem::path;
using testing::StartsWith;
using Q = Supertonic3Quantization;
using VE = Supertonic3VectorEstimator;
using Case = Supertonic3Error::Case;

// What the test models report in the first eight samples (see
// Supertonic3TestModels.h).
struct Report {
    // The order matches the sample positions 0 to 7, which reportOf relies on.
    float totalStep, stepSum, maskOnes, paddedNoise, paddedLength, firstId, style, latentLength;
};

Report reportOf(const std::vector<float>& samples) {
    EXPECT_GE(samples.size(), 8U);
    return {samples[0], samples[1], samples[2], samples[3],
            samples[4], samples[5], samples[6], samples[7]};
}

using test::supertonic3FailureOf;

class Supertonic3SynthesizerTests : public testing::Test {
protected:
    Supertonic3SynthesizerTests() { std::filesystem::remove_all(root_); }
    ~Supertonic3SynthesizerTests() override { std::filesystem::remove_all(root_); }

    // A synthesizer over freshly written models of `variant`.
    Supertonic3Synthesizer synthesizer(const std::string& variant, VE estimator,
                                       const test::Supertonic3TestModelSet& set = {},
                                       std::vector<std::int64_t> table = identityTable()) {
        // Wipes the models of an earlier call, so a loop over several settings does not reuse
        // files written for the previous one.
        std::filesystem::remove_all(root_);
        test::writeSupertonic3TestModels(folder_, variant, set);
        // Kept in the fixture and shared with the synthesizer, so a test can unload the models
        // under a synthesizer that already exists.
        store_ = std::make_shared<Supertonic3ModelStore>(root_, MLComputeUnits::all, estimator);
        store_->loadIfNeeded();
        return {AppLogger("Supertonic3Synthesizer"), store_,
                Supertonic3UnicodeProcessor(std::move(table))};
    }

    // Maps each code from 0 to 255 to itself, so an id in the report can be compared with the
    // character it came from.
    static std::vector<std::int64_t> identityTable() {
        std::vector<std::int64_t> table(256);
        for (std::size_t value = 0; value < table.size(); ++value) {
            table[value] = static_cast<std::int64_t>(value);
        }
        return table;
    }

    // Reads a file from the model folder, so synthesizer() has to be called first; it also deletes
    // and rewrites that folder.
    Supertonic3VoiceStyle style() const {
        return Supertonic3VoiceStyle::load(folder_ / "voice_styles" / "F1.json");
    }

    const path root_ = test::temporaryTestFolder("root");
    const path folder_ = root_ / "supertonic-3";
    test::Supertonic3TestHub hub_;
    std::shared_ptr<Supertonic3ModelStore> store_;
};

TEST_F(Supertonic3SynthesizerTests, ABucketedChunkIsPaddedToItsBucketAndCutToItsDuration) {
    const Supertonic3Synthesizer bucketed = synthesizer("ane-int4", VE::aneBucketed(Q::int4));
    const Supertonic3Synthesizer::Result result = bucketed.infer("Hello", "en", style(), 8, 1.05F);
    // The predicted 1.2 seconds are divided by the speed: 1.2 / 1.05 is about 1.143 seconds.
    EXPECT_FLOAT_EQ(result.duration, 1.2F / 1.05F);
    // 1.143 seconds at 44100 samples a second. The waveform is longer than that and is cut to this
    // count.
    EXPECT_EQ(result.samples.size(), 50400U);
    const Report report = reportOf(result.samples);
    EXPECT_EQ(report.totalStep, 8.0F);
    EXPECT_EQ(report.stepSum, 28.0F); // 0 + 1 + ... + 7
    // 50400 samples at 3072 to a latent frame are 16.4 frames, rounded up to 17. The mask marks
    // these and leaves the padding at zero.
    EXPECT_EQ(report.maskOnes, 17.0F);
    // The 111 frames added to reach bucket 128 hold zeros, not noise.
    EXPECT_EQ(report.paddedNoise, 0.0F);
    EXPECT_EQ(report.paddedLength, 128.0F);
    // The processed text begins with '<' and not with the H of the input.
    EXPECT_EQ(report.firstId, static_cast<float>('<'));
    EXPECT_FLOAT_EQ(report.style, 0.001F);
    // The padding is taken off again before the vocoder, which sees 17 frames and not 128.
    EXPECT_EQ(report.latentLength, 17.0F);
    EXPECT_EQ(result.samples.back(), 0.25F);
}

TEST_F(Supertonic3SynthesizerTests, ADynamicChunkIsNeitherPaddedNorUnpadded) {
    const Supertonic3Synthesizer dynamic = synthesizer("dyn-int8", VE::dynamic(Q::int8));
    const Supertonic3Synthesizer::Result result = dynamic.infer("Hello", "en", style(), 3, 1.05F);
    const Report report = reportOf(result.samples);
    EXPECT_EQ(report.totalStep, 3.0F);
    // Steps are counted from zero: 0 + 1 + 2.
    EXPECT_EQ(report.stepSum, 3.0F);
    // The same 17 frames as in the bucketed case, but here the estimator receives them without
    // padding.
    EXPECT_EQ(report.paddedLength, 17.0F);
    EXPECT_EQ(report.latentLength, 17.0F);

    // No steps: the noise itself reaches the vocoder.
    const Supertonic3Synthesizer::Result noise = dynamic.infer("Hello", "en", style(), 0, 1.05F);
    EXPECT_EQ(reportOf(noise.samples).latentLength, 17.0F);
    // With no estimator run there is no step count in the first samples. Values that are neither
    // zero nor equal to each other show random noise in the latent.
    EXPECT_NE(noise.samples[0], 0.0F);
    EXPECT_NE(noise.samples[0], noise.samples[1]);
}

// A speed below 0.05 is raised to 0.05, and a duration below 0.05 seconds to 0.05 seconds. Speed 0
// therefore gives 1.2 / 0.05 = 24 seconds instead of a division by zero.
TEST_F(Supertonic3SynthesizerTests, SpeedAndShortDurationsAreRaisedToTheirFloors) {
    const struct {
        float seconds;
        float speed;
        float duration;
        std::size_t samples;
        float latentLength;
    } cases[] = {
        {1.2F, 0.0F, 24.0F, 60000, 345.0F},  // 1058400 samples: the waveform is shorter
        {1.2F, 0.01F, 24.0F, 60000, 345.0F}, // below 0.05 counts as 0.05
        {0.01F, 1.05F, 0.05F, 2205, 1.0F},
        {std::numeric_limits<float>::quiet_NaN(), 1.0F, 0.05F, 2205, 1.0F},
    };
    for (const auto& [seconds, speed, duration, samples, latentLength] : cases) {
        test::Supertonic3TestModelSet set;
        set.seconds = seconds;
        const Supertonic3Synthesizer subject =
            synthesizer("ane-int4", VE::aneBucketed(Q::int4), set);
        const Supertonic3Synthesizer::Result result = subject.infer("Hi", "en", style(), 1, speed);
        // The duration reported is the computed one, even where the waveform holds fewer samples
        // than it would need.
        EXPECT_FLOAT_EQ(result.duration, duration) << seconds << " " << speed;
        EXPECT_EQ(result.samples.size(), samples) << seconds << " " << speed;
        EXPECT_EQ(reportOf(result.samples).latentLength, latentLength);
    }

    test::Supertonic3TestModelSet shortWave;
    // Fewer than the 50400 samples the duration asks for, so the waveform is returned whole and is
    // not filled up.
    shortWave.vocoderSamples = 40000;
    const Supertonic3Synthesizer whole = synthesizer("dyn-int6", VE::dynamic(Q::int6), shortWave);
    const Supertonic3Synthesizer::Result result = whole.infer("Hello", "en", style(), 2, 1.05F);
    EXPECT_EQ(result.samples.size(), 40000U);
    EXPECT_FLOAT_EQ(result.duration, 1.2F / 1.05F);
}

TEST_F(Supertonic3SynthesizerTests, IdsBeyond32BitsAreClamped) {
    std::vector<std::int64_t> table = identityTable();
    // 2 to the power 40 does not fit the 32-bit ids the models take. Wrapping would keep the low
    // 32 bits, which are zero, and give a wrong but valid-looking id.
    table['<'] = std::int64_t{1} << 40;
    Supertonic3Synthesizer high = synthesizer("dyn-int8", VE::dynamic(Q::int8), {}, table);
    // The clamped id is 2147483647, which a float cannot hold exactly; it reads back as
    // 2147483648.
    EXPECT_EQ(reportOf(high.infer("Hi", "en", style(), 1, 1.0F).samples).firstId, 2147483648.0F);
    // The synthesizer took its table by value, so this change affects just the next one.
    table['<'] = -(std::int64_t{1} << 40);
    Supertonic3Synthesizer low = synthesizer("dyn-int8", VE::dynamic(Q::int8), {}, table);
    EXPECT_EQ(reportOf(low.infer("Hi", "en", style(), 1, 1.0F).samples).firstId, -2147483648.0F);
}

TEST_F(Supertonic3SynthesizerTests, RefusesDurationsStepsAndLatentsItCannotHandle) {
    const struct {
        float seconds;
        int steps;
        Case errorCase;
        std::string message;
    } cases[] = {
        {1e38F * 10.0F, 1, Case::inferenceFailed,
         "Supertonic3 duration_predictor inference failed: predicted duration is not finite"},
        {3e14F, 1, Case::inferenceFailed, "Supertonic3 duration_predictor inference failed: "},
        {1.2F, -1, Case::inferenceFailed,
         "Supertonic3 vector_estimator inference failed: total steps -1 is negative"},
        {40.0F, 1, Case::inferenceFailed,
         "Supertonic3 vector_estimator inference failed: latent length 575 exceeds largest ANE "
         "bucket 512; use a dynamic VectorEstimator"},
    };
    for (const auto& [seconds, steps, errorCase, message] : cases) {
        test::Supertonic3TestModelSet set;
        set.seconds = seconds;
        const Supertonic3Synthesizer subject =
            synthesizer("ane-int4", VE::aneBucketed(Q::int4), set);
        const std::string failure = supertonic3FailureOf(
            [&] { subject.infer("Hi", "en", style(), steps, 1.0F); }, errorCase);
        // Compares the beginning, because the row with 3e14 seconds leaves the rest of its message
        // open.
        EXPECT_THAT(failure, StartsWith(message));
    }
}

TEST_F(Supertonic3SynthesizerTests, MissingOutputsAndWrongSizesAreReportedByStage) {
    // Renaming one output at a time makes that stage run normally but leaves the expected name
    // absent, so the message has to name both the stage and the output.
    test::Supertonic3TestModelSet noDuration;
    noDuration.durationName = "seconds";
    test::Supertonic3TestModelSet noEmbedding;
    noEmbedding.textEmbName = "embedding";
    test::Supertonic3TestModelSet noLatent;
    noLatent.denoisedName = "latent_out";
    test::Supertonic3TestModelSet noWave;
    noWave.wavName = "audio";
    test::Supertonic3TestModelSet longLatent;
    // Three frames too many give 144 * (17 + 3) = 2880 values, where 144 * 17 = 2448 are expected.
    // The size is checked after the estimator and before the latent is used further.
    longLatent.extraFrames = 3;
    const struct {
        test::Supertonic3TestModelSet set;
        Case errorCase;
        std::string message;
    } cases[] = {
        {noDuration, Case::inferenceFailed,
         "Supertonic3 duration_predictor inference failed: missing 'duration' output"},
        {noEmbedding, Case::inferenceFailed,
         "Supertonic3 text_encoder inference failed: missing 'text_emb' output"},
        {noLatent, Case::inferenceFailed,
         "Supertonic3 vector_estimator inference failed: missing 'denoised_latent' output"},
        {noWave, Case::inferenceFailed,
         "Supertonic3 vocoder inference failed: missing 'wav' output"},
        {longLatent, Case::invalidTensorShape,
         "Supertonic3 vector_estimator tensor shape mismatch: expected [1, 144, 17], got "
         "count=2880"},
    };
    for (const auto& [set, errorCase, message] : cases) {
        const Supertonic3Synthesizer subject = synthesizer("dyn-int8", VE::dynamic(Q::int8), set);
        EXPECT_EQ(supertonic3FailureOf([&] { subject.infer("Hello", "en", style(), 2, 1.05F); },
                                       errorCase),
                  message);
    }
}

TEST_F(Supertonic3SynthesizerTests, BadStylesLanguagesAndUnloadedModelsFailBeforeInference) {
    const Supertonic3Synthesizer subject = synthesizer("dyn-int8", VE::dynamic(Q::int8));
    Supertonic3VoiceStyle shortStyle = style();
    // A style needs 50 * 256 = 12800 values; 300 cannot fill that shape.
    shortStyle.ttlValues.resize(300);
    EXPECT_THAT(supertonic3FailureOf([&] { subject.infer("Hi", "en", shortStyle, 1, 1.0F); },
                                     Case::invalidTensorShape),
                StartsWith("Supertonic3 tensor tensor shape mismatch: expected [1, 50, 256], got "
                           "len=300 ("));
    // Language codes are case-sensitive: "en" is accepted, "EN" is not.
    supertonic3FailureOf([&] { subject.infer("Hi", "EN", style(), 1, 1.0F); },
                         Case::unsupportedLanguage);
    // The text is not empty as given, but nothing speakable is left of it after processing.
    supertonic3FailureOf([&] { subject.infer("###", "en", style(), 1, 1.0F); }, Case::emptyText);
    // Has to come last, since the calls above need loaded models. The synthesizer shares this
    // store and notices the unload at its next infer.
    store_->unload();
    supertonic3FailureOf([&] { subject.infer("Hi", "en", style(), 1, 1.0F); },
                         Case::notInitialized);
}

TEST(Supertonic3MultiArrayTests, ArraysAreMadeOfTheirValuesAndReadBackAsFloats) {
    const ml::MLMultiArray floats = Supertonic3MultiArray::makeFloat32({1, 2, 3, 4, 5, 6}, {2, 3});
    EXPECT_EQ(floats.shape(), (std::vector<std::int64_t>{2, 3}));
    // A single index counts through the rows in order: index 4 is the second value of the second
    // row.
    EXPECT_EQ(floats.value(4), 5.0);
    EXPECT_EQ(Supertonic3MultiArray::extractFloats(floats), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    const ml::MLMultiArray ints = Supertonic3MultiArray::makeInt32({-7, 9}, {1, 2});
    EXPECT_EQ(ints.dataType(), ml::MLMultiArrayDataType::int32);
    // Integer tensors are converted on reading, with their sign kept.
    EXPECT_EQ(Supertonic3MultiArray::extractFloats(ints), (std::vector<float>{-7, 9}));
    // An empty shape is a scalar and holds one value, the empty product.
    EXPECT_EQ(Supertonic3MultiArray::makeFloat32({2.5F}, {}).count(), 1);

    // A strided view is read through its strides: every other element.
    const auto memory = floats.memory();
    // Three places with a stride of 2 elements read positions 0, 2 and 4 of the same memory, so 1,
    // 3 and 5. Reading it as contiguous would give 1, 2 and 3.
    const ml::MLMultiArray view(memory, floats.byteCount(), {3}, ml::MLMultiArrayDataType::float32,
                                {2});
    EXPECT_EQ(Supertonic3MultiArray::extractFloats(view), (std::vector<float>{1, 3, 5}));

    try {
        // The number of values has to equal the product of the shape, here 1 * 3 = 3. Nothing is
        // padded, and the message gives both counts.
        Supertonic3MultiArray::makeFloat32({1, 2}, {1, 3});
        FAIL() << "two values filled three places";
    } catch (const Supertonic3Error& error) {
        EXPECT_EQ(error.errorCase(), Case::invalidTensorShape);
        EXPECT_STREQ(error.what(),
                     "Supertonic3 makeFloat32 tensor shape mismatch: expected 3 (shape [1, 3]), "
                     "got 2");
    }
    // The integer variant keeps the same rule for empty input: a shape of 2 needs two values.
    EXPECT_THROW(Supertonic3MultiArray::makeInt32({}, {2}), Supertonic3Error);
}

} // namespace supertonic3SynthesizerTests
} // namespace kestrune
