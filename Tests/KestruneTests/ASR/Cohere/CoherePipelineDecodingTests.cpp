/*
 * Runs whole transcriptions against scripted encoder and decoder models, then checks both what the
 * pipeline fed them and what it returned. A score function answers each decoder step; run() wraps
 * it into models, takes the decoder kind from the test parameter and calls transcribe. The models
 * note their inputs in two shared records, encoder feature lengths and decoder steps, which the
 * assertions read afterwards. Those records outlive a single run, so a test that counts entries
 * after a further run has to clear them first. Much of the arithmetic rests on a ten-token prompt,
 * fed at positions 0 to 9.
 */
#include "CohereTestModels.h"
#include "Kestrune/ASR/Cohere/CohereAsrError.h"
#include "Kestrune/ASR/Cohere/CoherePipeline.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace coherePipelineDecodingTests {

using namespace test::cohere;
using Language = CohereAsrConfig::Language;
using Tokens = std::vector<std::int32_t>;

constexpr std::int32_t eos = CohereAsrConfig::SpecialTokens::eosToken;

// Decoding through the pipeline with in-process models, one second of audio
// (13 encoder frames with audio), both kinds of in-process decoder.
class CoherePipelineDecodingTests : public testing::TestWithParam<bool> {
protected:
    // Builds new models on each call but hands them the fixture's records, so entries add up over
    // several calls within one test. The language is fixed to German, which the prompt comparison
    // in the first test relies on.
    CoherePipeline::TranscriptionResult
    run(StepScores scores, int maxNewTokens = 96, float penalty = 1.0F, int noRepeat = 0,
        MLMultiArrayDataType cacheType = MLMultiArrayDataType::float16,
        CoherePipeline::DecoderVariant variant = CoherePipeline::DecoderVariant::v2,
        ml::MLModelDescription description = ml::MLModelDescription{}) {
        CoherePipeline::LoadedModels models{scriptedEncoder(encoderCalls),
                                            scriptedDecoder(std::move(scores), steps, cacheType,
                                                            GetParam(), std::move(description)),
                                            vocabulary, variant};
        return pipeline.transcribe(audio, models, Language::german, maxNewTokens, penalty,
                                   noRepeat);
    }

    // Scores favouring `tokens` in turn from the step feeding the last
    // prompt token on, then the end token.
    static StepScores emitting(Tokens tokens) {
        // The tokens are captured by value because the returned function is called after
        // emitting() has ended. For {20, 21}, step 9 favours 20, step 10 favours 21, and step 11
        // runs past the list and favours the end token. Steps 0 to 8 favour 200, which no expected
        // result contains, so a prediction kept from the prompt phase would show up.
        return [tokens](const DecoderStep& step) {
            // The difference is negative during the prompt; clamping it before the cast keeps it
            // from wrapping to a huge size_t.
            const std::size_t index = std::size_t(std::max(step.positionId - 9, 0));
            return favouring(step.positionId < 9     ? 200
                             : index < tokens.size() ? tokens[index]
                                                     : eos);
        };
    }

    const std::vector<float> audio = std::vector<float>(16000, 0.01F);
    // The three escaped bytes are the UTF-8 form of U+2581, the word mark. A hex escape swallows
    // every hex digit that follows, so a piece starting with a to f or a digit would need its
    // literal split after \x81.
    const CoherePipeline::Vocabulary vocabulary{{20, "\xE2\x96\x81guten"}, {21, "\xE2\x96\x81tag"}};
    CoherePipeline pipeline{std::make_shared<CohereMelSpectrogram>()};
    std::shared_ptr<EncoderCalls> encoderCalls = std::make_shared<EncoderCalls>();
    std::shared_ptr<std::vector<DecoderStep>> steps = std::make_shared<std::vector<DecoderStep>>();
};

