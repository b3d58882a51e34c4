/*
 * Checks one joint-network step and the helpers around it: laying a decoder projection into a
 * prepared step, running the joint model over caller-owned arrays, reading its outputs into a
 * decision, and mapping a duration bin to a value. Inputs are built by hand, with values that
 * encode their own position, so a wrong stride or frame shows up as a wrong number. Error paths go
 * through one helper that turns the thrown ASRError into its message, so those tests compare exact
 * text. The joint model is a scripted lambda that records the encoder frame it receives and
 * returns fixed tensors.
 */
#include "Kestrune/ASR/Parakeet/Decoder/TdtDurationMapping.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtModelInference.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/Memory/ANEMemoryUtils.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "ScriptedTdtModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace kestrune {
namespace {
namespace tdtModelInferenceTests {

using ml::MLFeatureValue;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;
using Shape = std::vector<std::int64_t>;

constexpr auto float32 = MLMultiArrayDataType::float32;
constexpr auto int32 = MLMultiArrayDataType::int32;

// Runs the action and returns the message of the ASRError it throws, after checking that the error
// case is processingFailed. Only ASRError is caught, so an exception of an unrelated type passes
// through and fails the test.
std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        return error.message();
    }
    // Reached when nothing was thrown; the text matches none of the expected messages, so a
    // missing error fails the caller's comparison.
    return "no error";
}

// A projection whose hidden value h is h / 2, laid out by its own strides.
MLMultiArray projection(const Shape& shape) {
    // The flat index equals h only while every axis but the hidden one has length 1, as in [1, 1,
    // 640] and [1, 640, 1].
    MLMultiArray array(shape, float32);
    for (std::int64_t index = 0; index < array.count(); ++index) {
        array.setValue(index, static_cast<double>(index) / 2);
    }
    return array;
}

// Writes the values in flat index order starting at 0, so callers pass no more values than the
// shape holds.
MLMultiArray filled(const Shape& shape, MLMultiArrayDataType type, std::vector<double> values) {
    MLMultiArray array(shape, type);
    for (std::size_t index = 0; index < values.size(); ++index) {
        array.setValue(static_cast<std::int64_t>(index), values[index]);
    }
    return array;
}

TEST(TdtModelInferenceTests, BothProjectionLayoutsGiveTheSamePaddedDecoderStep) {
    MLMultiArray step = ml::ANEMemoryUtils::createAlignedArray({1, 640, 1}, float32, true);
    // The aligned array is padded: neighbouring hidden values lie 16 floats, or 64 bytes, apart,
    // and 640 × 16 gives the outer stride of 10240. The raw reads below depend on this layout.
    ASSERT_EQ(step.strides(), (Shape{10240, 16, 1}));
    for (const Shape& shape : {Shape{1, 1, 640}, Shape{1, 640, 1}}) {
        // Overwrites the previous round's result; otherwise the second layout could pass on values
        // the first one left behind.
        step.reset(-1);
        const MLMultiArray result =
            TdtModelInference::normalizeDecoderProjection(projection(shape), step);
        // The same address shows that the prepared step itself was filled and returned, not a new
        // array.
        EXPECT_EQ(result.dataPointer(), step.dataPointer());
        const auto* data = reinterpret_cast<const float*>(step.dataPointer());
        for (std::int64_t h = 0; h < 640; ++h) {
            // The raw pointer knows nothing of strides, so the index has to apply the 16 itself: h
            // = 3 is read at element 48 and must be 1.5. Halves are exact in float, so plain
            // equality works.
            EXPECT_EQ(data[h * 16], static_cast<float>(h) / 2);
        }
    }
    // Without a destination the function supplies its own array in the [1, 640, 1] layout; the
    // last hidden value is 639 / 2 = 319.5.
    const MLMultiArray fresh =
        TdtModelInference::normalizeDecoderProjection(projection({1, 1, 640}));
    EXPECT_EQ(fresh.shape(), (Shape{1, 640, 1}));
    EXPECT_EQ(fresh.value(639), 319.5);
}

TEST(TdtModelInferenceTests, ProjectionFailuresCarryTheirMessages) {
    const MLMultiArray step({1, 640, 1}, float32);
    // Each row breaks one condition and keeps the rest valid, so its message can come from one
    // check only. In the last two rows the projection is fine and the destination is at fault; the
    // very last has the right shape but the wrong element type, which is reported with the same
    // shape message.
    const struct {
        MLMultiArray projection;
        std::optional<MLMultiArray> destination;
        std::string message;
    } cases[] = {
        {MLMultiArray({640}, float32), step, "Invalid decoder projection rank: [640]"},
        {MLMultiArray({2, 1, 640}, float32), step, "Unsupported decoder batch dimension: 2"},
        {MLMultiArray({1, 1, 640}, MLMultiArrayDataType::float16), step,
         "Unsupported decoder projection type: float16"},
        {MLMultiArray({1, 1, 320}, float32), step,
         "Decoder projection hidden size mismatch: [1, 1, 320]"},
        {MLMultiArray({1, 2, 640}, float32), step,
         "Decoder projection time axis must be 1: [1, 2, 640]"},
        {MLMultiArray({1, 640, 2}, float32), step,
         "Decoder projection time axis must be 1: [1, 640, 2]"},
        {MLMultiArray({1, 1, 640}, float32), MLMultiArray({1, 640}, float32),
         "Prepared decoder step shape mismatch: 1x640"},
        {MLMultiArray({1, 1, 640}, float32), MLMultiArray({1, 640, 1}, int32),
         "Prepared decoder step shape mismatch: 1x640x1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure([&] {
                      TdtModelInference::normalizeDecoderProjection(c.projection, c.destination);
                  }),
                  c.message);
    }
}

