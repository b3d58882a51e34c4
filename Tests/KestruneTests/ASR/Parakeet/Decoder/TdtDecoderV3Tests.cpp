/*
 * Runs the TDT decoder against scripted prediction and joint networks, so that frame stepping,
 * token limits, flushing and carried state can be checked exactly. A test queues joint answers per
 * frame with answer() and calls decode(), which builds the encoder array, both models and a new
 * decoder around the caller's TdtDecoderState. The models record what they were fed in the
 * fixture, and the test compares those records with the hypothesis and the state. Queues and
 * records outlive a single decode() call, so a test that reads records after a second call clears
 * them first.
 */
#include "Kestrune/ASR/Parakeet/Decoder/TdtDecoderV2.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtDecoderV3.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "ScriptedTdtModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <map>

namespace kestrune {
namespace {
namespace tdtDecoderV3Tests {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;
using test::buffer;
using test::feature;

constexpr std::int64_t hidden = 4;
// Has to equal the blank id in the decoder's configuration: the decoder primes the prediction
// network with that id, and the joint network answers with this one when it has nothing scripted.
constexpr int blank = 8192;

// What the joint network answers at one visit of a frame.
struct JointAnswer {
    int token = blank;
    float probability = 1;
    // An index into the decoder's duration table, not a frame count. For the bins 0 to 3 used in
    // these tests the two happen to be the same number.
    int durationBin = 1;
    std::vector<int> topKIds{};
    std::vector<float> topKLogits{};
};

// Scripted prediction and joint networks. The prediction network's
// "decoder" output holds the token it was fed; the joint network answers
// from a per-frame queue (a blank of duration 1 when it runs dry) and
// records each frame it read and the token behind the decoder step. The
// parameter says whether the networks write straight into the decoder's
// arrays or return buffers of their own; decoding must not tell the two apart.
class TdtDecoderV3Tests : public testing::TestWithParam<bool> {
protected:
    // A frame visited several times takes its answers in the order they were queued, which is how
    // a test scripts two tokens on one frame.
    std::map<std::int64_t, std::deque<JointAnswer>> answers;
    std::vector<std::int64_t> framesRead;
    std::vector<int> decoderTokensSeen;
    std::vector<int> tokensFed;
    std::vector<std::int64_t> decoderStepStrides;
    // Set this before decode(): jointModel() uses it for the declared outputs and again at each
    // run for the returned ones, and the two have to match.
    std::int64_t topK = 0;

    ASRConfig config() const {
        ASRConfig config;
        config.encoderHiddenSize = hidden;
        return config;
    }

    ml::MLModel decoderModel() {
        const auto model = std::make_shared<test::ScriptedTorchModel>(
            [this](const ml::TensorViewMap& inputs) {
                const int token = *static_cast<const std::int32_t*>(inputs.at("targets").data);
                tokensFed.push_back(token);
                ml::TensorBufferMap outputs;
                // Every one of the 640 values is the token id, so the joint network can recover
                // the token from the first element alone.
                outputs.emplace("decoder",
                                buffer<float>({1, 1, 640}, std::vector<float>(640, float(token))));
                outputs.emplace("h_out",
                                ml::TensorBuffer(ml::TensorElementType::float32, {1, 1, 640}));
                outputs.emplace("c_out",
                                ml::TensorBuffer(ml::TensorElementType::float32, {1, 1, 640}));
                return outputs;
            },
            GetParam());
        using ml::MLMultiArrayDataType;
        return test::scriptedModel("decoder",
                                   {{feature("targets", MLMultiArrayDataType::int32, {1, 1}),
                                     feature("target_length", MLMultiArrayDataType::int32, {1}),
                                     feature("h_in", MLMultiArrayDataType::float32, {1, 1, 640}),
                                     feature("c_in", MLMultiArrayDataType::float32, {1, 1, 640})},
                                    {feature("decoder", MLMultiArrayDataType::float32, {1, 1, 640}),
                                     feature("h_out", MLMultiArrayDataType::float32, {1, 1, 640}),
                                     feature("c_out", MLMultiArrayDataType::float32, {1, 1, 640})},
                                    {}},
                                   model);
    }

