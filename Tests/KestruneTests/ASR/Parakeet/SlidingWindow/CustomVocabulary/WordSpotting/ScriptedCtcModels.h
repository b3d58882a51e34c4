/*
 * Builds a CtcModels pair whose two models run scripted lambdas in place of trained networks. A
 * test sets the public fields, calls models() and hands the pair to the code it exercises; each
 * run then notes its inputs in the shared Record and answers with tensors made from the fields.
 * The front end's features are all zeros and the encoder's answer comes from the logits fields, so
 * the result does not depend on the audio. The encoder script reads those fields through the
 * object itself, which therefore has to outlive the models it made.
 */
#pragma once

// A CTC model pair computed in process: the front end hands out mel
// features of a chosen shape, the encoder hands out chosen logits, and both
// record what they were given.

#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcModels.h"
#include "Kestrune/ML/Memory/Float16.h"
#include "Support/ScriptedTorchModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune::test {

// The values of a contiguous input, read as floats.
inline std::vector<float> valuesOf(const ml::TensorView& view) {
    // Everything becomes float, so one helper serves the float32 audio, the int32 lengths and the
    // float16 input_1. An int32 stays exact as a float up to 2^24, far above a length such as
    // 240000.
    const std::int64_t count = ml::elementCount(view.shape);
    std::vector<float> values(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        switch (view.elementType) {
        case ml::TensorElementType::float32:
            values[static_cast<std::size_t>(i)] = static_cast<const float*>(view.data)[i];
            break;
        case ml::TensorElementType::int32:
            values[static_cast<std::size_t>(i)] =
                static_cast<float>(static_cast<const std::int32_t*>(view.data)[i]);
            break;
        case ml::TensorElementType::float16:
            values[static_cast<std::size_t>(i)] =
                ml::float16Value(static_cast<const std::uint16_t*>(view.data)[i]);
            break;
        }
    }
    return values;
}

// The defaults already give a working pair: mel features of 1×2×10, four frames of three zero
// logits, the raw output alone and no "mel_length" from the front end.
class ScriptedCtcModels {
public:
    // What the models were given, one entry per run.
    struct Record {
        // A front-end run appends to audio, audioShapes, audioTypes and audioLengths together, so
        // the same index in all four belongs to the same run.
        std::vector<std::vector<float>> audio;
        std::vector<std::vector<std::int64_t>> audioShapes;
        std::vector<ml::TensorElementType> audioTypes;
        std::vector<float> audioLengths;
        std::vector<float> melLengths;
        std::vector<float> input1;
        // Counts failed runs too, while melLengths and input1 grow just on runs that succeed. With
        // failingRun = 1 and a single run, this is 1 and both vectors are empty.
        int encoderRuns = 0;
    };

    // Front end.
    ml::MLFeatureDescription audioInput =
        feature("audio", ml::MLMultiArrayDataType::float32, {240000});
    // Used three times: as the shape of the returned features, as their declared output shape and
    // as the encoder's declared input shape. The default holds 1 * 2 * 10 = 20 zeros.
    std::vector<std::int64_t> melShape{1, 2, 10};
    // Whether and what "mel_length" the front end returns.
    std::optional<std::int32_t> melLengthOutput;
    // Takes the features out of the model's declared outputs; the script itself still returns the
    // tensor.
    bool melFeaturesMissing = false;

    // Encoder: frames × vocabulary logits, frame-major, written in the
    // layout asked for.
    std::int64_t frameCount = 4;
    std::int64_t vocabularySize = 3;
    // Has to hold frameCount * vocabularySize values, 4 * 3 = 12 by default. The vocabulary-major
    // layout indexes by those two numbers without a bounds check, so change all three together,
    // and softmaxLogits as well when both outputs are offered.
    std::vector<float> logits = std::vector<float>(12, 0.0f);
    bool vocabularyMajor = false;
    // If this is off and softmaxOutput is on, "ctc_head_output" carries logits rather than
    // softmaxLogits, so a test with a single output has one field to fill.
    bool rawOutput = true;
    bool softmaxOutput = false;
    // Logits of "ctc_head_output" when both are offered.
    std::vector<float> softmaxLogits = std::vector<float>(12, 0.0f);
    // A shape of its own for the chosen output (another rank).
    std::optional<std::vector<std::int64_t>> outputShape;
    // The encoder run (1-based) that fails.
    std::optional<int> failingRun;

    // Shared with both scripts, so a test can read it after the models were moved into the code
    // that runs them.
    std::shared_ptr<Record> record = std::make_shared<Record>();