TEST(TdtModelInferenceTests, JointRunFillsTheBackingsInPlace) {
    constexpr std::int64_t hidden = 8;
    std::vector<float> seenEncoderStep;
    const auto joint =
        std::make_shared<test::ScriptedTorchModel>([&](const ml::TensorViewMap& inputs) {
            const ml::TensorView& encoder = inputs.at("encoder_step");
            const auto* data = static_cast<const float*>(encoder.data);
            // Keeps only the latest call's frame, so the recorded values must be compared before
            // the joint model runs again.
            seenEncoderStep.clear();
            for (std::int64_t h = 0; h < hidden; ++h) {
                // The step arrives with its padding, so hidden values are picked by the tensor's
                // own stride on axis 1.
                seenEncoderStep.push_back(data[h * encoder.strides[1]]);
            }
            ml::TensorBufferMap outputs;
            outputs.emplace("token_id", test::buffer<std::int32_t>({1, 1, 1}, {42}));
            outputs.emplace("token_prob", test::buffer<float>({1, 1, 1}, {0.25f}));
            outputs.emplace("duration", test::buffer<std::int32_t>({1, 1, 1}, {3}));
            outputs.emplace("top_k_ids", test::buffer<std::int32_t>({3}, {42, 7, 9}));
            outputs.emplace("top_k_logits", test::buffer<float>({3}, {2.0f, 1.0f, 0.5f}));
            return outputs;
        });
    const ml::MLModel model =
        test::scriptedModel("joint", test::jointDescription(hidden, 3), joint);

    // Encoder output [1, hidden, 5]: value 10 × frame + h.
    MLMultiArray encoderOutput({1, hidden, 5}, float32);
    for (std::int64_t h = 0; h < hidden; ++h) {
        for (std::int64_t t = 0; t < 5; ++t) {
            // Hidden rows are contiguous with 5 frames each: h = 2 at frame 3 is element 13 and
            // holds 32.
            encoderOutput.setValue(h * 5 + t, static_cast<double>(10 * t + h));
        }
    }
    const EncoderFrameView view(encoderOutput, 5, hidden);
    const MLMultiArray encoderStep =
        ml::ANEMemoryUtils::createAlignedArray({1, hidden, 1}, float32, true);
    const MLMultiArray decoderStep =
        ml::ANEMemoryUtils::createAlignedArray({1, 640, 1}, float32, true);
    // The provider is built over the same two step arrays that are passed to the run, so a frame
    // written into encoderStep is what the model receives.
    const ReusableJointInputProvider provider(encoderStep, decoderStep);
    const MLMultiArray tokenId({1, 1, 1}, int32);
    const MLMultiArray tokenProb({1, 1, 1}, float32);
    const MLMultiArray duration({1, 1, 1}, int32);

    TdtModelInference inference;
    const TdtJointDecision decision = inference.runJointPrepared(
        view, 3, decoderStep, model, encoderStep,
        reinterpret_cast<float*>(encoderStep.dataPointer()), encoderStep.strides()[1], provider,
        tokenId, tokenProb, duration, true);
    EXPECT_EQ(decision.token, 42);
    EXPECT_EQ(decision.probability, 0.25f);
    EXPECT_EQ(decision.durationBin, 3);
    EXPECT_EQ(decision.topKIds, (std::vector<int>{42, 7, 9}));
    EXPECT_EQ(decision.topKLogits, (std::vector<float>{2.0f, 1.0f, 0.5f}));
    // Frame 3 across h = 0 to 7 gives 10 × 3 + h, which proves that the requested frame was copied
    // along the hidden axis.
    EXPECT_EQ(seenEncoderStep, (std::vector<float>{30, 31, 32, 33, 34, 35, 36, 37}));
    // The caller's own arrays hold the results too, not just the returned decision.
    EXPECT_EQ(tokenId.value(0), 42);
    EXPECT_EQ(tokenProb.value(0), 0.25);
    EXPECT_EQ(duration.value(0), 3);

    // Without the top-K request the lists stay absent.
    const TdtJointDecision plain = inference.runJointPrepared(
        view, 0, decoderStep, model, encoderStep,
        reinterpret_cast<float*>(encoderStep.dataPointer()), encoderStep.strides()[1], provider,
        tokenId, tokenProb, duration, false);
    EXPECT_FALSE(plain.topKIds);
    // Three backings, one for each output array passed in; the count is still three after a second
    // run on the same object, so entries do not pile up.
    EXPECT_EQ(inference.predictionOptions.outputBackings.size(), 3u);
    EXPECT_EQ(joint->calls(), 2);
}