TEST_P(CoherePipelineDecodingTests, FeedsThePromptThenItsOwnPredictionsWithTheCachesHandedBack) {
    const CoherePipeline::TranscriptionResult result = run(emitting({20, 21}));
    EXPECT_EQ(result.tokenIds, (Tokens{20, 21}));
    EXPECT_EQ(result.text, "guten tag");
    EXPECT_EQ(encoderCalls->featureLengths, (std::vector<std::int32_t>{100}));
    // Ten prompt steps plus one for each of the two predictions fed back. The step that feeds 21
    // yields the end token, which is neither fed nor returned.
    ASSERT_EQ(steps->size(), 12U);
    const CohereAsrConfig::PromptSequence prompt = promptSequence(Language::german);
    for (std::size_t index = 0; index < steps->size(); ++index) {
        const DecoderStep& step = (*steps)[index];
        EXPECT_EQ(step.positionId, std::int32_t(index));
        const std::int32_t fed = index < 10 ? prompt[index] : (index == 10 ? 20 : 21);
        EXPECT_EQ(step.inputId, fed);
        // Step 0 must see 0 and step 11 must see 11; a count that stands still would mean that a
        // step did not get the caches its predecessor returned.
        EXPECT_EQ(step.cacheCount, float(index)) << "the caches of step " << index;
        // Static self mask: positions up to the step open.
        EXPECT_EQ(step.attentionMask.size(), 108U);
        EXPECT_EQ(step.attentionMask[index], 0.0F);
        // Keeps the look at the next position inside the mask, whose last index is 107.
        if (index + 1 < 108) {
            EXPECT_EQ(step.attentionMask[index + 1], -10000.0F);
        }
        // ⌈100 × 438 / 3500⌉ = 13 encoder frames with audio.
        EXPECT_EQ(step.crossMask[12], 0.0F);
        // The valid frames are indices 0 to 12, so 13 is the first one closed. Checking both sides
        // of the border catches rounding down, which would give 12 frames.
        EXPECT_EQ(step.crossMask[13], -10000.0F);
    }
    EXPECT_GE(result.totalSeconds, result.encoderSeconds + result.decoderSeconds);
}

TEST_P(CoherePipelineDecodingTests, EndTokenCountsOnlyOnceThePromptIsFed) {
    const auto endsAt = [](int endStep) {
        return [endStep](const DecoderStep& step) {
            return favouring(step.positionId >= endStep ? eos : 20);
        };
    };
    // Step 9 feeds the last prompt token and makes the first prediction that counts. An end token
    // there gives an empty result after exactly ten steps.
    EXPECT_EQ(run(endsAt(9)).tokenIds, Tokens{});
    EXPECT_EQ(steps->size(), 10U);
    // Without this the second run's steps would be appended to the first ten and the count below
    // would be 22.
    steps->clear();
    // An end token during the prompt is ignored; the one at step 11 ends it.
    const auto earlyEnd = [](const DecoderStep& step) {
        return favouring(step.positionId == 3 || step.positionId == 11 ? eos : 20);
    };
    // Steps 9 and 10 each give a 20 and step 11 ends the run, so two tokens come from twelve
    // steps.
    EXPECT_EQ(run(earlyEnd).tokenIds, (Tokens{20, 20}));
    EXPECT_EQ(steps->size(), 12U);
}

TEST_P(CoherePipelineDecodingTests, TokenLimitAllowsOneMoreThanAskedUpToTheCacheLength) {
    const auto never = [](const DecoderStep&) {
        return favouring(20);
    };
    struct Case {
        int maxNewTokens;
        std::size_t tokens;
    };
    // Zero and negative limits both still give one token. A limit of 98 gives 99 tokens, which
    // fills the cache: 9 steps before the first prediction plus 99 make 108. With 200 the cache
    // length stops the loop at the same place. The mask check after the loop reads the last case's
    // steps, so a case that fills the cache has to stay last.
    for (const Case test : {Case{0, 1}, Case{-4, 1}, Case{5, 6}, Case{98, 99}, Case{200, 99}}) {
        steps->clear();
        EXPECT_EQ(run(never, test.maxNewTokens).tokenIds.size(), test.tokens) << test.maxNewTokens;
        // The first token comes from step 9, itself a prompt step, so n tokens take n + 9 steps: 6
        // tokens take 15.
        EXPECT_EQ(steps->size(), test.tokens + 9) << test.maxNewTokens;
    }
    // At the last of 108 steps every position is open.
    EXPECT_EQ(
        std::count(steps->back().attentionMask.begin(), steps->back().attentionMask.end(), 0.0F),
        108);
}

