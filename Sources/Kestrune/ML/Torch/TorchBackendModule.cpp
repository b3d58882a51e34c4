// LibTorch comes first: its headers must see no macros defined by others.
#include <torch/script.h>

// Then the interface.
#include "ParakeetCheckpointConversion.h"
#include "TorchTensorConversion.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

// The LibTorch back end: TorchScript modules loaded from files and run on the
// CPU without gradients. Nothing here lets an exception out; every failure is
// returned as a message.

namespace kestrune::ml::torch_module {
namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

// The message of the exception being handled, without LibTorch's C++
// backtrace, which says nothing to a reader of the error.
std::string currentExceptionMessage() {
    // Rethrowing lets one function sort exceptions for every handler. It may only be called from
    // inside a catch block: with no exception in flight, a bare throw ends the process. c10::Error
    // derives from std::exception, so its clause must come first or the backtrace would be
    // included.
    try {
        throw;
    } catch (const c10::Error& error) {
        return error.what_without_backtrace();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

// Built on the first call and kept, so the returned reference stays valid. Callers compare the
// types themselves, through *, and not the pointers, because equal types may be separate objects.
const c10::TypePtr& tensorDictionaryType() {
    static const c10::TypePtr type =
        c10::DictType::create(c10::StringType::get(), c10::TensorType::get());
    return type;
}

// A TorchScript schema lists self as argument 0, so inputs and state are arguments 1 and 2 and the
// count is 3.
bool takesTwoDictionaries(const torch::jit::Method& method) {
    const c10::FunctionSchema& schema = method.function().getSchema();
    const auto& arguments = schema.arguments();
    const auto& returns = schema.returns();
    return arguments.size() == 3 && *arguments[1].type() == *tensorDictionaryType() &&
           *arguments[2].type() == *tensorDictionaryType() && returns.size() == 1 &&
           *returns[0].type() == *tensorDictionaryType();
}

// Why the module's forward is not `forward(Dict[str, Tensor]) -> Dict[str,
// Tensor]`, or nothing. A multifunction model may have no forward at all as
// long as one of its methods takes inputs and a state.
std::optional<std::string> forwardSignatureProblem(const torch::jit::Module& module) {
    const auto forward = module.find_method("forward");
    if (!forward) {
        // One suitable method is enough to accept the module. Calling forward on such a model
        // still fails, when doForward runs, and comes back as a failed outcome.
        for (const torch::jit::Method& method : module.get_methods()) {
            if (takesTwoDictionaries(method)) {
                return std::nullopt;
            }
        }
        return "it has no forward method";
    }
    const c10::FunctionSchema& schema = forward->function().getSchema();
    const auto& arguments = schema.arguments();
    const auto& returns = schema.returns();
    // Two arguments, because self is counted: the dictionary is argument 1.
    const bool takesDictionary =
        arguments.size() == 2 && *arguments[1].type() == *tensorDictionaryType();
    const bool returnsDictionary =
        returns.size() == 1 && *returns[0].type() == *tensorDictionaryType();
    if (!takesDictionary || !returnsDictionary) {
        std::ostringstream description;
        description << schema;
        return "its forward is " + description.str() +
               " instead of forward(Dict[str, Tensor]) -> Dict[str, Tensor]";
    }
    return std::nullopt;
}

// Checks the value a method actually returned before unpacking it. The exceptions thrown here are
// caught in doForward and doCallWithState, which call it inside their try blocks.
TensorBufferMap outputsFrom(const c10::IValue& result) {
    if (!result.isGenericDict()) {
        throw std::runtime_error("forward returned " + result.tagKind() +
                                 " instead of Dict[str, Tensor].");
    }
    TensorBufferMap outputs;
    for (const auto& entry : result.toGenericDict()) {
        if (!entry.key().isString() || !entry.value().isTensor()) {
            throw std::runtime_error(
                "forward returned a dictionary that is not Dict[str, Tensor].");
        }
        const std::string name = entry.key().toStringRef();
        // bufferFromTensor copies, so the outputs stay valid even when the module returns one of
        // its inputs or state tensors, which lie over the caller's memory.
        outputs.emplace(name, bufferFromTensor(name, entry.value().toTensor()));
    }
    return outputs;
}

// Runs a loaded module on the caller's arrays: both overrides wrap the arrays as tensors, call a
// method with them and copy the results out. The overrides are noexcept, so an exception that
// escaped would end the process; hence the try blocks around their work.
class LibTorchModel final : public TorchModel {
public:
    explicit LibTorchModel(torch::jit::Module module) : module_(std::move(module)) {}

protected:
    TorchOutcome<TensorBufferMap> doForward(const TensorViewMap& inputs) const noexcept override {
        try {
            // The guard holds for the current thread and this scope, so each call sets its own
            // instead of relying on the thread that loaded the model. It must outlive the run and
            // the copying of the outputs.
            const c10::InferenceMode inferenceOnly;
            c10::Dict<std::string, at::Tensor> tensors;
            for (const auto& [name, view] : inputs) {
                tensors.insert(name, tensorFromView(view));
            }
            // The outputs are converted inside the try block as well, so a result of an
            // unsupported type becomes a failed outcome like an error in the model.
            return TorchOutcome<TensorBufferMap>::success(outputsFrom(module_.forward({tensors})));
        } catch (...) {
            return TorchOutcome<TensorBufferMap>::failure("The model could not be run: " +
                                                          currentExceptionMessage());
        }
    }

    TorchOutcome<TensorBufferMap>
    doCallWithState(std::string_view name, const TensorViewMap& inputs,
                    const TensorTargetMap& state) const noexcept override {
        using Outcome = TorchOutcome<TensorBufferMap>;
        try {
            // The method is looked up and its signature checked before any tensor is made, so an
            // unknown name or a method with other arguments leaves the state arrays untouched.
            auto method = module_.find_method(std::string(name));
            if (!method || !takesTwoDictionaries(*method)) {
                return Outcome::failure(
                    "The model has no method \"" + std::string(name) +
                    "\"(Dict[str, Tensor], Dict[str, Tensor]) -> Dict[str, Tensor].");
            }
            const c10::InferenceMode inferenceOnly;
            c10::Dict<std::string, at::Tensor> tensors;
            for (const auto& [key, view] : inputs) {
                tensors.insert(key, tensorFromView(view));
            }
            // The state tensors lie over the caller's arrays, so the
            // method's in-place updates land there.
            c10::Dict<std::string, at::Tensor> stateTensors;
            // Only writes into these tensors reach the caller. A method that puts a new tensor
            // under a key changes this local dictionary and not the caller's array.
            for (const auto& [key, target] : state) {
                stateTensors.insert(key, tensorFromTarget(target));
            }
            // Nothing restores the state on failure: if the method throws halfway, the updates it
            // has already made remain in the caller's arrays.
            return Outcome::success(outputsFrom((*method)({tensors, stateTensors})));
        } catch (...) {
            return Outcome::failure("The model could not be run: " + currentExceptionMessage());
        }
    }

private:
    // A handle onto the loaded module; running it leaves it unchanged, but
    // LibTorch's forward is not declared const.
    mutable torch::jit::Module module_;
};

// Loads and converts through LibTorch. The object has no fields of its own, so every loaded model
// is independent of it.
class LibTorchBackend final : public TorchBackend {
protected:
    TorchOutcome<std::unique_ptr<TorchModel>>
    doLoad(const std::filesystem::path& file) const noexcept override {
        using Outcome = TorchOutcome<std::unique_ptr<TorchModel>>;
        try {
            // With an error code, status() reports problems without throwing. A path that cannot
            // be examined yields a status for which exists() is false, so it gets the first
            // message. Symbolic links are followed, so a link to a regular file is accepted.
            std::error_code error;
            const std::filesystem::file_status status = std::filesystem::status(file, error);
            if (!std::filesystem::exists(status)) {
                return Outcome::failure("The model file " + quoted(file) + " does not exist.");
            }
            if (!std::filesystem::is_regular_file(status)) {
                return Outcome::failure("The model file " + quoted(file) + " is not a file.");
            }
            // Mapping to the CPU also moves weights saved from another device, which matches the
            // inputs, since those are wrapped as CPU memory.
            torch::jit::Module module = torch::jit::load(file.string(), c10::Device(c10::kCPU));
            // Evaluation mode turns off training behaviour such as dropout, which would make
            // results vary between runs.
            module.eval();
            // Checking the signature now lets the message name the file, instead of leaving the
            // mismatch to surface at the first run.
            if (const std::optional<std::string> problem = forwardSignatureProblem(module)) {
                return Outcome::failure("The model file " + quoted(file) +
                                        " cannot be used: " + *problem + ".");
            }
            return Outcome::success(std::make_unique<LibTorchModel>(std::move(module)));
        } catch (...) {
            return Outcome::failure("The model file " + quoted(file) +
                                    " could not be read: " + currentExceptionMessage());
        }
    }

    TorchOutcome<bool>
    doConvertCheckpoint(CheckpointFamily family, const std::filesystem::path& checkpointFolder,
                        const std::filesystem::path& modelsFolder) const noexcept override {
        try {
            // The conversion returns nothing and reports trouble by throwing, so reaching the next
            // line is what success means. The value true carries no further information.
            convertParakeetCheckpoint(family, checkpointFolder, modelsFolder);
            return TorchOutcome<bool>::success(true);
        } catch (...) {
            return TorchOutcome<bool>::failure(currentExceptionMessage());
        }
    }
};

} // namespace
} // namespace kestrune::ml::torch_module

// The back end is created on the first call and belongs to the module, so the caller must not
// delete it. Versions must be equal: with version 4 built in, a request for 3 or 5 gets null.
extern "C" kestrune::ml::TorchBackend* kestrune_torch_backend(std::uint32_t interfaceVersion) {
    static kestrune::ml::torch_module::LibTorchBackend backend;
    return interfaceVersion == kestrune::ml::torchBackendInterfaceVersion ? &backend : nullptr;
}
