/*
 * Tests the greedy RNNT decoding loop against scripted networks, so that the tokens, states and
 * encoder frames passed between the models can be compared exactly. A test queues joint answers in
 * the fixture, builds a decoder with either two networks or the fused one, decodes a synthetic
 * encoder output and then inspects what the scripts recorded. Run numbers are written into the
 * returned states, which shows whether a step's state was adopted or thrown away. The cases cover
 * frame ranges, the token limit per frame, end of utterance, reset, strided memory and failures.
 */
#include "Kestrune/ASR/Parakeet/Streaming/RnntDecoder.h"
#include "Kestrune/ASR/Parakeet/Streaming/RnntDecoderError.h"
#include "Kestrune/ML/MLModelError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/ScriptedTorchModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <set>
#include <stdexcept>

namespace kestrune {
namespace {
namespace rnntDecoderTests {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;
using ml::TensorView;
using Shape = std::vector<std::int64_t>;
using Tokens = std::vector<std::int64_t>;

constexpr auto float32 = MLMultiArrayDataType::float32;
constexpr auto int32 = MLMultiArrayDataType::int32;
// Feature count of the encoder steps, kept different from the 640 of the prediction network so
// that mixing up the two shows.
constexpr std::int64_t hidden = 4;
constexpr std::int32_t blank = RnntDecoder::blankId;
constexpr std::int32_t eou = RnntDecoder::eouId;
// A joint answer that makes the model fail instead.
constexpr std::int32_t failing = -999;

// The values of a contiguous input view, as floats.
std::vector<float> valuesOf(const TensorView& view) {
    // The loop below reads by plain index, so a view with gaps would give wrong values; this check
    // reports that instead of letting it pass as odd data.
    EXPECT_EQ(view.strides, ml::contiguousStrides(view.shape));
    const auto count = static_cast<std::size_t>(ml::elementCount(view.shape));
    std::vector<float> values(count);
    for (std::size_t index = 0; index < count; ++index) {
        if (view.elementType == ml::TensorElementType::int32) {
            // A float holds integers exactly up to 2^24, far above the token ids used in these
            // tests, so comparing the results for equality is sound.
            values[index] = static_cast<float>(static_cast<const std::int32_t*>(view.data)[index]);
        } else {
            values[index] = static_cast<const float*>(view.data)[index];
        }
    }
    return values;
}

// The default count matches the 640 elements of an h or c state with shape {1, 1, 640}.
std::vector<float> filledWith(float value, std::size_t count = 640) {
    return std::vector<float>(count, value);
}

// What a prediction network or fused model was handed.
struct StateInput {
    std::int32_t target = 0;
    std::vector<float> h;
    std::vector<float> c;
};

// Scripted prediction, joint and fused networks that record their inputs.
// The joint (or fused) network answers with the scripted tokens in turn, then
// with blanks. The n-th prediction returns h_out = n and c_out = -n, so the
// state tells which run produced it.
class RnntDecoderTests : public testing::Test {
protected:
    // Used up from the front by the joint and the fused network alike. Tests assign a whole new
    // list, which also discards leftovers.
    std::deque<std::int32_t> answers;
    // Time steps of the prediction network's "decoder" output.
    std::int64_t decoderSteps = 1;
    // Outputs the models leave out of their description.
    std::set<std::string> missingOutputs;

    // Its size doubles as the run number of the prediction network, so clearing it makes the
    // numbering start again at 1.
    std::vector<StateInput> decoderInputs;
    std::vector<std::int32_t> targetLengths;
    std::vector<std::vector<float>> jointEncoderSteps;
    std::vector<std::vector<float>> jointDecoderSteps;
    std::vector<StateInput> fusedInputs;
    std::vector<std::vector<float>> fusedEncoderSteps;
    // Makes the joint or fused network return a token_id with no elements.
    bool emptyTokenOutput = false;

    // The scripts capture this fixture, so decoders built in the same test share the queued
    // answers and the records, and none of them may outlive the fixture. The model descriptions
    // are fixed here, so missingOutputs has to be set beforehand.
    RnntDecoder referenceDecoder() { return RnntDecoder(decoderModel(), jointModel()); }
    // The two separate networks are supplied as well, which lets a test show that they stay
    // unused.
    RnntDecoder fusedDecoder() { return RnntDecoder(decoderModel(), jointModel(), fusedModel()); }

