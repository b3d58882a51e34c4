/*
 * Loads model folders, compiles packages into bundles and runs predictions. Loading reads the
 * description first, narrows it to one function if the configuration names one, and only then asks
 * the back end for the module. Errors caught on the way are rethrown as MLModelError carrying the
 * folder. The loaded parts sit in one immutable State that copies of the model share, and each
 * prediction goes through an MLPreparedPrediction made for that call.
 */
#include "MLModel.h"

#include "MLPreparedPrediction.h"
#include "TorchBackendLoader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace kestrune::ml {
namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

MLModelDescription readDescription(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / MLModel::descriptionFileName;
    std::error_code error;
    // The error_code overload returns false instead of throwing, so a path that cannot be examined
    // is reported like a missing folder. Testing the folder before the file lets the two messages
    // tell a wrong path from an incomplete folder.
    if (!std::filesystem::is_directory(folder, error)) {
        throw MLModelError(MLModelError::Code::io, folder, {},
                           "The model folder " + quoted(folder) + " does not exist.");
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw MLModelError(MLModelError::Code::io, folder, {},
                           "The model folder " + quoted(folder) + " has no " +
                               MLModel::descriptionFileName + ".");
    }
    std::stringstream text;
    text << stream.rdbuf();
    try {
        // Only std::invalid_argument is translated here; any other exception leaves unchanged.
        return MLModelDescription::fromJson(text.str());
    } catch (const std::invalid_argument& problem) {
        throw MLModelError(MLModelError::Code::io, folder, {},
                           "The " + std::string(MLModel::descriptionFileName) +
                               " of the model folder " + quoted(folder) +
                               " cannot be read: " + problem.what() + ".");
    }
}

} // namespace

MLModel MLModel::load(const std::filesystem::path& folder,
                      const MLModelConfiguration& configuration) {
    return load(folder, configuration, sharedTorchBackend);
}

MLModel MLModel::load(const std::filesystem::path& folder,
                      const MLModelConfiguration& configuration, const BackendSource& backend) {
    MLModelDescription description = readDescription(folder);
    // Selecting the function before the module is loaded makes an unknown name fail without
    // touching the back end.
    if (configuration.functionName) {
        try {
            description = description.selectingFunction(*configuration.functionName);
        } catch (const std::invalid_argument& problem) {
            throw MLModelError(MLModelError::Code::io, folder, {},
                               "The model " + quoted(folder) +
                                   " cannot be used: " + problem.what() + ".");
        }
    }
    try {
        // backend() is called inside the try block so that a TorchBackendError from obtaining the
        // back end is translated just like one from loading the module.
        std::shared_ptr<const TorchModel> module = backend().load(folder / modelFileName);
        return MLModel(folder, std::move(description), configuration, std::move(module));
    } catch (const TorchBackendError& error) {
        throw MLModelError(MLModelError::Code::io, folder, {},
                           "The model " + quoted(folder) + " could not be loaded: " + error.what());
    }
}

std::filesystem::path MLModel::compileModel(const std::filesystem::path& package) {
    return compileModel(package, sharedTorchBackend);
}

std::filesystem::path MLModel::compileModel(const std::filesystem::path& package,
                                            const BackendSource& backend) {
    // Loading checks both the description and the module.
    load(package, {}, backend);

    // mkdtemp() overwrites the six X characters in place, so the pattern must be a writable
    // string; afterwards it holds the path of the folder created.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kestrune-compile-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw MLModelError(MLModelError::Code::io, package, {},
                           "The model " + quoted(package) +
                               " could not be compiled: no temporary folder (" +
                               std::strerror(errno) + ").");
    }
    // For "models/Foo.mlpackage" the stem is "Foo", and += appends to that name where / would
    // start a subfolder, giving "Foo.mlmodelc" inside the temporary folder.
    std::filesystem::path bundle = std::filesystem::path(pattern) / package.stem();
    bundle += ".mlmodelc";
    std::error_code error;
    std::filesystem::copy(package, bundle, std::filesystem::copy_options::recursive, error);
    if (error) {
        // A failed copy may leave some files behind, so the partial bundle goes, and the temporary
        // folder with it.
        removeCompiledModel(bundle);
        throw MLModelError(MLModelError::Code::io, package, {},
                           "The model " + quoted(package) +
                               " could not be compiled: " + error.message() + ".");
    }
    return bundle;
}

// The bundle has to go first, since its parent can only be removed once empty. The error_code
// overloads put a failure into ignored instead of throwing, which suits a noexcept function, and a
// bundle that is already gone does not count as an error.
void MLModel::removeCompiledModel(const std::filesystem::path& bundle) noexcept {
    std::error_code ignored;
    std::filesystem::remove_all(bundle, ignored);
    // Only an empty folder is removed: the temporary one compileModel() made.
    std::filesystem::remove(bundle.parent_path(), ignored);
}

// The arguments are moved into a const State behind a shared pointer, so copying the model copies
// one pointer and no copy can alter what the others see.
MLModel::MLModel(std::filesystem::path folder, MLModelDescription description,
                 MLModelConfiguration configuration,
                 std::shared_ptr<const TorchModel> implementation)
    : state_(std::make_shared<const State>(State{std::move(folder), std::move(description),
                                                 configuration, std::move(implementation)})) {}

// The three steps must stay in this order: the outputs are there to collect only after run().
MLDictionaryFeatureProvider MLModel::prediction(const MLFeatureProvider& input,
                                                const MLPredictionOptions& options) const {
    MLPreparedPrediction prediction(*this, input, options);
    prediction.run();
    return prediction.outputFeatures();
}

MLState MLModel::makeState() const {
    // Refusing here gives a caller of a stateless model a clear error instead of an MLState with
    // no tensors.
    if (state_->description.states.empty()) {
        throw MLModelError(MLModelError::Code::generic, state_->folder, {},
                           "The model " + quoted(state_->folder) + " keeps no state.");
    }
    return MLState(state_->description.states);
}

MLDictionaryFeatureProvider MLModel::prediction(const MLFeatureProvider& input,
                                                const MLState& state,
                                                const MLPredictionOptions& options) const {
    MLPreparedPrediction prediction(*this, input, state, options);
    prediction.run();
    return prediction.outputFeatures();
}

// Inputs run one after another on the calling thread. An exception from any of them discards the
// results gathered so far, and an empty span gives an empty vector.
std::vector<MLDictionaryFeatureProvider>
MLModel::predictions(std::span<const MLDictionaryFeatureProvider> inputs,
                     const MLPredictionOptions& options) const {
    std::vector<MLDictionaryFeatureProvider> results;
    results.reserve(inputs.size());
    for (const MLDictionaryFeatureProvider& input : inputs) {
        results.push_back(prediction(input, options));
    }
    return results;
}

} // namespace kestrune::ml
