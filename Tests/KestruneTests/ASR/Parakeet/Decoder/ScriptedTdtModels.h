#pragma once

// In-process prediction and joint networks for decoder tests: each run
// calls a script with the inputs the model was handed.

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/Memory/MultiArrayCopy.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::test {

// With `writesIntoTargets`, the script's outputs are written straight into
// the caller's arrays, as a model without buffers of its own does;
// otherwise they are returned as buffers, as a LibTorch module does.
class ScriptedTorchModel final : public ml::TorchModel {
public:
    using Script = std::function<ml::TensorBufferMap(const ml::TensorViewMap&)>;

    explicit ScriptedTorchModel(Script script, bool writesIntoTargets = false)
        : script_(std::move(script)), writesIntoTargets_(writesIntoTargets) {}

    int calls() const { return calls_; }

    bool writesIntoTargets() const noexcept override { return writesIntoTargets_; }

protected:
    ml::TorchOutcome<ml::TensorBufferMap>
    doForward(const ml::TensorViewMap& inputs) const noexcept override {
        ++calls_;
        return ml::TorchOutcome<ml::TensorBufferMap>::success(script_(inputs));
    }

    ml::TorchOutcome<bool>
    doForwardInto(const ml::TensorViewMap& inputs,
                  const ml::TensorTargetMap& targets) const noexcept override {
        ++calls_;
        const ml::TensorBufferMap outputs = script_(inputs);
        for (const auto& [name, target] : targets) {
            const auto output = outputs.find(name);
            if (output == outputs.end() || output->second.elementType() != target.elementType ||
                output->second.elementCount() != ml::elementCount(target.shape)) {
                return ml::TorchOutcome<bool>::failure("no output \"" + name + "\" to write");
            }
            ml::copyContiguousInto(target, output->second.data(), output->second.elementCount());
        }
        return ml::TorchOutcome<bool>::success(true);
    }

private:
    Script script_;
    bool writesIntoTargets_;
    mutable int calls_ = 0;
};

inline ml::MLFeatureDescription feature(std::string name, ml::MLMultiArrayDataType type,
                                        std::vector<std::int64_t> shape) {
    return {std::move(name), type, std::move(shape)};
}

// A float32 or int32 buffer of this shape holding the values in order.
template <typename T>
ml::TensorBuffer buffer(std::vector<std::int64_t> shape, const std::vector<T>& values) {
    constexpr ml::TensorElementType type =
        std::is_same_v<T, float> ? ml::TensorElementType::float32 : ml::TensorElementType::int32;
    ml::TensorBuffer result(type, std::move(shape));
    auto target = result.template values<T>();
    std::copy(values.begin(), values.end(), target.begin());
    return result;
}

// The joint network's interface, with top-K outputs of K entries when K > 0.
inline ml::MLModelDescription
jointDescription(std::int64_t encoderHiddenSize, std::int64_t topK,
                 ml::MLMultiArrayDataType idType = ml::MLMultiArrayDataType::int32) {
    using ml::MLMultiArrayDataType;
    ml::MLModelDescription description{
        {feature("encoder_step", MLMultiArrayDataType::float32, {1, encoderHiddenSize, 1}),
         feature("decoder_step", MLMultiArrayDataType::float32, {1, 640, 1})},
        {feature("token_id", MLMultiArrayDataType::int32, {1, 1, 1}),
         feature("token_prob", MLMultiArrayDataType::float32, {1, 1, 1}),
         feature("duration", MLMultiArrayDataType::int32, {1, 1, 1})},
        {}};
    if (topK > 0) {
        description.outputs.push_back(feature("top_k_ids", idType, {topK}));
        description.outputs.push_back(
            feature("top_k_logits", MLMultiArrayDataType::float32, {topK}));
    }
    return description;
}

inline ml::MLModel scriptedModel(const std::string& name, ml::MLModelDescription description,
                                 std::shared_ptr<const ScriptedTorchModel> implementation) {
    return ml::MLModel(name, std::move(description), {}, std::move(implementation));
}

} // namespace kestrune::test
