#pragma once

#include "MLDictionaryFeatureProvider.h"
#include "MLModelConfiguration.h"
#include "MLModelDescription.h"
#include "MLModelError.h"
#include "MLPredictionOptions.h"
#include "MLState.h"
#include "TorchBackend.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace kestrune::ml {

class MLPreparedPrediction;

// A model loaded from a model folder: description.json says what it takes
// and returns, model.pt is the TorchScript module that computes it. A model
// never changes once loaded; copies share it, and any number of threads may
// predict with it at once.
class MLModel {
public:
    static constexpr const char* modelFileName = "model.pt";
    static constexpr const char* descriptionFileName = "description.json";

    // Where the LibTorch back end comes from.
    using BackendSource = std::function<TorchBackend&()>;

    // Loads the folder with the process's back end. With a function name in
    // the configuration the model is that function of a multifunction
    // model: its inputs and outputs are the function's, and predictions run
    // the module's method of that name. Throws MLModelError (io), naming the
    // folder, when the description is missing or garbled or has no such
    // function, the back end is not installed, or the module cannot be
    // loaded.
    static MLModel load(const std::filesystem::path& folder,
                        const MLModelConfiguration& configuration = {});
    static MLModel load(const std::filesystem::path& folder,
                        const MLModelConfiguration& configuration, const BackendSource& backend);

    // Compiles an uncompiled package folder (".mlpackage") into a compiled
    // bundle: checks that its description reads and its model.pt loads, then
    // copies the package into a bundle named after it with the extension
    // ".mlmodelc", alone in a new temporary folder. Returns the bundle's
    // path; the caller moves it into place or removes it with
    // removeCompiledModel(). Throws MLModelError (io), naming the package,
    // when the check or the copy fails; nothing is left behind then.
    static std::filesystem::path compileModel(const std::filesystem::path& package);
    static std::filesystem::path compileModel(const std::filesystem::path& package,
                                              const BackendSource& backend);
    // Removes a bundle compileModel() made and, once empty, the temporary
    // folder around it. Never fails.
    static void removeCompiledModel(const std::filesystem::path& bundle) noexcept;

    // A model computed by an in-process implementation of the module
    // interface, known by `folder` in messages.
    MLModel(std::filesystem::path folder, MLModelDescription description,
            MLModelConfiguration configuration, std::shared_ptr<const TorchModel> implementation);

    const std::filesystem::path& folder() const { return state_->folder; }
    const MLModelDescription& modelDescription() const { return state_->description; }
    const MLModelConfiguration& configuration() const { return state_->configuration; }

    // Runs the model on the described inputs, each handed over as it lies in
    // memory (its own strides, no copy). Returns the described outputs; an
    // output with a backing in `options` is written into the backing through
    // its strides and returned as that array. Throws MLModelError, naming
    // the folder and the feature: featureType for an input that is missing,
    // not a multi-array, of another element type or another shape, and for
    // a backing of another shape or element type (none of these reaches the
    // module); generic when the module fails or leaves out an output.
    MLDictionaryFeatureProvider prediction(const MLFeatureProvider& input,
                                           const MLPredictionOptions& options = {}) const;

    // A new state for a stateful model: zero-filled tensors as the
    // description's "states" lists them. Throws MLModelError (generic) for
    // a model that keeps no state.
    MLState makeState() const;

    // A prediction as above that also hands the model its state, which the
    // model updates in place. Throws MLModelError (featureType), naming the
    // state tensor, when the state lacks a described tensor or holds one of
    // another element type or shape; otherwise as above.
    MLDictionaryFeatureProvider prediction(const MLFeatureProvider& input, const MLState& state,
                                           const MLPredictionOptions& options = {}) const;

    // One prediction per input, as prediction() makes it, the results in
    // input order. The first failure ends the call with that prediction's
    // error; nothing is returned then.
    std::vector<MLDictionaryFeatureProvider>
    predictions(std::span<const MLDictionaryFeatureProvider> inputs,
                const MLPredictionOptions& options = {}) const;

    // Whether the model writes its outputs straight into the backings given
    // in the options; otherwise it returns buffers of its own, which a
    // prediction copies into the backings, so a caller that wants no copy
    // gives none.
    bool writesIntoBackings() const { return state_->implementation->writesIntoTargets(); }

    // For a caller that runs the model again and again on the same arrays,
    // MLPreparedPrediction does this call's checks once and then runs
    // without building anything per run.

    // The same call, for callers written against the asynchronous one.
    MLDictionaryFeatureProvider compatPrediction(const MLFeatureProvider& input,
                                                 const MLPredictionOptions& options) const {
        return prediction(input, options);
    }

private:
    friend class MLPreparedPrediction;

    struct State {
        std::filesystem::path folder;
        MLModelDescription description;
        MLModelConfiguration configuration;
        std::shared_ptr<const TorchModel> implementation;
    };

    std::shared_ptr<const State> state_;
};

} // namespace kestrune::ml
