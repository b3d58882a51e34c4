#pragma once

#include "MLDictionaryFeatureProvider.h"
#include "MLFeatureProvider.h"
#include "MLModel.h"
#include "MLMultiArray.h"
#include "MLPredictionOptions.h"
#include "MLState.h"
#include "TorchBackend.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::ml {

// One model's prediction, set up once for a fixed set of input arrays and
// output backings and then run as often as the caller likes: the caller
// refills the input arrays in place between runs and reads the outputs
// after each. The inputs and backings are checked, and described to the
// module, once, when the prediction is made, so a run builds nothing. A
// model that writes straight into caller arrays then runs without a single
// heap allocation; any other returns buffers of its own, which a run copies
// into the backings. One thread at a time may use a prepared prediction.
class MLPreparedPrediction {
public:
    // Binds the model's described inputs to the provider's arrays, which
    // are held until the prediction ends, and its described outputs to the
    // backings in `options` (others are ignored). Throws MLModelError
    // (featureType), naming the folder and the feature, for an input that is
    // missing, not a multi-array, of another element type or another shape,
    // and for a backing of another shape or element type.
    MLPreparedPrediction(const MLModel& model, const MLFeatureProvider& input,
                         const MLPredictionOptions& options = {});
    // The same for a stateful model, whose runs read and update `state`.
    // Throws MLModelError (featureType), naming the tensor, when the state
    // lacks a described tensor or holds one of another element type or
    // shape.
    MLPreparedPrediction(const MLModel& model, const MLFeatureProvider& input, const MLState& state,
                         const MLPredictionOptions& options = {});

    // Runs the model once on the arrays' current contents, writing each
    // backed output into its backing through the backing's strides. Throws
    // MLModelError: generic when the module fails or leaves out an output,
    // featureType when it returns an output of another shape or element
    // type than its backing.
    void run();

    // The array the last run left the named output in: its backing when it
    // has one. A model that writes into caller arrays uses the same array
    // for an output on every run; any other hands back a new one each time.
    // Null for a name the model does not describe, and before the first run
    // for an output without a backing of a model of the second kind.
    const MLMultiArray* output(std::string_view name) const;

    // The last run's described outputs by name.
    MLDictionaryFeatureProvider outputFeatures() const;

private:
    struct Output {
        std::string name;
        std::optional<MLMultiArray> backing;
        // What output() returns.
        std::optional<MLMultiArray> array;
        // Where a model writing into caller arrays puts an output whose
        // backing shares memory with an input, so the module never
        // overwrites an input it may still read; copied into the backing
        // after the run.
        std::optional<MLMultiArray> staging;
    };

    void bindInputs(const MLFeatureProvider& input);
    void bindOutputs(const MLPredictionOptions& options);
    void bindState(const MLState& state);
    bool sharesMemoryWithAnInput(const MLMultiArray& array) const;
    void runWritingIntoTargets();
    void runCopyingBuffers();

    MLModelError featureError(const std::string& name, const std::string& message) const;
    std::string inputText(const MLFeatureDescription& feature) const;
    std::string backingText(const std::string& name) const;
    template <typename Subject>
    void checkArray(const std::string& name, MLMultiArrayDataType dataType,
                    const std::vector<std::int64_t>& shape, const MLMultiArray& array,
                    const Subject& subject, const char* source = "") const;

    MLModel model_;
    bool writesIntoTargets_;
    // The method a multifunction or stateful model runs instead of
    // forward, with the state's tensors (empty for a stateless function).
    std::optional<std::string> method_;
    std::optional<MLState> state_;
    TensorTargetMap stateTargets_;
    std::vector<MLMultiArray> heldInputs_;
    TensorViewMap inputViews_;
    TensorTargetMap targets_;
    std::vector<Output> outputs_;
};

} // namespace kestrune::ml
