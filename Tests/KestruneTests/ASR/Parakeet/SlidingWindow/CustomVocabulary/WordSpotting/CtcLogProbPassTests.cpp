/*
 * Tests how audio becomes CTC log-probabilities, using scripted models that record the inputs they
 * receive. The fixture scripts three frames of three logits; a test changes models_ first and then
 * calls spotter() to build a spotter from it. computeWithStagedModels covers a single pass of up
 * to 240000 samples, computeLogProbsChunked splits longer audio into overlapping passes, and
 * spotKeywordsWithLogProbs picks between them by length. The record is shared by the spotters of a
 * test and keeps growing, which is why loops look at its last entry and run counts add up.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "ScriptedCtcModels.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

// Samples whose value is their index, so a pass shows which part of the
// audio it was given.
std::vector<float> rampSamples(std::size_t count) {
    std::vector<float> samples(count);
    // A float holds whole numbers exactly up to 2^24, so even the largest index used here, 499999,
    // can be compared for equality.
    std::iota(samples.begin(), samples.end(), 0.0f);
    return samples;
}

// Three frames over three entries whose log-softmax is easy to check.
const std::vector<float> threeFrames{1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, -1.0f, 5.0f, 2.0f};

// Works out the expected values separately from the spotter. Callers compare with exact equality,
// so the order of the float operations matters here. The row must not be empty, since its maximum
// is dereferenced.
std::vector<float> logSoftmaxOf(std::vector<float> row) {
    const float maximum = *std::max_element(row.begin(), row.end());
    float sum = 0.0f;
    for (const float value : row) {
        // With the maximum taken off first, no exponent is above 0, so exp cannot overflow and the
        // sum is at least 1.
        sum += std::exp(value - maximum);
    }
    for (float& value : row) {
        // Three equal logits give a sum of 3, and so -log(3) for each entry.
        value = value - maximum - std::log(sum);
    }
    return row;
}

class CtcLogProbPassTests : public testing::Test {
protected:
    CtcLogProbPassTests() {
        models_.frameCount = 3;
        models_.logits = threeFrames;
        models_.softmaxLogits = std::vector<float>(9, 0.0f);
    }

    // Returned by value, so a test can set the bias, temperature or overlap on its own copy. The
    // blank id has no effect on the log-probabilities while blankBias is at its default of 0.
    CtcKeywordSpotter spotter(std::int64_t blankId = 2) const {
        return CtcKeywordSpotter(models_.models(), blankId);
    }

    // Checks both the error case and the full text. An exception of another type is not caught
    // here and fails the test by escaping from it.
    static void expectProcessingFailure(const std::function<void()>& run,
                                        const std::string& message) {
        try {
            run();
            ADD_FAILURE() << "no error";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
            EXPECT_EQ(error.message(), message);
        }
    }

    test::ScriptedCtcModels models_;
};

TEST_F(CtcLogProbPassTests, AFullPassKeepsEveryFrameAsAnExactLogSoftmax) {
    const CtcKeywordSpotter fullPass = spotter();
    // Exactly one full pass, so there is neither padding to add nor a frame to trim.
    const CtcLogProbResult result = fullPass.computeWithStagedModels(rampSamples(240000));

    ASSERT_THAT(result.logProbs, SizeIs(3));
    for (std::size_t t = 0; t < 3; ++t) {
        // Frame t owns the three logits from 3 * t on.
        const std::vector<float> logits(threeFrames.begin() + static_cast<long>(t * 3),
                                        threeFrames.begin() + static_cast<long>(t * 3 + 3));
        EXPECT_EQ(result.logProbs[t], logSoftmaxOf(logits));
        float probability = 0.0f;
        for (const float value : result.logProbs[t]) {
            probability += std::exp(value);
        }
        EXPECT_NEAR(probability, 1.0f, 1e-6f);
    }
    EXPECT_EQ(result.totalFrames, 3);
    EXPECT_EQ(result.audioSamplesUsed, 240000);
    // 80000 samples per frame at 16000 a second make 5 seconds.
    EXPECT_DOUBLE_EQ(result.frameDuration, 240000.0 / 3.0 / 16000.0);

    const auto& seen = *models_.record;
    ASSERT_THAT(seen.audio, SizeIs(1));
    // The ramp arrives in order and unscaled.
    EXPECT_EQ(seen.audio[0], rampSamples(240000));
    EXPECT_THAT(seen.audioLengths, ElementsAre(240000.0f));
    EXPECT_THAT(seen.melLengths, ElementsAre(10.0f));
    EXPECT_THAT(seen.input1, ElementsAre(1.0f));
}

TEST_F(CtcLogProbPassTests, AShortPassIsZeroPaddedAndTrimmedToTheFramesOfItsSamples) {
    struct Case {
        std::size_t samples;
        std::size_t keptFrames;
    };
    // 80000 samples per frame.
    for (const Case& c : {Case{1, 1}, Case{80000, 1}, Case{80001, 2}, Case{239999, 3}}) {
        SCOPED_TRACE(c.samples);
        const CtcKeywordSpotter shortPass = spotter();
        const CtcLogProbResult result = shortPass.computeWithStagedModels(rampSamples(c.samples));
        EXPECT_THAT(result.logProbs, SizeIs(c.keptFrames));
        EXPECT_EQ(result.totalFrames, static_cast<std::int64_t>(c.keptFrames));
        EXPECT_EQ(result.audioSamplesUsed, static_cast<std::int64_t>(c.samples));
        // Padding does not count towards the duration: 80001 samples over 2 kept frames give about
        // 2.5 seconds per frame, not 5.
        EXPECT_DOUBLE_EQ(result.frameDuration, static_cast<double>(c.samples) /
                                                   static_cast<double>(c.keptFrames) / 16000.0);
        const std::vector<float>& audio = models_.record->audio.back();
        ASSERT_THAT(audio, SizeIs(240000));
        // The samples sit at the front and the zeros follow them.
        EXPECT_EQ(audio[c.samples - 1], static_cast<float>(c.samples - 1));
        EXPECT_TRUE(std::all_of(audio.begin() + static_cast<long>(c.samples), audio.end(),
                                [](float value) { return value == 0.0f; }));
        // The model is told the real length, not the padded 240000.
        EXPECT_EQ(models_.record->audioLengths.back(), static_cast<float>(c.samples));
    }
}

TEST_F(CtcLogProbPassTests, TheAudioInputTakesTheRankAndTypeTheFrontEndDeclares) {
    struct Case {
        std::vector<std::int64_t> shape;
        ml::MLMultiArrayDataType type;
        ml::TensorElementType seen;
    };
    for (const Case& c :
         {Case{{240000}, ml::MLMultiArrayDataType::float32, ml::TensorElementType::float32},
          Case{{1, 240000}, ml::MLMultiArrayDataType::float32, ml::TensorElementType::float32},
          Case{{1, 240000}, ml::MLMultiArrayDataType::float16, ml::TensorElementType::float16}}) {
        // Set before spotter() is called, so the new spotter's models declare this input.
        models_.audioInput = test::feature("audio", c.type, c.shape);
        const CtcKeywordSpotter declared = spotter();
        // All three values are exact in half precision, so the float16 case can be compared
        // without a tolerance.
        const std::vector<float> samples{0.5f, -0.25f, 1000.0f};
        declared.computeWithStagedModels(samples);

        EXPECT_EQ(models_.record->audioShapes.back(), c.shape);
        EXPECT_EQ(models_.record->audioTypes.back(), c.seen);
        const std::vector<float>& audio = models_.record->audio.back();
        // The fourth value is the first of the padding.
        EXPECT_THAT(std::vector<float>(audio.begin(), audio.begin() + 4),
                    ElementsAre(0.5f, -0.25f, 1000.0f, 0.0f));
    }
}

TEST_F(CtcLogProbPassTests, TheMelLengthComesFromTheFrontEndUnlessTheFeaturesHaveRankFour) {
    struct Case {
        std::vector<std::int64_t> melShape;
        std::optional<std::int32_t> melLength;
        float passed;
    };
    // With rank three the reported 7 wins, and without a report the last dimension, 10, is used.
    // With rank four the third dimension, 6, is passed whether or not a length is reported.
    for (const Case& c : {Case{{1, 2, 10}, std::nullopt, 10.0f}, Case{{1, 2, 10}, 7, 7.0f},
                          Case{{1, 2, 6, 9}, 7, 6.0f}, Case{{1, 2, 6, 9}, std::nullopt, 6.0f}}) {
        models_.melShape = c.melShape;
        models_.melLengthOutput = c.melLength;
        const CtcKeywordSpotter pass = spotter();
        pass.computeWithStagedModels(rampSamples(10));
        EXPECT_EQ(models_.record->melLengths.back(), c.passed);
    }
}

TEST_F(CtcLogProbPassTests, TheRawHeadOutputIsPreferredAndBothLayoutsReadAlike) {
    models_.softmaxOutput = true;
    const CtcKeywordSpotter both = spotter();
    const CtcLogProbResult timeMajor = both.computeWithStagedModels(rampSamples(240000));
    // The third row of the scripted raw logits, which shows that the raw output was read although
    // both are offered.
    EXPECT_EQ(timeMajor.logProbs[2], logSoftmaxOf({-1.0f, 5.0f, 2.0f}));

    models_.vocabularyMajor = true;
    const CtcKeywordSpotter vocabularyMajor = spotter();
    // Compares the whole result, so frame counts and duration must agree as well as the values.
    EXPECT_EQ(vocabularyMajor.computeWithStagedModels(rampSamples(240000)), timeMajor);

    // Without the raw output, the post-softmax output goes through the
    // same conversion.
    models_.vocabularyMajor = false;
    models_.rawOutput = false;
    const CtcKeywordSpotter softmaxOnly = spotter();
    EXPECT_EQ(softmaxOnly.computeWithStagedModels(rampSamples(240000)), timeMajor);
}

TEST_F(CtcLogProbPassTests, BlankBiasLowersOnlyTheBlankAndTemperatureDividesTheLogits) {
    // Blank 1 is the middle entry, so a bias put on the first or last entry by mistake would show.
    const CtcKeywordSpotter plain = spotter(1);
    const CtcLogProbResult unbiased = plain.computeWithStagedModels(rampSamples(240000));

    CtcKeywordSpotter biased = spotter(1);
    biased.blankBias = 2.0f;
    const CtcLogProbResult lowered = biased.computeWithStagedModels(rampSamples(240000));
    for (std::size_t t = 0; t < 3; ++t) {
        // Exact equality holds because nothing is normalised again after the bias; a biased frame
        // therefore no longer sums to one.
        EXPECT_EQ(lowered.logProbs[t][0], unbiased.logProbs[t][0]);
        EXPECT_EQ(lowered.logProbs[t][1], unbiased.logProbs[t][1] - 2.0f);
        EXPECT_EQ(lowered.logProbs[t][2], unbiased.logProbs[t][2]);
    }

    // Entries run from 0 to 2, so a blank id of 3 leaves nothing to lower and the bias is ignored.
    CtcKeywordSpotter outside = spotter(3);
    outside.blankBias = 2.0f;
    EXPECT_EQ(outside.computeWithStagedModels(rampSamples(240000)), unbiased);

    CtcKeywordSpotter warm = spotter(1);
    warm.temperature = 2.0f;
    // The first frame's 1, 2, 3 are halved before the softmax, which flattens the distribution.
    EXPECT_EQ(warm.computeWithStagedModels(rampSamples(240000)).logProbs[0],
              logSoftmaxOf({0.5f, 1.0f, 1.5f}));
}

TEST_F(CtcLogProbPassTests, MissingOrMalformedOutputsFailWithTheirTexts) {
    {
        // A separate set of models, so the fixture's own front end stays intact for the blocks
        // below.
        test::ScriptedCtcModels noMel;
        noMel.melFeaturesMissing = true;
        const CtcKeywordSpotter failing(noMel.models(), 2);
        expectProcessingFailure([&] { failing.computeWithStagedModels(rampSamples(5)); },
                                "Missing melspectrogram_features from CTC MelSpectrogram model");
    }
    {
        // A reported length of 0 is refused instead of being passed on to the encoder.
        models_.melLengthOutput = 0;
        const CtcKeywordSpotter failing = spotter();
        expectProcessingFailure([&] { failing.computeWithStagedModels(rampSamples(5)); },
                                "Invalid mel_length for CTC encoder input");
        // Undone so that the next block fails for its own reason and not for this one.
        models_.melLengthOutput.reset();
    }
    {
        // The post-softmax output is not switched on in this test, so no head output is left.
        models_.rawOutput = false;
        const CtcKeywordSpotter failing = spotter();
        expectProcessingFailure(
            [&] { failing.computeWithStagedModels(rampSamples(5)); },
            "Missing CTC head output from encoder model (expected ctc_head_raw_output or "
            "ctc_head_output)");
        models_.rawOutput = true;
    }
    {
        // A rank of two is not accepted, and the message prints the shape that was found.
        models_.outputShape = std::vector<std::int64_t>{3, 3};
        const CtcKeywordSpotter failing = spotter();
        expectProcessingFailure([&] { failing.computeWithStagedModels(rampSamples(5)); },
                                "Unexpected CTC output rank: [3, 3]");
    }
}

TEST_F(CtcLogProbPassTests, LongAudioRunsInOverlappingChunksWhoseOverlapsAreAveraged) {
    // 3 frames of 80000 samples per pass: the 32000-sample overlap is 0.4
    // frames, so no frame is averaged and every chunk adds its own.
    const CtcKeywordSpotter chunked = spotter();
    // Each chunk starts 240000 - 32000 = 208000 samples after the one before. The second ends at
    // 448000, so a third is needed for the rest.
    const CtcLogProbResult result = chunked.computeLogProbsChunked(rampSamples(500000));

    const auto& seen = *models_.record;
    ASSERT_THAT(seen.audio, SizeIs(3));
    EXPECT_EQ(seen.audio[0][0], 0.0f);
    EXPECT_EQ(seen.audio[1][0], 208000.0f);
    EXPECT_EQ(seen.audio[2][0], 416000.0f);
    // 416000 + 83999 = 499999, the last sample of the audio.
    EXPECT_EQ(seen.audio[2][83999], 499999.0f);
    EXPECT_THAT(seen.audioLengths, ElementsAre(240000.0f, 240000.0f, 84000.0f));
    // The last chunk keeps ceil(84000 / 80000) = 2 frames.
    EXPECT_EQ(result.totalFrames, 3 + 3 + 2);
    EXPECT_EQ(result.audioSamplesUsed, 500000);
    // The duration is that of a full chunk's frame, 80000 / 16000. Dividing the whole audio by its
    // 8 frames would give about 3.9 instead.
    EXPECT_DOUBLE_EQ(result.frameDuration, 5.0);

    // Only the recorded audio is cleared, which is enough for counting the chunks of the next run.
    models_.record->audio.clear();
    const CtcKeywordSpotter oneMore = spotter();
    // One sample over a full pass is enough for a second chunk, which starts at 208000 and holds
    // 32001 samples.
    oneMore.computeLogProbsChunked(rampSamples(240001));
    EXPECT_THAT(models_.record->audio, SizeIs(2));
}

TEST_F(CtcLogProbPassTests, SpottingChoosesOnePassOrChunksByLength) {
    // An empty vocabulary finds nothing, but the log-probabilities are still computed, so the
    // number of encoder runs can be watched.
    const CustomVocabularyContext vocabulary({}, 0.5f, -12.0f, 0.52f, 0.54f, 3);
    const CtcKeywordSpotter spotting = spotter();

    // Without audio the result is empty and zeroed and no model runs.
    const auto empty = spotting.spotKeywordsWithLogProbs({}, vocabulary, std::nullopt);
    EXPECT_TRUE(empty.logProbs.empty());
    EXPECT_EQ(empty.frameDuration, 0.0);
    EXPECT_EQ(empty.totalFrames, 0);
    EXPECT_EQ(models_.record->encoderRuns, 0);

    spotting.spotKeywordsWithLogProbs(rampSamples(240000), vocabulary, std::nullopt);
    EXPECT_EQ(models_.record->encoderRuns, 1);
    spotting.spotKeywordsWithLogProbs(rampSamples(240001), vocabulary, std::nullopt);
    // The count includes the earlier single pass: 1 + 2 chunks = 3.
    EXPECT_EQ(models_.record->encoderRuns, 3);
}

TEST_F(CtcLogProbPassTests, AFailingChunkEndsTheRunWithItsError) {
    // The second of the three chunks fails. The count of 2 below includes that run and shows that
    // the third chunk is never started.
    models_.failingRun = 2;
    const CtcKeywordSpotter chunked = spotter();
    EXPECT_THROW(chunked.computeLogProbsChunked(rampSamples(500000)), ml::MLModelError);
    EXPECT_EQ(models_.record->encoderRuns, 2);
}

TEST_F(CtcLogProbPassTests, AnOverlapNotBelowThePassSizeIsRefused) {
    CtcKeywordSpotter stuck = spotter();
    // Equal sizes would make the step between chunks 0, so the loop could not move forward. The
    // check comes before the first encoder run.
    stuck.chunkOverlapSamples = stuck.maxModelSamples;
    expectProcessingFailure([&] { stuck.computeLogProbsChunked(rampSamples(500000)); },
                            "CTC chunk overlap of 240000 samples must be below the chunk size "
                            "of 240000 samples");
    EXPECT_EQ(models_.record->encoderRuns, 0);
}

TEST_F(CtcLogProbPassTests, DebugModeTracesThePassWithoutChangingIt) {
    const CtcKeywordSpotter quiet = spotter();
    // 300000 samples make two chunks. The second holds 92000, so it keeps 2 of its 3 frames, which
    // is what brings out the trimming line below.
    const CtcLogProbResult expected = quiet.computeLogProbsChunked(rampSamples(300000));

    const auto logs = test::RecordingLogSink::install();
    CtcKeywordSpotter traced = spotter();
    traced.debugMode = true;
    EXPECT_EQ(traced.computeLogProbsChunked(rampSamples(300000)), expected);

    const std::vector<std::string> lines = logs.sink().messages("CtcKeywordSpotter");
    EXPECT_THAT(lines, testing::Contains("=== Chunked CTC Processing ==="));
    // This is the first chunk's ramp, from 0 to 239999, with a mean of 239999 / 2.
    EXPECT_THAT(lines, testing::Contains("  Audio input: count=240000/240000, abs_max=239999.0000, "
                                         "mean=119999.500000"));
    EXPECT_THAT(lines, testing::Contains(testing::StartsWith("[DEBUG] Trimming CTC frames:")));
    // The 32000-sample overlap is 0.4 of a frame, which rounds down to 0.
    EXPECT_THAT(lines, testing::Contains("  Overlap frames averaged: 0 per boundary"));
    // The closing rule must come last, with nothing logged after it.
    EXPECT_EQ(lines.back(), "==============================");
}

} // namespace
} // namespace kestrune