    ml::MLModel jointModel() {
        const auto model = std::make_shared<test::ScriptedTorchModel>(
            [this](const ml::TensorViewMap& inputs) {
                // encoder() fills a frame with its own index, so the first float of the step tells
                // which frame the decoder copied.
                const auto frame = static_cast<std::int64_t>(
                    *static_cast<const float*>(inputs.at("encoder_step").data));
                framesRead.push_back(frame);
                decoderStepStrides = inputs.at("decoder_step").strides;
                decoderTokensSeen.push_back(
                    static_cast<int>(*static_cast<const float*>(inputs.at("decoder_step").data)));
                JointAnswer answer;
                // Indexing the map creates an empty queue for a frame nobody scripted, and the
                // default answer, a blank with duration bin 1, is then kept.
                std::deque<JointAnswer>& queue = answers[frame];
                if (!queue.empty()) {
                    answer = queue.front();
                    queue.pop_front();
                }
                ml::TensorBufferMap outputs;
                outputs.emplace("token_id", buffer<std::int32_t>({1, 1, 1}, {answer.token}));
                outputs.emplace("token_prob", buffer<float>({1, 1, 1}, {answer.probability}));
                outputs.emplace("duration", buffer<std::int32_t>({1, 1, 1}, {answer.durationBin}));
                if (topK > 0) {
                    std::vector<std::int32_t> ids(answer.topKIds.begin(), answer.topKIds.end());
                    // The declared shape is exactly K entries, so shorter lists are filled up with
                    // blanks whose logit of -100 leaves them almost no weight in a softmax, and
                    // longer lists are cut.
                    ids.resize(static_cast<std::size_t>(topK), blank);
                    std::vector<float> logits = answer.topKLogits;
                    logits.resize(static_cast<std::size_t>(topK), -100);
                    outputs.emplace("top_k_ids", buffer<std::int32_t>({topK}, ids));
                    outputs.emplace("top_k_logits", buffer<float>({topK}, logits));
                }
                return outputs;
            },
            GetParam());
        return test::scriptedModel("joint", test::jointDescription(hidden, topK), model);
    }

    // [1, hidden, frames], every value of a frame its index.
    static MLMultiArray encoder(std::int64_t frames) {
        MLMultiArray array({1, hidden, frames}, MLMultiArrayDataType::float32);
        for (std::int64_t h = 0; h < hidden; ++h) {
            for (std::int64_t t = 0; t < frames; ++t) {
                array.setValue(h * frames + t, static_cast<double>(t));
            }
        }
        return array;
    }

    // The arguments of one decode() call, with defaults for a plain chunk of 10 frames. Tests name
    // just the fields they change, and designated initializers must follow the order of
    // declaration.
    struct Call {
        std::int64_t frames = 10;
        std::int64_t sequenceLength = 10;
        std::int64_t actualFrames = 10;
        std::int64_t contextFrameAdjustment = 0;
        bool isLastChunk = false;
        std::int64_t globalFrameOffset = 0;
        std::optional<Language> language{};
        const TdtVocabulary* vocabulary = nullptr;
        std::optional<std::int64_t> emitAfter{};
        std::optional<std::int64_t> startOverride{};
        std::optional<ASRConfig> config{};
    };

    TdtHypothesis decode(TdtDecoderState& state, const Call& call) {
        // A new decoder and new models are made for each call, so between two calls the decoding
        // state passes only through the TdtDecoderState argument.
        TdtDecoderV3 decoder(call.config.value_or(config()));
        return decoder.decodeWithTimings(encoder(call.frames), call.sequenceLength,
                                         call.actualFrames, decoderModel(), jointModel(), state,
                                         call.contextFrameAdjustment, call.isLastChunk,
                                         call.globalFrameOffset, call.language, call.vocabulary,
                                         call.emitAfter, call.startOverride);
    }

