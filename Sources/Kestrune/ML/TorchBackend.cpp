/*
 * Stands between callers and the back end's virtual functions. Each run first checks the caller's
 * arrays with viewProblem, then calls the matching do... function and passes its outcome to
 * valueOrThrow, which returns the value or throws the message. Loading and converting have no
 * arrays to check and go straight to the outcome. Implementations can therefore rely on the checks
 * and need not throw.
 */
#include "TorchBackend.h"

namespace kestrune::ml {
namespace {

// The reason a view or a target cannot be handed to the module, or nothing.
template <typename View>
std::optional<std::string> viewProblem(const View& view) {
    // Comes first because the loop below uses one index for both lists.
    if (view.strides.size() != view.shape.size()) {
        return "has " + std::to_string(view.shape.size()) + " dimensions but " +
               std::to_string(view.strides.size()) + " strides";
    }
    for (std::size_t i = 0; i < view.shape.size(); ++i) {
        if (view.shape[i] < 0) {
            return "has a negative size in dimension " + std::to_string(i);
        }
        if (view.strides[i] < 0) {
            return "has a negative stride in dimension " + std::to_string(i);
        }
    }
    // Null is accepted only when there are no elements: shape {0, 80} passes and {2, 3} does not.
    // A scalar's empty shape counts as 1 element, so it needs data. Negative sizes have been ruled
    // out by now.
    if (view.data == nullptr && elementCount(view.shape) != 0) {
        return "has no data";
    }
    return std::nullopt;
}

// Takes the outcome as an rvalue and moves the value out, which results that cannot be copied,
// such as a unique_ptr, require.
template <typename T>
T valueOrThrow(TorchOutcome<T>&& outcome) {
    if (!outcome.value) {
        throw TorchBackendError(outcome.error);
    }
    return std::move(*outcome.value);
}

} // namespace

TorchBackendError::TorchBackendError(const std::string& message) : std::runtime_error(message) {}

// Defined here and not in the header so that the class's virtual table and type information are
// emitted with this source file.
TorchBackendError::~TorchBackendError() = default;

// Stops at the first malformed input, in the map's name order, before the model is called.
TensorBufferMap TorchModel::forward(const TensorViewMap& inputs) const {
    for (const auto& [name, view] : inputs) {
        if (const std::optional<std::string> problem = viewProblem(view)) {
            throw TorchBackendError("The input \"" + name + "\" " + *problem + ".");
        }
    }
    return valueOrThrow(doForward(inputs));
}

void TorchModel::forwardInto(const TensorViewMap& inputs, const TensorTargetMap& outputs) const {
    for (const auto& [name, view] : inputs) {
        if (const std::optional<std::string> problem = viewProblem(view)) {
            throw TorchBackendError("The input \"" + name + "\" " + *problem + ".");
        }
    }
    for (const auto& [name, target] : outputs) {
        if (const std::optional<std::string> problem = viewProblem(target)) {
            throw TorchBackendError("The target of the output \"" + name + "\" " + *problem + ".");
        }
    }
    // The returned true is dropped; only the throw on failure matters. A model that does not
    // override doForwardInto fails here.
    valueOrThrow(doForwardInto(inputs, outputs));
}

TensorBufferMap TorchModel::callWithState(std::string_view method, const TensorViewMap& inputs,
                                          const TensorTargetMap& state) const {
    for (const auto& [name, view] : inputs) {
        if (const std::optional<std::string> problem = viewProblem(view)) {
            throw TorchBackendError("The input \"" + name + "\" " + *problem + ".");
        }
    }
    // State arrays are checked before the method starts, so a malformed one cannot leave the
    // others partly updated.
    for (const auto& [name, array] : state) {
        if (const std::optional<std::string> problem = viewProblem(array)) {
            throw TorchBackendError("The state \"" + name + "\" " + *problem + ".");
        }
    }
    return valueOrThrow(doCallWithState(method, inputs, state));
}

// The caller owns the returned model.
std::unique_ptr<TorchModel> TorchBackend::load(const std::filesystem::path& file) const {
    return valueOrThrow(doLoad(file));
}

void TorchBackend::convertCheckpoint(CheckpointFamily family,
                                     const std::filesystem::path& checkpointFolder,
                                     const std::filesystem::path& modelsFolder) const {
    valueOrThrow(doConvertCheckpoint(family, checkpointFolder, modelsFolder));
}

} // namespace kestrune::ml