TEST_P(CoherePipelineDecodingTests, RepetitionPenaltyAndNgramBanSteerTheChoice) {
    // 20 leads 21 by a little. The history holds what was fed before the
    // current step, so 20 is first penalised at the step after it is fed.
    const auto leaning = [](const DecoderStep&) {
        std::vector<float> scores(std::size_t(vocabularySize), 0.0F);
        scores[20] = 1.0F;
        scores[21] = 0.9F;
        return scores;
    };
    // Steps 9 and 10 pick 20, since no 20 has entered the history yet. At step 11 the one fed at
    // step 10 is in it, the penalty pushes 20 below 0.9, and 21 wins.
    EXPECT_EQ(run(leaning, 2, 2.0F).tokenIds, (Tokens{20, 20, 21}));
    // The bigram 20 20 is banned once it has been fed.
    EXPECT_EQ(run(leaning, 3, 1.0F, 2).tokenIds, (Tokens{20, 20, 20, 21}));
    // Without either, greedy repeats itself.
    EXPECT_EQ(run(leaning, 3).tokenIds, (Tokens{20, 20, 20, 20}));
}

TEST_P(CoherePipelineDecodingTests, CachesAndMasksTakeTheDecodersFloatType) {
    const CoherePipeline::TranscriptionResult result =
        run(emitting({21}), 96, 1.0F, 0, MLMultiArrayDataType::float32);
    EXPECT_EQ(result.tokenIds, Tokens{21});
    // Ten prompt steps and one step feeding 21 make eleven, so the last one has index 10. The same
    // figures as with float16 show that values are written and read in the decoder's own type.
    EXPECT_EQ(steps->back().cacheCount, 10.0F);
    EXPECT_EQ(steps->back().crossMask[13], -10000.0F);
}

TEST_P(CoherePipelineDecodingTests, FirstVariantGetsAnOpenSelfMaskGrowingEachStep) {
    ml::MLModelDescription description = decoderDescription(MLMultiArrayDataType::float16);
    ml::MLFeatureDescription& mask = description.inputs[4];
    // The input is picked by position, so the name is asserted before its shape is changed; a
    // reordered description stops the test here instead of altering another input.
    ASSERT_EQ(mask.name, "attention_mask");
    mask.shape = {1, 1, 1, 1};
    // Only the last dimension may vary, which lets the mask grow with the step.
    mask.shapeRange = {{1, 1}, {1, 1}, {1, 1}, {1, CohereAsrConfig::maxSeqLen}};
    const CoherePipeline::TranscriptionResult result =
        run(emitting({20, 21}), 96, 1.0F, 0, MLMultiArrayDataType::float16,
            CoherePipeline::DecoderVariant::v1, description);
    EXPECT_EQ(result.tokenIds, (Tokens{20, 21}));
    ASSERT_EQ(steps->size(), 12U);
    for (std::size_t index = 0; index < steps->size(); ++index) {
        // Comparing whole vectors checks length and content together: one zero at step 0, twelve
        // at step 11, and no closed entry anywhere.
        EXPECT_EQ((*steps)[index].attentionMask, std::vector<float>(index + 1, 0.0F));
    }
}

TEST_P(CoherePipelineDecodingTests, MissingOutputsEndTheCallWithTheirMessages) {
    const auto expectFailure = [&](ml::MLModelDescription description, const char* message) {
        try {
            run(emitting({20}), 96, 1.0F, 0, MLMultiArrayDataType::float16,
                CoherePipeline::DecoderVariant::v2, std::move(description));
            // FAIL returns from the lambda only, so the second failure case still runs if the
            // first one raises nothing.
            FAIL() << "no error for " << message;
        } catch (const CohereAsrError& error) {
            EXPECT_EQ(error.errorCase(), CohereAsrError::Case::decodingFailed);
            EXPECT_STREQ(error.what(), message);
        }
    };
    ml::MLModelDescription noLogits = decoderDescription(MLMultiArrayDataType::float16);
    // The test counts on 'logits' being the first output; the message expected below would not
    // match if another one were removed.
    noLogits.outputs.erase(noLogits.outputs.begin());
    expectFailure(noLogits, "Decoding failed: Decoder output missing 'logits'");
    expectFailure(decoderDescription(MLMultiArrayDataType::float16, {"v_cache_3_out"}),
                  "Decoding failed: Missing updated cache for layer 3");
}