    void answer(std::int64_t frame, JointAnswer joint) {
        answers[frame].push_back(std::move(joint));
    }
};

TEST_P(TdtDecoderV3Tests, SequenceLengthOneReturnsAtOnce) {
    TdtDecoderState state = TdtDecoderState::make(1);
    state.timeJump = 4;
    TdtDecoderV3 decoder(config());
    // A 3 × 3 array is no valid encoder output, so getting an empty result instead of a shape
    // error shows that the early return comes before the encoder output is examined.
    const TdtHypothesis hypothesis = decoder.decodeWithTimings(
        MLMultiArray({3, 3}, MLMultiArrayDataType::float32), 1, 1, decoderModel(), jointModel(),
        state, 0, false, 0, std::nullopt, nullptr, std::nullopt, std::nullopt);
    EXPECT_TRUE(hypothesis.ySequence.empty());
    EXPECT_FALSE(hypothesis.lastToken);
    EXPECT_EQ(state.timeJump, 4);
    EXPECT_TRUE(framesRead.empty());
    EXPECT_TRUE(tokensFed.empty());
}

TEST_P(TdtDecoderV3Tests, StartFrameFollowsTheCarriedTimeJump) {
    struct Case {
        std::optional<std::int64_t> timeJump;
        std::int64_t adjustment;
        std::optional<std::int64_t> override;
        std::int64_t start;
    };
    // Without a carried jump the adjustment alone is the start, 7. A jump of 0 with an adjustment
    // of 0 is a case of its own and starts at 25. Otherwise the two are added and held at zero or
    // above, so 3 - 5 gives 0. An override wins over the sum: 11, not 3 + 2.
    const Case cases[] = {{std::nullopt, 7, std::nullopt, 7},
                          {0, 0, std::nullopt, 25},
                          {3, -5, std::nullopt, 0},
                          {3, 2, 11, 11}};
    for (const Case& c : cases) {
        framesRead.clear();
        TdtDecoderState state = TdtDecoderState::make(1);
        state.timeJump = c.timeJump;
        decode(state, {.frames = 30,
                       .sequenceLength = 30,
                       .actualFrames = 30,
                       .contextFrameAdjustment = c.adjustment,
                       .startOverride = c.override});
        ASSERT_FALSE(framesRead.empty());
        EXPECT_EQ(framesRead.front(), c.start);
        EXPECT_EQ(state.timeJump, 0); // blanks of duration 1 run to the end
    }
    // A start at or past the end returns nothing and leaves the state.
    TdtDecoderState state = TdtDecoderState::make(1);
    // The start is 12 + 0, beyond the 10 frames of the default call.
    state.timeJump = 12;
    framesRead.clear();
    const TdtHypothesis hypothesis = decode(state, {});
    EXPECT_TRUE(framesRead.empty());
    EXPECT_FALSE(hypothesis.lastToken);
    EXPECT_EQ(state.timeJump, 12);
}

TEST_P(TdtDecoderV3Tests, EmitsTokensWithFramesDurationsAndCarriedState) {
    // Frame 2 plus duration 2 leads to frame 4, skipping 3. The first zero duration stays on 4, so
    // the next answer is read there too, and after the second the decoder moves to 5.
    answer(2, {.token = 100, .probability = 0.9f, .durationBin = 2});
    answer(4, {.token = 101, .probability = 1.5f, .durationBin = 0});
    answer(4, {.token = 102, .probability = NAN, .durationBin = 0});
    TdtDecoderState state = TdtDecoderState::make(1);
    const TdtHypothesis hypothesis = decode(state, {.globalFrameOffset = 100});
    EXPECT_EQ(hypothesis.ySequence, (std::vector<int>{100, 101, 102}));
    EXPECT_EQ(hypothesis.timestamps, (std::vector<std::int64_t>{102, 104, 104}));
    // The second zero-duration token at a frame advances by one.
    EXPECT_EQ(hypothesis.tokenDurations, (std::vector<int>{2, 0, 1}));
    // Confidences are held within 0 and 1: 1.5 becomes 1 and NaN becomes 0. The score is their
    // sum, 0.9 + 1 + 0.
    EXPECT_EQ(hypothesis.tokenConfidences, (std::vector<float>{0.9f, 1.0f, 0.0f}));
    EXPECT_FLOAT_EQ(hypothesis.score, 1.9f);
    EXPECT_EQ(hypothesis.lastToken, 102);
    // Priming with the blank, then one run per emitted token.
    EXPECT_EQ(tokensFed, (std::vector<int>{blank, 100, 101, 102}));
    EXPECT_EQ(state.lastToken, 102);
    EXPECT_EQ(state.timeJump, 0);
    ASSERT_TRUE(state.predictorOutput);
    EXPECT_EQ(state.predictorOutput->value(0), 102);
    // The joint saw the output of the token fed before it.
    EXPECT_EQ(framesRead, (std::vector<std::int64_t>{0, 1, 2, 4, 4, 5, 6, 7, 8, 9}));
    // The decoder step reaches the joint network as the padded aligned array.
    EXPECT_EQ(decoderStepStrides, (std::vector<std::int64_t>{10240, 16, 1}));
    EXPECT_EQ(decoderTokensSeen,
              (std::vector<int>{blank, blank, blank, 100, 101, 102, 102, 102, 102, 102}));
}

TEST_P(TdtDecoderV3Tests, TokenLimitStopsTheMainLoopWithANegativeJump) {
    for (int frame = 0; frame < 160; ++frame) {
        // One token per frame: the 150th comes from frame 149 and is 200 + 149 = 349.
        answer(frame, {.token = 200 + frame, .durationBin = 1});
    }
    TdtDecoderState state = TdtDecoderState::make(1);
    const TdtHypothesis hypothesis =
        decode(state, {.frames = 160, .sequenceLength = 160, .actualFrames = 160});
    EXPECT_EQ(hypothesis.ySequence.size(), 150u);
    EXPECT_EQ(hypothesis.ySequence.back(), 349);
    EXPECT_EQ(hypothesis.lastToken, 349);
    EXPECT_EQ(state.lastToken, 349);
    // The 151st token, at frame 150, is neither recorded nor fed; its next
    // frame 151 is where the call stopped.
    EXPECT_EQ(tokensFed.back(), 349);
    // The jump is the stop frame minus the valid frames, so it is negative, here -9, when frames
    // were left undecoded.
    EXPECT_EQ(state.timeJump, 151 - 160);
}

TEST_P(TdtDecoderV3Tests, OneSymbolPerStepForcesTheFrame) {
    answer(0, {.token = 300, .durationBin = 0});
    answer(1, {.token = 301, .durationBin = 3});
    answer(9, {.token = 302, .durationBin = 0});
    // Starting from config() keeps the hidden size of 4 that encoder() and jointModel() are built
    // for.
    ASRConfig configuration = config();
    configuration.tdtConfig.maxSymbolsPerStep = 1;
    TdtDecoderState state = TdtDecoderState::make(1);
    const TdtHypothesis hypothesis = decode(state, {.config = configuration});
    EXPECT_EQ(hypothesis.timestamps, (std::vector<std::int64_t>{0, 1, 9}));
    // Frame 0 + 0 forced to 1; 1 + 3 forced to 5; 9 stays at the last frame.
    EXPECT_EQ(framesRead.front(), 0);
    EXPECT_EQ(framesRead[1], 1);
    EXPECT_EQ(framesRead[2], 5);
}

TEST_P(TdtDecoderV3Tests, LastChunkFlushStopsAfterFiveBlanksAndClearsTheCache) {
    // Main loop: a token at the last valid frame with duration 1 is not emitted.
    answer(9, {.token = 400, .durationBin = 1});
    // Flush: the first run at the last frame emits it, then blanks.
    answer(9, {.token = 400, .probability = 0.5f, .durationBin = 2});
    TdtDecoderState state = TdtDecoderState::make(1);
    const TdtHypothesis hypothesis = decode(state, {.isLastChunk = true, .globalFrameOffset = 50});
    EXPECT_EQ(hypothesis.ySequence, std::vector<int>{400});
    EXPECT_EQ(hypothesis.timestamps, std::vector<std::int64_t>{59});
    EXPECT_EQ(hypothesis.tokenDurations, std::vector<int>{2});
    // Main loop frames 0-9, then one emission and five blanks in the flush,
    // rotating through the position, the last valid frame and the one before.
    const std::vector<std::int64_t> flush(framesRead.end() - 6, framesRead.end());
    EXPECT_EQ(flush, (std::vector<std::int64_t>{9, 9, 8, 9, 9, 8}));
    // After the last chunk no jump or cached output remains, but the last token is kept.
    EXPECT_FALSE(state.predictorOutput);
    EXPECT_FALSE(state.timeJump);
    EXPECT_EQ(state.lastToken, 400);
}

TEST_P(TdtDecoderV3Tests, FinalPunctuationClearsTheCachedOutput) {
    answer(3, {.token = 7883, .durationBin = 1});
    TdtDecoderState state = TdtDecoderState::make(1);
    decode(state, {});
    EXPECT_EQ(state.lastToken, 7883);
    EXPECT_FALSE(state.predictorOutput);

    // A continuing state without a cached output runs the network on its
    // last token first.
    tokensFed.clear();
    framesRead.clear();
    // The first call left a jump of 0. With an adjustment of 0 as well, the start would be frame
    // 25, past the end, and no network would run; the adjustment of 2 makes the call start at
    // frame 2.
    decode(state, {.contextFrameAdjustment = 2});
    EXPECT_EQ(tokensFed.front(), 7883);
    EXPECT_EQ(framesRead.front(), 2);
}

TEST_P(TdtDecoderV3Tests, TokensBeforeTheEmitFrameAreDecodedButNotRecorded) {
    answer(2, {.token = 500, .durationBin = 1});
    answer(5, {.token = 501, .durationBin = 1});
    answer(7, {.token = 502, .durationBin = 1});
    TdtDecoderState state = TdtDecoderState::make(1);
    // The limit is compared with global frames and is inclusive: 2 + 10 = 12 is dropped, while 5 +
    // 10 = 15 is kept. The dropped token is still fed to the prediction network, so later
    // predictions keep their context.
    const TdtHypothesis hypothesis = decode(state, {.globalFrameOffset = 10, .emitAfter = 15});
    EXPECT_EQ(hypothesis.ySequence, (std::vector<int>{501, 502}));
    EXPECT_EQ(hypothesis.timestamps, (std::vector<std::int64_t>{15, 17}));
    EXPECT_EQ(tokensFed, (std::vector<int>{blank, 500, 501, 502}));
}

TEST_P(TdtDecoderV3Tests, SpanishPredictionsPassTheBlocklist) {
    // Must come before decode(), as the joint network only declares and returns the top-K outputs
    // when this is above zero.
    topK = 3;
    const TdtVocabulary vocabulary{{506, "▁the"}, {1502, "▁and"}, {900, "▁casa"}};
    answer(1, {.token = 506,
               .probability = 0.8f,
               .durationBin = 1,
               .topKIds = {506, 1502, 900},
               .topKLogits = {3.0f, 2.5f, 1.0f}});
    TdtDecoderState state = TdtDecoderState::make(1);
    const TdtHypothesis hypothesis =
        decode(state, {.language = Language::spanish, .vocabulary = &vocabulary});
    // The two best candidates, 506 and 1502, are passed over for Spanish and the third is taken.
    // Its confidence is its softmax share of the three logits, about 0.078, and not the 0.8
    // reported for the original token.
    ASSERT_EQ(hypothesis.ySequence, std::vector<int>{900});
    EXPECT_FLOAT_EQ(hypothesis.tokenConfidences[0],
                    std::exp(1.0f - 3.0f) / (1 + std::exp(-0.5f) + std::exp(-2.0f)));

    // English keeps the blocked id.
    TdtDecoderState english = TdtDecoderState::make(1);
    // The first call used up the answer on frame 1, so the same one is queued again for the
    // English run.
    answer(1, {.token = 506,
               .probability = 0.8f,
               .durationBin = 1,
               .topKIds = {506, 1502, 900},
               .topKLogits = {3.0f, 2.5f, 1.0f}});
    EXPECT_EQ(decode(english, {.language = Language::english, .vocabulary = &vocabulary}).ySequence,
              std::vector<int>{506});
}

TEST_P(TdtDecoderV3Tests, BadJointOutputsEndTheCall) {
    answer(0, {.token = 600, .durationBin = 5});
    TdtDecoderState state = TdtDecoderState::make(1);
    try {
        decode(state, {});
        ADD_FAILURE() << "no error";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: Duration bin index out of range: 5");
    }
    // Valid frames past the encoder's extent fail instead of reading beyond it.
    TdtDecoderState other = TdtDecoderState::make(1);
    try {
        // The call claims 10 valid frames for an array of 4. Frames 0 to 3 decode as blanks, since
        // the earlier call already took the answer on frame 0, and the copy of frame 4 fails.
        decode(other, {.frames = 4, .sequenceLength = 10, .actualFrames = 10});
        ADD_FAILURE() << "no error";
    } catch (const ASRError& error) {
        EXPECT_STREQ(error.what(), "ASR processing failed: Encoder frame index out of range: 4");
    }
}

TEST_P(TdtDecoderV3Tests, StopRequestEndsTheCallWithCancellation) {
    std::stop_source stop;
    // The stop is requested before the call begins, so the outcome does not depend on timing
    // between threads.
    stop.request_stop();
    TdtDecoderState state = TdtDecoderState::make(1);
    TdtDecoderV3 decoder(config());
    EXPECT_THROW(decoder.decodeWithTimings(encoder(10), 10, 10, decoderModel(), jointModel(), state,
                                           0, false, 0, std::nullopt, nullptr, std::nullopt,
                                           std::nullopt, stop.get_token()),
                 kestrune::CancellationError);
}

// Runs each parameterized test twice, once per way of returning outputs. The parameter reaches
// both scripted models through GetParam(), and the expected results are the same for both.
INSTANTIATE_TEST_SUITE_P(ModelKinds, TdtDecoderV3Tests, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WritingIntoCallerArrays" : "ReturningBuffers";
                         });

// The constructor adjusts the configuration it is given: the blank becomes 1024, and a chunk
// concurrency of 0 is raised to 1 so that at least one chunk can run.
TEST(TdtDecoderV2Tests, UsesTheVersionTwoBlank) {
    ASRConfig config;
    config.parallelChunkConcurrency = 0;
    const TdtDecoderV2 decoder(config);
    EXPECT_EQ(decoder.config.tdtConfig.blankId, 1024);
    EXPECT_EQ(decoder.config.parallelChunkConcurrency, 1);
    EXPECT_EQ(decoder.config.tdtConfig.maxTokensPerChunk, 150);
}

} // namespace tdtDecoderV3Tests
} // namespace
} // namespace kestrune
