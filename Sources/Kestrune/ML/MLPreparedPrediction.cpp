/*
 * Checks a prediction's inputs, state and output backings against the model's description, runs
 * the model and gathers its outputs. The constructors do the binding, so a mismatch with the
 * description is reported before the model runs. run() then takes one of two paths: the module
 * writes straight into prepared targets, or it returns buffers that are wrapped or copied. Views
 * and targets carry bare pointers, so the object also holds the arrays behind them until it is
 * destroyed.
 */
#include "MLPreparedPrediction.h"

#include "Kestrune/ML/Memory/MultiArrayCopy.h"
#include "Kestrune/ML/ShapeText.h"

#include <algorithm>
#include <utility>

namespace kestrune::ml {
namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

std::string typeText(MLMultiArrayDataType dataType) {
    return std::string(toRawValue(dataType));
}

// The module's own buffer as an array, without copying it.
MLMultiArray wrap(TensorBuffer&& buffer) {
    // The buffer moves to the heap so that shared ownership can keep it alive. From here on its
    // properties are read from owner, since the argument has been moved from.
    auto owner = std::make_shared<TensorBuffer>(std::move(buffer));
    const std::size_t byteCount = owner->byteCount();
    std::vector<std::int64_t> shape = owner->shape();
    std::vector<std::int64_t> strides = contiguousStrides(shape);
    const MLMultiArrayDataType dataType = multiArrayDataType(owner->elementType());
    // This aliasing pointer points at the elements but shares ownership of the whole buffer, which
    // therefore lives until the last array using it is gone.
    std::shared_ptr<std::byte> memory(owner, owner->data());
    return MLMultiArray(std::move(memory), byteCount, std::move(shape), dataType,
                        std::move(strides));
}

// Whether the bytes the two arrays' memories span overlap.
bool overlap(const MLMultiArray& first, const MLMultiArray& second) {
    const std::byte* firstBegin = first.dataPointer();
    const std::byte* secondBegin = second.dataPointer();
    // Each span excludes its end, so memories that merely touch, such as bytes 0 to 64 and 64 to
    // 128, do not overlap. A span without bytes overlaps nothing.
    return first.byteCount() > 0 && second.byteCount() > 0 &&
           firstBegin < secondBegin + second.byteCount() &&
           secondBegin < firstBegin + first.byteCount();
}

} // namespace

// Refuses an array whose element type or shape is not the expected one;
// `subject` names the array in the message, `source` where the expectation
// comes from.
template <typename Subject>
void MLPreparedPrediction::checkArray(const std::string& name, MLMultiArrayDataType dataType,
                                      const std::vector<std::int64_t>& shape,
                                      const MLMultiArray& array, const Subject& subject,
                                      const char* source) const {
    // `subject` is a callable so that its text is put together only when a check fails.
    if (array.dataType() != dataType) {
        throw featureError(name, subject() + " holds " + typeText(array.dataType()) +
                                     " elements, not the " + typeText(dataType) + " ones" + source +
                                     ".");
    }
    if (array.shape() != shape) {
        throw featureError(name, subject() + " has the shape " +
                                     ShapeText::bracketed(array.shape()) + ", not the shape " +
                                     ShapeText::bracketed(shape) + source + ".");
    }
}

// Direct writing needs an implementation that offers it and a model without a selected function.
// method_ stays empty for a plain forward call, and runCopyingBuffers chooses its call by that.
MLPreparedPrediction::MLPreparedPrediction(const MLModel& model, const MLFeatureProvider& input,
                                           const MLPredictionOptions& options)
    : model_(model)
    , writesIntoTargets_(model.state_->implementation->writesIntoTargets() &&
                         !model.configuration().functionName)
    , method_(model.configuration().functionName) {
    if (!model_.modelDescription().states.empty()) {
        throw MLModelError(MLModelError::Code::generic, model_.folder(), {},
                           "The model " + quoted(model_.folder()) +
                               " keeps a state, which the prediction was not given.");
    }
    // Inputs are bound first because bindOutputs compares the backings with heldInputs_.
    bindInputs(input);
    bindOutputs(options);
}

// With a state the model is always called by method name, "forward" unless a function is selected,
// and its outputs always come back as buffers.
MLPreparedPrediction::MLPreparedPrediction(const MLModel& model, const MLFeatureProvider& input,
                                           const MLState& state, const MLPredictionOptions& options)
    : model_(model)
    , writesIntoTargets_(false)
    , method_(model.configuration().functionName.value_or("forward")) {
    bindState(state);
    bindInputs(input);
    bindOutputs(options);
}

