#pragma once

// In-process models for tests: each run calls a script with the inputs the
// model was handed, behind the same interface as a loaded TorchScript module.

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/Memory/MultiArrayCopy.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrune::test {

// With `writesIntoTargets`, the script's outputs are written straight into
// the caller's arrays, as a model without buffers of its own does;
// otherwise they are returned as buffers, as a LibTorch module does. A
// stateful model's script is also handed the state tensors, which it may
// change in place.
class ScriptedTorchModel final : public ml::TorchModel {
public:
    // A script that throws makes the run fail with the exception's text.
    using Script = std::function<ml::TensorBufferMap(const ml::TensorViewMap&)>;
    using StateScript =
        std::function<ml::TensorBufferMap(const ml::TensorViewMap&, const ml::TensorTargetMap&)>;

    explicit ScriptedTorchModel(Script script, bool writesIntoTargets = false)
        : script_(std::move(script)), writesIntoTargets_(writesIntoTargets) {}
    explicit ScriptedTorchModel(StateScript stateScript)
        : stateScript_(std::move(stateScript)), writesIntoTargets_(false) {}

    int calls() const { return calls_; }

    bool writesIntoTargets() const noexcept override { return writesIntoTargets_; }

protected:
    ml::TorchOutcome<ml::TensorBufferMap>
    doForward(const ml::TensorViewMap& inputs) const noexcept override {
        ++calls_;
        try {
            return ml::TorchOutcome<ml::TensorBufferMap>::success(script_(inputs));
        } catch (const std::exception& error) {
            return ml::TorchOutcome<ml::TensorBufferMap>::failure(error.what());
        }
    }

    ml::TorchOutcome<bool>
    doForwardInto(const ml::TensorViewMap& inputs,
                  const ml::TensorTargetMap& targets) const noexcept override {
        ++calls_;
        try {
            const ml::TensorBufferMap outputs = script_(inputs);
            for (const auto& [name, target] : targets) {
                const auto output = outputs.find(name);
                if (output == outputs.end() || output->second.elementType() != target.elementType ||
                    output->second.elementCount() != ml::elementCount(target.shape)) {
                    return ml::TorchOutcome<bool>::failure("no output \"" + name + "\" to write");
                }
                ml::copyContiguousInto(target, output->second.data(),
                                       output->second.elementCount());
            }
            return ml::TorchOutcome<bool>::success(true);
        } catch (const std::exception& error) {
            return ml::TorchOutcome<bool>::failure(error.what());
        }
    }

    ml::TorchOutcome<ml::TensorBufferMap>
    doCallWithState(std::string_view method, const ml::TensorViewMap& inputs,
                    const ml::TensorTargetMap& state) const noexcept override {
        ++calls_;
        try {
            if (!stateScript_) {
                throw std::runtime_error("no method \"" + std::string(method) + "\" with a state");
            }
            return ml::TorchOutcome<ml::TensorBufferMap>::success(stateScript_(inputs, state));
        } catch (const std::exception& error) {
            return ml::TorchOutcome<ml::TensorBufferMap>::failure(error.what());
        }
    }

private:
    Script script_;
    StateScript stateScript_;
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

inline ml::MLModel scriptedModel(const std::string& name, ml::MLModelDescription description,
                                 std::shared_ptr<const ScriptedTorchModel> implementation) {
    return ml::MLModel(name, std::move(description), {}, std::move(implementation));
}

} // namespace kestrune::test