    // Set the shapes and output flags before this call, because the declared inputs and outputs
    // are fixed here. The encoder's logits and failingRun are read at each run, so changes to them
    // still take effect later.
    CtcModels models() const {
        return CtcModels{melSpectrogram(), encoder(), {}, {}, CtcModelVariant::ctc110m};
    }

private:
    ml::MLModel melSpectrogram() const {
        // The front end's script works on copies of its settings and shares just the record, so it
        // does not refer back to this object.
        const std::shared_ptr<Record> seen = record;
        const std::vector<std::int64_t> shape = melShape;
        const std::optional<std::int32_t> length = melLengthOutput;
        auto script = [seen, shape, length](const ml::TensorViewMap& inputs) {
            const ml::TensorView& audio = inputs.at("audio");
            seen->audio.push_back(valuesOf(audio));
            seen->audioShapes.push_back(audio.shape);
            seen->audioTypes.push_back(audio.elementType);
            seen->audioLengths.push_back(valuesOf(inputs.at("audio_length")).at(0));
            ml::TensorBufferMap result;
            // The vector is value-initialized, which makes each feature 0.0.
            result.emplace("melspectrogram_features",
                           buffer<float>(shape, std::vector<float>(static_cast<std::size_t>(
                                                    ml::elementCount(shape)))));
            if (length) {
                result.emplace("mel_length", buffer<std::int32_t>({1}, {*length}));
            }
            return result;
        };
        std::vector<ml::MLFeatureDescription> outputs;
        if (!melFeaturesMissing) {
            outputs.push_back(
                feature("melspectrogram_features", ml::MLMultiArrayDataType::float32, melShape));
        }
        // Declared under the same condition under which the script returns it, so the description
        // and the actual result agree on "mel_length".
        if (melLengthOutput) {
            outputs.push_back(feature("mel_length", ml::MLMultiArrayDataType::int32, {1}));
        }
        return scriptedModel(
            "MelSpectrogram",
            {{audioInput, feature("audio_length", ml::MLMultiArrayDataType::int32, {1})},
             outputs,
             {}},
            std::make_shared<ScriptedTorchModel>(script));
    }

    // The logits in the output's layout.
    ml::TensorBuffer layout(const std::vector<float>& frameMajor) const {
        // A shape of its own takes precedence over vocabularyMajor, and the values then go out in
        // the order they were given.
        if (outputShape) {
            return buffer<float>(*outputShape, frameMajor);
        }
        if (!vocabularyMajor) {
            return buffer<float>({1, frameCount, vocabularySize}, frameMajor);
        }
        std::vector<float> values(frameMajor.size());
        for (std::int64_t t = 0; t < frameCount; ++t) {
            for (std::int64_t v = 0; v < vocabularySize; ++v) {
                // With 4 frames and 3 entries, the logit of frame 1 and entry 2 moves from index 1
                // * 3 + 2 = 5 to index 2 * 4 + 1 = 9.
                values[static_cast<std::size_t>(v * frameCount + t)] =
                    frameMajor[static_cast<std::size_t>(t * vocabularySize + v)];
            }
        }
        return buffer<float>({1, vocabularySize, 1, frameCount}, values);
    }

    ml::MLModel encoder() const {
        const std::shared_ptr<Record> seen = record;
        // Captures this, unlike the front end's script, so the ScriptedCtcModels object must stay
        // alive and in place for as long as the encoder can run.
        auto script = [seen, this](const ml::TensorViewMap& inputs) {
            // Counted before the failure check, which makes failingRun = 1 mean the very first
            // run.
            seen->encoderRuns += 1;
            if (failingRun && *failingRun == seen->encoderRuns) {
                throw std::runtime_error("encoder failed");
            }
            seen->melLengths.push_back(valuesOf(inputs.at("mel_length")).at(0));
            seen->input1.push_back(valuesOf(inputs.at("input_1")).at(0));
            ml::TensorBufferMap result;
            if (rawOutput) {
                result.emplace("ctc_head_raw_output", layout(logits));
            }
            if (softmaxOutput) {
                result.emplace("ctc_head_output", layout(rawOutput ? softmaxLogits : logits));
            }
            return result;
        };
        // Follows the same precedence as layout(): the explicit shape, then vocabulary-major, then
        // frame-major. A change to one has to be made in the other, or the declared shape no
        // longer matches the returned tensor.
        const std::vector<std::int64_t> shape =
            outputShape       ? *outputShape
            : vocabularyMajor ? std::vector<std::int64_t>{1, vocabularySize, 1, frameCount}
                              : std::vector<std::int64_t>{1, frameCount, vocabularySize};
        std::vector<ml::MLFeatureDescription> outputs;
        if (rawOutput) {
            outputs.push_back(
                feature("ctc_head_raw_output", ml::MLMultiArrayDataType::float32, shape));
        }
        if (softmaxOutput) {
            outputs.push_back(feature("ctc_head_output", ml::MLMultiArrayDataType::float32, shape));
        }
        return scriptedModel(
            "AudioEncoder",
            {{feature("melspectrogram_features", ml::MLMultiArrayDataType::float32, melShape),
              feature("mel_length", ml::MLMultiArrayDataType::int32, {1}),
              feature("input_1", ml::MLMultiArrayDataType::float16, {1, 1, 1, 1})},
             outputs,
             {}},
            std::make_shared<ScriptedTorchModel>(script));
    }
};

} // namespace kestrune::test