TEST(TdtModelInferenceTests, JointOutputsAreChecked) {
    const auto scalar = [](MLMultiArrayDataType type, double value) {
        return MLFeatureValue(filled({1, 1, 1}, type, {value}));
    };
    // A complete, valid set without top-K outputs. The NaN probability does not disturb the
    // failure cases, which compare messages only, and lets the last read show that the value is
    // not altered.
    const ml::MLFeatureDictionary base{{"token_id", scalar(int32, 5)},
                                       {"token_prob", scalar(float32, NAN)},
                                       {"duration", scalar(int32, 1)}};
    // Works on a copy of the base, so cases stay independent. Replacements go in first and
    // removals follow; insert_or_assign is needed because a plain insert would keep the base's
    // "duration".
    const auto with = [&](ml::MLFeatureDictionary extra, std::vector<std::string> without = {}) {
        ml::MLFeatureDictionary dictionary = base;
        for (auto& [name, value] : extra) {
            dictionary.insert_or_assign(name, value);
        }
        for (const std::string& name : without) {
            dictionary.erase(name);
        }
        return ml::MLDictionaryFeatureProvider(std::move(dictionary));
    };
    const auto read = [](const ml::MLDictionaryFeatureProvider& output) {
        return failure([&] { TdtModelInference::readJointDecision(output, true); });
    };

    EXPECT_EQ(read(with({}, {"token_id"})), "Joint decision output missing token_id");
    EXPECT_EQ(read(with({}, {"token_prob"})), "Joint decision output missing token_prob");
    EXPECT_EQ(read(with({}, {"duration"})), "Joint decision output missing duration");
    EXPECT_EQ(read(with({{"duration", MLFeatureValue(MLMultiArray({2}, int32))}})),
              "Joint decision returned unexpected tensor shapes");
    // One list without the other is an error, whereas leaving out both is accepted further down.
    EXPECT_EQ(read(with({{"top_k_ids", MLFeatureValue(MLMultiArray({5}, int32))}})),
              "Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)");
    EXPECT_EQ(read(with({{"top_k_ids", MLFeatureValue(MLMultiArray({5}, int32))},
                         {"top_k_logits", MLFeatureValue(MLMultiArray({4}, float32))}})),
              "Joint decision top-K length mismatch: 5 vs 4");
    // Both lists have length 5, so only the element type can fail. The message prints the numeric
    // type code of the array it got: 65568 for float32 here, 131104 for int32 in the next case.
    EXPECT_EQ(read(with({{"top_k_ids", MLFeatureValue(MLMultiArray({5}, float32))},
                         {"top_k_logits", MLFeatureValue(MLMultiArray({5}, float32))}})),
              "Expected Int32 for top_k_ids, got 65568");
    EXPECT_EQ(read(with({{"top_k_ids", MLFeatureValue(MLMultiArray({5}, int32))},
                         {"top_k_logits", MLFeatureValue(MLMultiArray({5}, int32))}})),
              "Expected Float32 for top_k_logits, got 131104");

    // No top-K outputs at all: no lists and no error; the probability is
    // passed on unclamped.
    const TdtJointDecision decision = TdtModelInference::readJointDecision(with({}), true);
    EXPECT_FALSE(decision.topKIds);
    EXPECT_FALSE(decision.topKLogits);
    // NaN never compares equal, even to itself, so isnan is needed here.
    EXPECT_TRUE(std::isnan(decision.probability));
    // A non-array value under a top-K name counts as absent.
    EXPECT_FALSE(TdtModelInference::extractInt32Array(
        with({{"top_k_ids", MLFeatureValue(std::int64_t{3})}}), "top_k_ids"));
}

TEST(TdtModelInferenceTests, DurationBinsMapInsideTheListOnly) {
    const std::vector<int> bins{0, 1, 2, 3, 4};
    for (int bin = 0; bin < 5; ++bin) {
        EXPECT_EQ(TdtDurationMapping::mapDurationBin(bin, bins), bin);
    }
    // With five bins the valid indexes are 0 to 4; 5 is the first one past the end, and -1 below
    // covers the lower side.
    EXPECT_EQ(failure([&] { TdtDurationMapping::mapDurationBin(5, bins); }),
              "Duration bin index out of range: 5");
    EXPECT_EQ(failure([&] { TdtDurationMapping::mapDurationBin(-1, bins); }),
              "Duration bin index out of range: -1");
}

} // namespace tdtModelInferenceTests
} // namespace
} // namespace kestrune