    std::size_t modelRuns() const {
        // A joint run adds one entry to jointEncoderSteps, so the three sizes add up to the runs
        // of all networks.
        return decoderInputs.size() + jointEncoderSteps.size() + fusedInputs.size();
    }

    // [1, H, T] with element (i, t) = 100 t + i.
    static MLMultiArray encoderOutput(std::int64_t frames) {
        MLMultiArray array({1, hidden, frames}, float32);
        for (std::int64_t i = 0; i < hidden; ++i) {
            for (std::int64_t t = 0; t < frames; ++t) {
                // Time varies fastest. With 5 frames, feature 2 of frame 3 sits at index 2 * 5 + 3
                // = 13 and holds 302.
                array.setValue(i * frames + t, static_cast<double>(100 * t + i));
            }
        }
        return array;
    }

    // Builds the column of encoderOutput() for one frame, which is what a joint run should
    // receive: frame 3 gives 300, 301, 302, 303.
    static std::vector<float> encoderStep(std::int64_t frame) {
        std::vector<float> step;
        for (std::int64_t i = 0; i < hidden; ++i) {
            step.push_back(static_cast<float>(100 * frame + i));
        }
        return step;
    }

    static std::vector<std::int32_t> targets(const std::vector<StateInput>& inputs) {
        std::vector<std::int32_t> result;
        for (const StateInput& input : inputs) {
            result.push_back(input.target);
        }
        return result;
    }

private:
    std::vector<ml::MLFeatureDescription> outputs(std::vector<ml::MLFeatureDescription> all) const {
        // Just the description loses the output; the script goes on producing it.
        std::erase_if(all,
                      [&](const auto& output) { return missingOutputs.contains(output.name); });
        return all;
    }

    // Run 3 returns h filled with 3 and c filled with -3; the opposite signs reveal swapped
    // states.
    ml::TensorBufferMap stateOutputs(std::size_t run) const {
        ml::TensorBufferMap result;
        result.emplace("h_out", test::buffer<float>({1, 1, 640}, filledWith(float(run))));
        result.emplace("c_out", test::buffer<float>({1, 1, 640}, filledWith(-float(run))));
        return result;
    }

    ml::TensorBuffer nextToken() {
        // Comes before the queue is touched, so an empty output uses up no answer.
        if (emptyTokenOutput) {
            return test::buffer<std::int32_t>({0}, {});
        }
        std::int32_t token = blank;
        if (!answers.empty()) {
            token = answers.front();
            answers.pop_front();
        }
        // The answer is already removed from the queue, so a later run would go on with the next
        // one.
        if (token == failing) {
            throw std::runtime_error("joint failed");
        }
        return test::buffer<std::int32_t>({1, 1, 1}, {token});
    }

    static StateInput stateInput(const ml::TensorViewMap& inputs) {
        return {static_cast<std::int32_t>(valuesOf(inputs.at("targets")).at(0)),
                valuesOf(inputs.at("h_in")), valuesOf(inputs.at("c_in"))};
    }

    ml::MLModel decoderModel() {
        auto script = [this](const ml::TensorViewMap& inputs) {
            // Recorded before stateOutputs() reads the size, so the first run is number 1 and its
            // states differ from the zeros of a fresh decoder.
            decoderInputs.push_back(stateInput(inputs));
            targetLengths.push_back(
                static_cast<std::int32_t>(valuesOf(inputs.at("target_length"))[0]));
            ml::TensorBufferMap result = stateOutputs(decoderInputs.size());
            // Step u of value i holds 1000 u + i.
            std::vector<float> decoder(static_cast<std::size_t>(640 * decoderSteps));
            for (std::int64_t i = 0; i < 640; ++i) {
                for (std::int64_t u = 0; u < decoderSteps; ++u) {
                    // Steps lie next to each other for each value: with 2 steps, value 3 of step 1
                    // is at index 3 * 2 + 1 = 7 and holds 1003.
                    decoder[static_cast<std::size_t>(i * decoderSteps + u)] =
                        static_cast<float>(1000 * u + i);
                }
            }
            // The shape follows decoderSteps although the description keeps saying one step, so
            // the decoder has to go by the actual output.
            result.emplace("decoder", test::buffer<float>({1, 640, decoderSteps}, decoder));
            return result;
        };
        return test::scriptedModel(
            "decoder",
            {{test::feature("targets", int32, {1, 1}), test::feature("target_length", int32, {1}),
              test::feature("h_in", float32, {1, 1, 640}),
              test::feature("c_in", float32, {1, 1, 640})},
             outputs({test::feature("decoder", float32, {1, 640, 1}),
                      test::feature("h_out", float32, {1, 1, 640}),
                      test::feature("c_out", float32, {1, 1, 640})}),
             {}},
            std::make_shared<test::ScriptedTorchModel>(script));
    }

