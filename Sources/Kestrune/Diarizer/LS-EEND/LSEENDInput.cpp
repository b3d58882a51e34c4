/*
 * Owns the arrays of one reusable model step and answers the model's lookups by name from them.
 * Loading copies values into arrays that stay in place, while replacing or modifying the state may
 * swap its arrays, so both of those end in pointBackings. Without that, a prediction would write
 * its new state where the next step no longer reads it.
 */
#include "LSEENDInput.h"

#include "Kestrune/ML/Memory/ANEMemoryUtils.h"
#include "Kestrune/ML/Memory/MultiArrayCopy.h"
#include "LSEENDError.h"

#include <algorithm>

namespace kestrune {

namespace {

void loadChecked(ml::MLMultiArray& array, std::span<const float> values) {
    // Checked before copying, so a refused buffer leaves the array as it was.
    if (static_cast<std::int64_t>(values.size()) != array.count()) {
        throw LSEENDError::inputSizeMismatch(static_cast<long long>(values.size()),
                                             static_cast<long long>(array.count()));
    }
    ml::copyContiguousInto(array, 0, values.data(), array.count());
}

// Takes the optional by reference so the caller's state can be moved out instead of copied.
LSEENDState stateOrFresh(const LSEENDMetadata& metadata, std::optional<LSEENDState>& state) {
    if (state) {
        return std::move(*state);
    }
    return LSEENDState(metadata);
}

} // namespace

LSEENDInput::LSEENDInput(const LSEENDMetadata& metadata, std::optional<LSEENDState> state,
                         std::optional<ml::MLMultiArray> outputProbs)
    : state_(stateOrFresh(metadata, state))
    , melFeatures_({1, metadata.melFrames(), metadata.nMels}, ml::MLMultiArrayDataType::float32)
    , decoderMask_({metadata.chunkSize}, ml::MLMultiArrayDataType::float32)
    , outputProbs_(outputProbs ? std::move(*outputProbs)
                               : ml::ANEMemoryUtils::createAlignedArray(
                                     {1, metadata.chunkSize, metadata.maxSpeakers},
                                     ml::MLMultiArrayDataType::float32, false)) {
    pointBackings();
}

void LSEENDInput::pointBackings() {
    // Starts from nothing so that no entry for an earlier state array survives.
    predictionOptions_.outputBackings.clear();
    predictionOptions_.outputBackings.emplace(probsName, outputProbs_);
    for (std::size_t i = 0; i < LSEENDState::tensors.size(); ++i) {
        predictionOptions_.outputBackings.emplace(std::string(LSEENDState::tensors[i].output),
                                                  state_.array(i));
    }
}

void LSEENDInput::setState(LSEENDState state) {
    state_ = std::move(state);
    pointBackings();
}

void LSEENDInput::modifyState(const std::function<void(LSEENDState&)>& change) {
    change(state_);
    pointBackings();
}

void LSEENDInput::resetState() {
    // Zeroes the arrays in place, so the output backings still point at them and need no refresh.
    state_.reset();
}

void LSEENDInput::loadDecoderMask(std::span<const float> decoderMask) {
    loadChecked(decoderMask_, decoderMask);
}

void LSEENDInput::loadMelFeatures(std::span<const float> melFeatures) {
    loadChecked(melFeatures_, melFeatures);
}

void LSEENDInput::loadInputs(std::span<const float> melFeatures, std::span<const float> decoderMask,
                             std::optional<std::int64_t> warmupFrames) {
    loadDecoderMask(decoderMask);
    loadMelFeatures(melFeatures);
    // The fallback matches the count emitNextChunk works out from positions: a mask of 0, 0, 1, 1
    // means 2 warm-up frames.
    warmupFrames_ = warmupFrames.value_or(
        std::count_if(decoderMask.begin(), decoderMask.end(), [](float v) { return v == 0.0f; }));
}

std::set<std::string> LSEENDInput::featureNames() const {
    std::set<std::string> names{featuresName, validMaskName};
    for (const LSEENDState::Tensor& tensor : LSEENDState::tensors) {
        names.emplace(tensor.input);
    }
    return names;
}

std::optional<ml::MLFeatureValue> LSEENDInput::featureValue(std::string_view name) const {
    if (name == featuresName) {
        return ml::MLFeatureValue(melFeatures_);
    }
    if (name == validMaskName) {
        return ml::MLFeatureValue(decoderMask_);
    }
    // Matches the tensor's input name; its output name is used only for the backings. The names
    // answered here must stay the same set that featureNames reports.
    for (std::size_t i = 0; i < LSEENDState::tensors.size(); ++i) {
        if (name == LSEENDState::tensors[i].input) {
            return ml::MLFeatureValue(state_.array(i));
        }
    }
    return std::nullopt;
}

} // namespace kestrune