TEST_P(CoherePipelineDecodingTests, TooLittleAudioIsRefusedBeforeTheEncoder) {
    CoherePipeline::LoadedModels models{scriptedEncoder(encoderCalls),
                                        scriptedDecoder(emitting({}), steps), vocabulary,
                                        CoherePipeline::DecoderVariant::v2};
    // One second of 16000 samples gives 100 feature frames, or 160 samples a frame, so 159 is the
    // longest input that yields none.
    for (const std::size_t samples : {std::size_t(0), std::size_t(159)}) {
        const std::vector<float> shortAudio(samples, 0.1F);
        for (const bool longForm : {false, true}) {
            try {
                if (longForm) {
                    pipeline.transcribeLong(shortAudio, models, Language::english, 96, 1.0F, 0);
                } else {
                    pipeline.transcribe(shortAudio, models, Language::english, 96, 1.0F, 0);
                }
                FAIL() << samples << " samples were accepted";
            } catch (const CohereAsrError& error) {
                EXPECT_EQ(error.errorCase(), CohereAsrError::Case::invalidInput);
                EXPECT_STREQ(error.what(),
                             "Invalid input: Audio too short to extract mel features");
            }
        }
    }
    // Covers all four calls above: none of them may have reached the encoder.
    EXPECT_TRUE(encoderCalls->featureLengths.empty());
}

TEST_P(CoherePipelineDecodingTests, EncoderWithoutHiddenStatesFails) {
    ml::MLModelDescription description = encoderDescription();
    description.outputs.clear();
    CoherePipeline::LoadedModels models{scriptedEncoder(encoderCalls, description),
                                        scriptedDecoder(emitting({}), steps), vocabulary,
                                        CoherePipeline::DecoderVariant::v2};
    try {
        pipeline.transcribe(audio, models, Language::english, 96, 1.0F, 0);
        FAIL() << "no error";
    } catch (const CohereAsrError& error) {
        EXPECT_STREQ(error.what(), "Encoding failed: Encoder output missing 'hidden_states'");
    }
}

TEST_P(CoherePipelineDecodingTests, LongAudioRunsOverlappingWindowsAndJoinsThem) {
    struct Case {
        std::size_t samples;
        std::vector<std::int32_t> featureLengths;
    };
    // A window of 80001 samples has 500 valid frames.
    const Case cases[] = {{560000, {3500}},
                          {560001, {3500, 500}},
                          {1000000, {3500, 3250}},
                          {1040001, {3500, 3500, 500}}};
    // A window holds 3500 frames of 160 samples, 560000 in all, and the next one starts 480000
    // samples later. At 560001 samples one sample does not fit, so a second window covers the
    // remaining 80001. At 1040001 the second window is full and a third starts at 960000.
    for (const Case& test : cases) {
        // The record is shared by all cases, and each one compares the complete list of calls.
        encoderCalls->featureLengths.clear();
        const std::vector<float> longAudio(test.samples, 0.01F);
        CoherePipeline::LoadedModels models{scriptedEncoder(encoderCalls),
                                            scriptedDecoder(emitting({20, 21, 22, 23, 24}), steps),
                                            vocabulary, CoherePipeline::DecoderVariant::v2};
        const CoherePipeline::TranscriptionResult result =
            pipeline.transcribeLong(longAudio, models, Language::english, 96, 1.0F, 0);
        EXPECT_EQ(encoderCalls->featureLengths, test.featureLengths) << test.samples;
        // Every window says the same five tokens, which overlap completely.
        EXPECT_EQ(result.tokenIds, (Tokens{20, 21, 22, 23, 24})) << test.samples;
        // Tokens 22 to 24 have no vocabulary entry and add nothing to the text.
        EXPECT_EQ(result.text, "guten tag");
    }
}

TEST_P(CoherePipelineDecodingTests, TranscribeEncodesOnlyTheFirstWindow) {
    CoherePipeline::LoadedModels models{scriptedEncoder(encoderCalls),
                                        scriptedDecoder(emitting({20}), steps), vocabulary,
                                        CoherePipeline::DecoderVariant::v2};
    // The input is longer than the 560000 samples of one window; the rest is left out rather than
    // encoded in a second call.
    pipeline.transcribe(std::vector<float>(700000, 0.01F), models, Language::english, 96, 1.0F, 0);
    EXPECT_EQ(encoderCalls->featureLengths, (std::vector<std::int32_t>{3500}));
}

INSTANTIATE_TEST_SUITE_P(BothDecoderKinds, CoherePipelineDecodingTests, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // GoogleTest builds the test names from these strings, so they must
                             // be unique and free of spaces and punctuation.
                             return info.param ? "WritingIntoCallerArrays" : "ReturningBuffers";
                         });

} // namespace coherePipelineDecodingTests
} // namespace
} // namespace kestrune