void MLPreparedPrediction::bindState(const MLState& state) {
    // The loop follows the model's states, so further arrays in the given state are ignored.
    for (const MLFeatureDescription& feature : model_.modelDescription().states) {
        const auto found = state.arrays().find(feature.name);
        if (found == state.arrays().end()) {
            throw featureError(feature.name, "The state given to the model " +
                                                 quoted(model_.folder()) + " has no tensor \"" +
                                                 feature.name + "\".");
        }
        const MLMultiArray& array = found->second;
        checkArray(feature.name, feature.dataType, feature.shape, array, [&] {
            return "The state tensor \"" + feature.name + "\" of the model " +
                   quoted(model_.folder());
        });
        // The target takes the array's own pointer, not a copy of its elements, so what the module
        // writes there lands in the caller's state.
        stateTargets_.emplace(feature.name,
                              TensorTarget{*tensorElementType(array.dataType()), array.shape(),
                                           array.strides(), array.dataPointer()});
    }
    // Holding the state keeps the memory behind the pointers in stateTargets_ alive.
    state_ = state;
}

void MLPreparedPrediction::bindInputs(const MLFeatureProvider& input) {
    const MLModelDescription& description = model_.modelDescription();
    heldInputs_.reserve(description.inputs.size());
    for (const MLFeatureDescription& feature : description.inputs) {
        const std::optional<MLFeatureValue> value = input.featureValue(feature.name);
        if (!value) {
            throw featureError(feature.name, "The model " + quoted(model_.folder()) +
                                                 " needs the input \"" + feature.name +
                                                 "\", which was not given.");
        }
        // This pointer leads into the local value, which ends with the iteration; the array is
        // therefore copied into heldInputs_ below.
        const MLMultiArray* array = value->multiArrayValue();
        if (array == nullptr) {
            throw featureError(
                feature.name, inputText(feature) + " is " + std::string(toRawValue(value->type())) +
                                  ", not a multi-array of " + typeText(feature.dataType) + ".");
        }
        // A flexible input takes any shape within its range.
        const std::vector<std::int64_t>& shape =
            feature.accepts(array->shape()) ? array->shape() : feature.shape;
        // An accepted shape is compared with itself, so only the element type can still fail.
        // Otherwise the described shape is the expectation: if [1, 4] is described and [1, 9] is
        // not accepted, the message names both.
        checkArray(feature.name, feature.dataType, shape, *array,
                   [&] { return inputText(feature); });
        inputViews_.emplace(feature.name,
                            TensorView{*tensorElementType(array->dataType()), array->shape(),
                                       array->strides(), array->dataPointer()});
        // The copy is a handle onto the same memory. It keeps the view's pointer valid and lets
        // sharesMemoryWithAnInput look for overlaps.
        heldInputs_.push_back(*array);
    }
}

void MLPreparedPrediction::bindOutputs(const MLPredictionOptions& options) {
    const MLModelDescription& description = model_.modelDescription();
    // Backings are checked before any output is prepared. A name the model does not describe is
    // passed over without an error.
    for (const auto& [name, backing] : options.outputBackings) {
        if (const MLFeatureDescription* feature = description.output(name)) {
            checkArray(name, feature->dataType, feature->shape, backing,
                       [&] { return backingText(name); });
        }
    }
    outputs_.reserve(description.outputs.size());
    for (const MLFeatureDescription& feature : description.outputs) {
        Output output{feature.name, std::nullopt, std::nullopt, std::nullopt};
        if (const auto backing = options.outputBackings.find(feature.name);
            backing != options.outputBackings.end()) {
            output.backing = backing->second;
        }
        // On the other path `array` stays empty until runCopyingBuffers fills it.
        if (writesIntoTargets_) {
            // The module writes into the backing itself unless that could
            // clobber an input, and into an array of this prediction's own
            // when there is no backing.
            if (output.backing && !sharesMemoryWithAnInput(*output.backing)) {
                output.array = output.backing;
            } else {
                output.array = MLMultiArray(feature.shape, feature.dataType);
                if (output.backing) {
                    // The fresh array becomes the staging area before `array` is pointed at the
                    // backing. Whichever case applies, `array` is what the caller receives in the
                    // end.
                    output.staging = output.array;
                    output.array = output.backing;
                }
            }
            const MLMultiArray& target = output.staging ? *output.staging : *output.array;
            targets_.emplace(feature.name,
                             TensorTarget{*tensorElementType(target.dataType()), target.shape(),
                                          target.strides(), target.dataPointer()});
        }
        // Moving the record leaves the pointers in targets_ valid, because arrays are handles and
        // their memory stays in place.
        outputs_.push_back(std::move(output));
    }
}