    ml::MLModel jointModel() {
        auto script = [this](const ml::TensorViewMap& inputs) {
            // Both inputs are recorded before nextToken() can throw, so a failing run still counts
            // as a run.
            jointEncoderSteps.push_back(valuesOf(inputs.at("encoder_step")));
            jointDecoderSteps.push_back(valuesOf(inputs.at("decoder_step")));
            ml::TensorBufferMap result;
            result.emplace("token_id", nextToken());
            return result;
        };
        return test::scriptedModel("joint",
                                   {{test::feature("encoder_step", float32, {1, hidden, 1}),
                                     test::feature("decoder_step", float32, {1, 640, 1})},
                                    outputs({test::feature("token_id", int32, {1, 1, 1})}),
                                    {}},
                                   std::make_shared<test::ScriptedTorchModel>(script));
    }

    // Does the work of both networks in one call. It numbers its states by its own runs and,
    // unlike the prediction network, takes no target_length.
    ml::MLModel fusedModel() {
        auto script = [this](const ml::TensorViewMap& inputs) {
            fusedInputs.push_back(stateInput(inputs));
            fusedEncoderSteps.push_back(valuesOf(inputs.at("encoder_step")));
            ml::TensorBufferMap result = stateOutputs(fusedInputs.size());
            result.emplace("token_id", nextToken());
            return result;
        };
        return test::scriptedModel(
            "fused",
            {{test::feature("targets", int32, {1, 1}), test::feature("h_in", float32, {1, 1, 640}),
              test::feature("c_in", float32, {1, 1, 640}),
              test::feature("encoder_step", float32, {1, hidden, 1})},
             outputs({test::feature("token_id", int32, {1, 1, 1}),
                      test::feature("h_out", float32, {1, 1, 640}),
                      test::feature("c_out", float32, {1, 1, 640})}),
             {}},
            std::make_shared<test::ScriptedTorchModel>(script));
    }
};

std::vector<float> bytesOf(const MLMultiArray& array) {
    std::vector<float> values(static_cast<std::size_t>(array.count()));
    // Copies raw memory, so the array must hold float32 values without gaps, as the decoder's
    // states are expected to.
    std::memcpy(values.data(), array.dataPointer(), values.size() * sizeof(float));
    return values;
}

TEST_F(RnntDecoderTests, TheValidLengthBoundsTheDecodedFrames) {
    struct Case {
        std::optional<std::int64_t> validOutLen;
        std::vector<std::int64_t> frames;
    };
    // With 5 frames present, a length of 2 keeps frames 0 and 1, no length keeps all of them, and
    // 9 is cut down to 5. Since no answers are queued, each frame gets a blank and so takes
    // exactly one joint run.
    for (const Case& range :
         {Case{2, {0, 1}}, Case{std::nullopt, {0, 1, 2, 3, 4}}, Case{9, {0, 1, 2, 3, 4}}}) {
        // The record belongs to the fixture and would otherwise still contain the steps of the
        // previous case.
        jointEncoderSteps.clear();
        RnntDecoder decoder = referenceDecoder();
        const auto result = decoder.decodeWithEOU(encoderOutput(5), 0, 0, range.validOutLen);
        EXPECT_EQ(result, RnntDecoder::DecodeResult{});
        std::vector<std::vector<float>> expected;
        for (const std::int64_t frame : range.frames) {
            expected.push_back(encoderStep(frame));
        }
        EXPECT_EQ(jointEncoderSteps, expected);
    }
}

TEST_F(RnntDecoderTests, NothingToDecodeRunsNoModel) {
    RnntDecoder decoder = fusedDecoder();
    // Would turn up as a token if one of the cases below ran a model after all.
    answers = {7};
    // The pairs are an offset at the end, one past the end, an offset equal to the valid length, a
    // valid length of zero and a negative one.
    for (const auto& [skip, valid] :
         std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>{
             {5, std::nullopt}, {6, std::nullopt}, {2, 2}, {0, 0}, {0, -3}}) {
        EXPECT_EQ(decoder.decodeWithEOU(encoderOutput(5), 0, skip, valid),
                  RnntDecoder::DecodeResult{});
    }
    EXPECT_EQ(decoder.decodeWithEOU(encoderOutput(0), 0, 0, std::nullopt),
              RnntDecoder::DecodeResult{});
    EXPECT_EQ(modelRuns(), 0u);
}

TEST_F(RnntDecoderTests, SkippedFramesAreNotDecodedButFrameIndicesStayLocal) {
    RnntDecoder decoder = referenceDecoder();
    answers = {blank, 42};
    // Decoding starts at frame 2, which takes the blank, so 42 falls on frame 3. That index counts
    // from the start of this encoder output; neither the skip of 2 nor the 960 is applied to it.
    const auto result = decoder.decodeWithEOU(encoderOutput(4), 960, 2, std::nullopt);
    EXPECT_EQ(result.tokenIds, Tokens{42});
    EXPECT_EQ(result.tokenFrames, Tokens{3});
    EXPECT_EQ(jointEncoderSteps.front(), encoderStep(2));
}

TEST_F(RnntDecoderTests, AtMostTwoTokensPerFrame) {
    RnntDecoder decoder = referenceDecoder();
    answers = {5, 6, 7};

    const auto result = decoder.decodeWithEOU(encoderOutput(3), 0, 0, std::nullopt);

    EXPECT_EQ(result.tokenIds, (Tokens{5, 6, 7}));
    EXPECT_EQ(result.tokenFrames, (Tokens{0, 0, 1}));
    EXPECT_FALSE(result.eouDetected);
    // Frame 0 stops after two tokens; frame 1 emits 7 and then a blank;
    // frame 2 starts from the state the blank left alone.
    EXPECT_EQ(targets(decoderInputs), (std::vector<std::int32_t>{blank, 5, 6, 7, 7}));
    EXPECT_EQ(jointEncoderSteps,
              (std::vector<std::vector<float>>{encoderStep(0), encoderStep(0), encoderStep(1),
                                               encoderStep(1), encoderStep(2)}));
    // Runs 4 and 5 both receive h = 3, the output of run 3 that emitted 7. Run 4 answered with a
    // blank, so its h_out of 4 was dropped.
    EXPECT_EQ(decoderInputs[4].h, decoderInputs[3].h);
    EXPECT_EQ(decoderInputs[3].h, filledWith(3));
    EXPECT_EQ(decoderInputs[3].c, filledWith(-3));
    EXPECT_EQ(targetLengths, (std::vector<std::int32_t>(5, 1)));
    EXPECT_EQ(decoder.lastToken(), 7);
    EXPECT_EQ(bytesOf(decoder.hState()), filledWith(3));
}

TEST_F(RnntDecoderTests, AnEndOfUtteranceFirstLeavesTheStateAsItWas) {
    RnntDecoder decoder = referenceDecoder();
    // Gives the decoder a state other than zero first; against a fresh one, a wrongly cleared
    // state would go unnoticed.
    answers = {11};
    decoder.decodeWithEOU(encoderOutput(1), 0, 0, std::nullopt);
    const std::vector<float> h = bytesOf(decoder.hState());
    const std::vector<float> c = bytesOf(decoder.cState());
    // Comparing the address as well as the values shows that the state array was left in place and
    // not replaced by an equal one.
    const std::byte* hMemory = decoder.hState().dataPointer();
    const std::size_t runsBefore = jointEncoderSteps.size();

    answers = {eou};
    const auto result = decoder.decodeWithEOU(encoderOutput(4), 0, 0, std::nullopt);

    EXPECT_TRUE(result.eouDetected);
    EXPECT_TRUE(result.tokenIds.empty());
    EXPECT_EQ(jointEncoderSteps.size(), runsBefore + 1) << "the rest of the chunk is not decoded";
    EXPECT_EQ(decoder.lastToken(), 11);
    EXPECT_EQ(decoder.hState().dataPointer(), hMemory);
    EXPECT_EQ(bytesOf(decoder.hState()), h);
    EXPECT_EQ(bytesOf(decoder.cState()), c);
}

TEST_F(RnntDecoderTests, AnEndOfUtteranceAfterTokensKeepsThem) {
    RnntDecoder decoder = fusedDecoder();
    // Frame 0 takes 3 and the blank, frame 1 takes 4 and the end of utterance, so the remaining
    // three frames are not reached.
    answers = {3, blank, 4, eou};
    const auto result = decoder.decodeWithEOU(encoderOutput(5), 0, 0, std::nullopt);
    EXPECT_EQ(result.tokenIds, (Tokens{3, 4}));
    EXPECT_EQ(result.tokenFrames, (Tokens{0, 1}));
    EXPECT_TRUE(result.eouDetected);
    EXPECT_EQ(decoder.lastToken(), 4);
}

TEST_F(RnntDecoderTests, TheFusedModelReplacesTheOtherTwo) {
    RnntDecoder decoder = fusedDecoder();
    answers = {8, blank, blank};
    const auto result = decoder.decodeWithEOU(encoderOutput(2), 0, 0, std::nullopt);

    EXPECT_EQ(result.tokenIds, Tokens{8});
    EXPECT_TRUE(decoderInputs.empty());
    EXPECT_TRUE(jointEncoderSteps.empty());
    // The token 8 is fed again on frame 1 because the blank that closed frame 0 changes neither
    // the last token nor the state.
    EXPECT_EQ(targets(fusedInputs), (std::vector<std::int32_t>{blank, 8, 8}));
    EXPECT_EQ(fusedInputs[0].h, filledWith(0));
    EXPECT_EQ(fusedInputs[1].h, filledWith(1));
    EXPECT_EQ(fusedInputs[1].c, filledWith(-1));
    EXPECT_EQ(fusedEncoderSteps,
              (std::vector<std::vector<float>>{encoderStep(0), encoderStep(0), encoderStep(1)}));
}

TEST_F(RnntDecoderTests, ThePredictionOutputReachesTheJointAtItsLastStep) {
    for (const std::int64_t steps : {1, 2}) {
        decoderSteps = steps;
        jointDecoderSteps.clear();
        RnntDecoder decoder = referenceDecoder();
        decoder.decodeWithEOU(encoderOutput(1), 0, 0, std::nullopt);
        std::vector<float> expected;
        for (std::int64_t i = 0; i < 640; ++i) {
            // With 2 steps the joint must see 1000 + i, the values of step 1; taking the first
            // step would give plain i.
            expected.push_back(static_cast<float>(1000 * (steps - 1) + i));
        }
        ASSERT_EQ(jointDecoderSteps.size(), 1u);
        EXPECT_EQ(jointDecoderSteps[0], expected) << steps << " steps";
    }
}

TEST_F(RnntDecoderTests, AfterResetTheBlankIsFedWithZeroStates) {
    RnntDecoder decoder = referenceDecoder();
    answers = {9};
    decoder.decodeWithEOU(encoderOutput(1), 0, 0, std::nullopt);
    // Makes sure there is something to reset, since a decoder that never emitted would meet the
    // checks below anyway.
    ASSERT_EQ(decoder.lastToken(), 9);

    decoder.resetState();
    // Leaves just the run after the reset in the record, so index 0 below refers to that run.
    decoderInputs.clear();
    decoder.decodeWithEOU(encoderOutput(1), 0, 0, std::nullopt);

    ASSERT_EQ(decoderInputs.size(), 1u);
    EXPECT_EQ(decoderInputs[0].target, blank);
    EXPECT_EQ(decoderInputs[0].h, filledWith(0));
    EXPECT_EQ(decoderInputs[0].c, filledWith(0));
    EXPECT_EQ(decoder.hState().shape(), (Shape{1, 1, 640}));
}

TEST_F(RnntDecoderTests, EncoderStepsAreReadThroughTheStrides) {
    // Frames 100 elements apart and values 7 apart, with garbage in between;
    // then a time-major layout of the same values.
    struct Layout {
        Shape strides;
        std::size_t elements;
    };
    constexpr std::int64_t frames = 3;
    // The padded layout puts element (i, t) at 7i + 100t, at most 221 of 1000 elements. The
    // time-major one puts it at i + 4t, at most 11 of 12. The stride of the first dimension is
    // never stepped over, as its size is 1.
    for (const Layout& layout : {Layout{{1000, 7, 100}, 1000}, Layout{{12, 1, hidden}, 12}}) {
        auto memory = std::shared_ptr<std::byte>(new std::byte[layout.elements * sizeof(float)],
                                                 std::default_delete<std::byte[]>());
        auto* values = reinterpret_cast<float*>(memory.get());
        // No real value is negative, so a step read from the wrong place shows up as -1.
        std::fill_n(values, layout.elements, -1.0f);
        for (std::int64_t i = 0; i < hidden; ++i) {
            for (std::int64_t t = 0; t < frames; ++t) {
                values[i * layout.strides[1] + t * layout.strides[2]] =
                    static_cast<float>(100 * t + i);
            }
        }
        const MLMultiArray padded(memory, layout.elements * sizeof(float), {1, hidden, frames},
                                  float32, layout.strides);
        jointEncoderSteps.clear();
        RnntDecoder decoder = referenceDecoder();
        decoder.decodeWithEOU(padded, 0, 0, std::nullopt);
        EXPECT_EQ(jointEncoderSteps, (std::vector<std::vector<float>>{
                                         encoderStep(0), encoderStep(1), encoderStep(2)}));
    }
}

TEST_F(RnntDecoderTests, TokensBeforeAFailureKeepTheirStateChange) {
    RnntDecoder decoder = referenceDecoder();
    // The first joint run emits 5 and its state is adopted; the second one fails within the same
    // frame. The script's runtime_error reaches the caller as an MLModelError.
    answers = {5, failing};
    EXPECT_THROW(decoder.decodeWithEOU(encoderOutput(2), 0, 0, std::nullopt), ml::MLModelError);
    EXPECT_EQ(decoder.lastToken(), 5);
    EXPECT_EQ(bytesOf(decoder.hState()), filledWith(1));
    EXPECT_EQ(bytesOf(decoder.cState()), filledWith(-1));
}

TEST_F(RnntDecoderTests, AMissingOutputIsNamed) {
    struct Case {
        const char* output;
        bool fused;
    };
    for (const Case& missing :
         {Case{"decoder", false}, Case{"token_id", false}, Case{"h_out", false},
          Case{"c_out", false}, Case{"token_id", true}, Case{"h_out", true}, Case{"c_out", true}}) {
        SCOPED_TRACE(missing.output);
        // Must be set before the decoder is built on the lines below, because the descriptions are
        // filtered when the models are created.
        missingOutputs = {missing.output};
        // Assigned anew for each case, so that an answer left unused by the previous one does not
        // pile up.
        answers = {5};
        RnntDecoder decoder = missing.fused ? fusedDecoder() : referenceDecoder();
        try {
            decoder.decodeWithEOU(encoderOutput(1), 0, 0, std::nullopt);
            ADD_FAILURE() << "decoded";
        } catch (const RnntDecoderError& error) {
            EXPECT_EQ(error.name(), missing.output);
            EXPECT_EQ(std::string(error.what()),
                      std::string("RNNT decoder missing expected output: ") + missing.output);
        }
        // The step must be complete before anything is stored: even with a token available, a
        // missing h_out or c_out leaves the last token at its initial blank.
        EXPECT_EQ(decoder.lastToken(), blank);
    }
}

TEST_F(RnntDecoderTests, MalformedModelDataIsAnErrorNotACrash) {
    RnntDecoder decoder = referenceDecoder();
    // The encoder output has to have three dimensions; these have none, one and two. The run count
    // further down shows that the shape is rejected before a model is called.
    for (const Shape& shape : {Shape{}, Shape{4}, Shape{1, 4}}) {
        try {
            decoder.decodeWithEOU(MLMultiArray(shape, float32), 0, 0, std::nullopt);
            ADD_FAILURE() << "decoded";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        }
    }
    EXPECT_THROW(decoder.decodeWithEOU(MLMultiArray({0, hidden, 3}, float32), 0, 0, std::nullopt),
                 ASRError);
    EXPECT_EQ(modelRuns(), 0u);

    emptyTokenOutput = true;
    // The networks do run this time, and the token with no elements is reported before the state
    // changes.
    EXPECT_THROW(decoder.decodeWithEOU(encoderOutput(1), 0, 0, std::nullopt), ASRError);
    EXPECT_EQ(decoder.lastToken(), blank);
}

TEST_F(RnntDecoderTests, ANegativeSkipStartsAtTheFirstFrame) {
    RnntDecoder decoder = referenceDecoder();
    // The skip of -4 is treated as 0, so both frames are decoded and no index goes below the
    // array.
    decoder.decodeWithEOU(encoderOutput(2), 0, -4, std::nullopt);
    EXPECT_EQ(jointEncoderSteps, (std::vector<std::vector<float>>{encoderStep(0), encoderStep(1)}));
}

} // namespace rnntDecoderTests
} // namespace
} // namespace kestrune
