#pragma once

// In-process models for tests: each run calls a script with the inputs the
// model was handed, behind the same interface as a loaded TorchScript module.

#include "Kestrune/ML/MLModel.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrune::test {

class ScriptedTorchModel final : public ml::TorchModel {
public:
    // A script that throws makes the run fail with the exception's text.
    using Script = std::function<ml::TensorBufferMap(const ml::TensorViewMap&)>;

    explicit ScriptedTorchModel(Script script) : script_(std::move(script)) {}

    int calls() const { return calls_; }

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

private:
    Script script_;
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
