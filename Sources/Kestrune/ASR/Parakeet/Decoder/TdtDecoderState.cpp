/*
 * Allocates, clears and replaces the recurrent state carried between prediction-network runs. Both
 * arrays are zeroed at construction and on reset, while update swaps in whichever output arrays
 * are present.
 */
#include "TdtDecoderState.h"

#include "Kestrune/ML/Memory/ANEMemoryUtils.h"
#include "Kestrune/Shared/ASRConstants.h"

namespace kestrune {
namespace {

ml::MLMultiArray zeroedStateArray(std::int64_t decoderLayers) {
    return ml::ANEMemoryUtils::createAlignedArray(
        {decoderLayers, 1, ASRConstants::decoderHiddenSize}, ml::MLMultiArrayDataType::float32,
        true);
}

void replaceIfArray(const ml::MLFeatureProvider& output, std::string_view name,
                    ml::MLMultiArray& field) {
    const std::optional<ml::MLFeatureValue> value = output.featureValue(name);
    // An absent name or a value that is not an array keeps the current state.
    if (value && value->multiArrayValue() != nullptr) {
        field = *value->multiArrayValue();
    }
}

} // namespace

TdtDecoderState::TdtDecoderState(std::int64_t decoderLayers)
    : hiddenState(zeroedStateArray(decoderLayers)), cellState(zeroedStateArray(decoderLayers)) {
    hiddenState.reset(0);
    cellState.reset(0);
}

TdtDecoderState TdtDecoderState::make(std::int64_t decoderLayers) {
    return TdtDecoderState(decoderLayers);
}

void TdtDecoderState::reset() {
    hiddenState.reset(0);
    cellState.reset(0);
    // These describe the stream so far: a cached output kept without its token would let the next
    // call start from old context.
    lastToken.reset();
    predictorOutput.reset();
    timeJump.reset();
}

void TdtDecoderState::update(const ml::MLFeatureProvider& output) {
    replaceIfArray(output, "h_out", hiddenState);
    replaceIfArray(output, "c_out", cellState);
}

} // namespace kestrune