// Whole memory spans are compared, padding included, so two views of one block count as sharing
// even if no element is common to both. The cost is then one extra copy through staging.
bool MLPreparedPrediction::sharesMemoryWithAnInput(const MLMultiArray& array) const {
    return std::ranges::any_of(heldInputs_,
                               [&](const MLMultiArray& input) { return overlap(array, input); });
}

void MLPreparedPrediction::run() {
    try {
        if (writesIntoTargets_) {
            runWritingIntoTargets();
        } else {
            runCopyingBuffers();
        }
    } catch (const TorchBackendError& error) {
        throw MLModelError(MLModelError::Code::generic, model_.folder(), {},
                           "The model " + quoted(model_.folder()) + " failed: " + error.what());
    }
}

void MLPreparedPrediction::runWritingIntoTargets() {
    model_.state_->implementation->forwardInto(inputViews_, targets_);
    for (Output& output : outputs_) {
        // The copy waits until the module has finished, since writing to the backing earlier could
        // change an input still being read.
        if (output.staging) {
            copyElements(*output.staging, *output.backing);
        }
    }
}

void MLPreparedPrediction::runCopyingBuffers() {
    const TorchModel& implementation = *model_.state_->implementation;
    // stateTargets_ is empty when a function was selected but no state was given.
    TensorBufferMap buffers =
        method_ ? implementation.callWithState(*method_, inputViews_, stateTargets_)
                : implementation.forward(inputViews_);
    for (Output& output : outputs_) {
        // Extracting the node gives this loop ownership of the buffer, so it can be moved out
        // below. Buffers under names the description lacks are dropped with the map.
        auto node = buffers.extract(output.name);
        if (node.empty()) {
            throw MLModelError(MLModelError::Code::generic, model_.folder(), output.name,
                               "The model " + quoted(model_.folder()) +
                                   " did not return its output \"" + output.name + "\".");
        }
        TensorBuffer& buffer = node.mapped();
        if (!output.backing) {
            output.array = wrap(std::move(buffer));
            continue;
        }
        MLMultiArray& target = *output.backing;
        // The backing matched the description earlier, but the copy length comes from the returned
        // buffer, so the backing has to match that as well or the copy could run past its end.
        checkArray(
            output.name, multiArrayDataType(buffer.elementType()), buffer.shape(), target,
            [&] { return backingText(output.name); }, " the model returned");
        copyContiguousInto(target, 0, buffer.data(), buffer.elementCount());
        output.array = target;
    }
}

const MLMultiArray* MLPreparedPrediction::output(std::string_view name) const {
    // Null means an unknown name or, on the copying path, an output not yet produced. When writing
    // into targets the array exists from construction on, but holds no results until run() has
    // finished. The pointer is valid while this object lives.
    const auto found = std::ranges::find(outputs_, name, &Output::name);
    return found == outputs_.end() || !found->array ? nullptr : &*found->array;
}

MLDictionaryFeatureProvider MLPreparedPrediction::outputFeatures() const {
    MLFeatureDictionary features;
    for (const Output& output : outputs_) {
        // Outputs without an array are left out, so before run() the copying path yields an empty
        // set.
        if (output.array) {
            features.emplace(output.name, MLFeatureValue(*output.array));
        }
    }
    return MLDictionaryFeatureProvider(std::move(features));
}

// Returns the error instead of throwing it, so that the throw stays visible at each call.
MLModelError MLPreparedPrediction::featureError(const std::string& name,
                                                const std::string& message) const {
    return MLModelError(MLModelError::Code::featureType, model_.folder(), name, message);
}

std::string MLPreparedPrediction::inputText(const MLFeatureDescription& feature) const {
    return "The input \"" + feature.name + "\" of the model " + quoted(model_.folder());
}

std::string MLPreparedPrediction::backingText(const std::string& name) const {
    return "The backing of the output \"" + name + "\" of the model " + quoted(model_.folder());
}

} // namespace kestrune::ml
