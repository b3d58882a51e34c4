/*
 * Allocates, clears and copies the six arrays that carry an LS-EEND stream from one step to the
 * next. The shapes come from the model's metadata, and a new state starts as zeros. Copies go
 * through a stride-aware routine, so they do not depend on source and target sharing a memory
 * layout.
 */
#include "LSEENDState.h"

#include "Kestrune/ML/Memory/ANEMemoryUtils.h"

namespace kestrune {

namespace {

ml::MLMultiArray zeroedArray(const std::vector<std::int64_t>& shape) {
    ml::MLMultiArray array =
        ml::ANEMemoryUtils::createAlignedArray(shape, ml::MLMultiArrayDataType::float32, true);
    array.reset(0.0);
    return array;
}

ml::MLMultiArray alignedCopy(const ml::MLMultiArray& source) {
    ml::MLMultiArray array =
        ml::ANEMemoryUtils::createAlignedArray(source.shape(), source.dataType(), false);
    ml::ANEMemoryUtils::strideAwareCopy(source, array);
    return array;
}

} // namespace

// Validation comes first so that a bad configuration throws before any memory is taken. The
// initialisers are positional and must follow the member order of Arrays. For example, nUnits 256
// with nHeads 4 gives headDim 64, so each encoder layer holds 4 blocks of 64 by 64.
LSEENDState::Arrays LSEENDState::allocate(const LSEENDMetadata& metadata) {
    metadata.validate();
    const std::int64_t headDim = metadata.headDim();
    return Arrays{
        zeroedArray({metadata.encNLayers, 1, metadata.nHeads, headDim, headDim}),
        zeroedArray({metadata.encNLayers, 1}),
        zeroedArray({metadata.encNLayers, 1, metadata.convKernelSize, metadata.nUnits}),
        zeroedArray({1, metadata.nUnits, 2 * metadata.convDelay}),
        zeroedArray({metadata.decNLayers, metadata.maxNspks, metadata.nHeads, headDim, headDim}),
        zeroedArray({metadata.decNLayers, 1}),
    };
}

LSEENDState::LSEENDState(Arrays arrays)
    : encRetKv(std::move(arrays.encRetKv))
    , encRetScale(std::move(arrays.encRetScale))
    , encConvCache(std::move(arrays.encConvCache))
    , cnnWindow(std::move(arrays.cnnWindow))
    , decRetKv(std::move(arrays.decRetKv))
    , decRetScale(std::move(arrays.decRetScale)) {}

LSEENDState::LSEENDState(const LSEENDMetadata& metadata) : LSEENDState(allocate(metadata)) {}

// The order must match the tensors table, which pairs each index with its model names. An index
// above 5 makes at() throw std::out_of_range.
const ml::MLMultiArray& LSEENDState::array(std::size_t index) const {
    const std::array<const ml::MLMultiArray*, 6> arrays{&encRetKv,  &encRetScale, &encConvCache,
                                                        &cnnWindow, &decRetKv,    &decRetScale};
    return *arrays.at(index);
}

// Clears the existing arrays in place, so nothing is reallocated and references to them stay
// valid.
void LSEENDState::reset() {
    for (ml::MLMultiArray* array :
         {&encRetKv, &encRetScale, &encConvCache, &cnnWindow, &decRetKv, &decRetScale}) {
        array->reset(0.0);
    }
}

// Later steps on either state leave the other untouched, because the copy gets arrays of its own.
LSEENDState LSEENDState::copy() const {
    return LSEENDState(Arrays{alignedCopy(encRetKv), alignedCopy(encRetScale),
                              alignedCopy(encConvCache), alignedCopy(cnnWindow),
                              alignedCopy(decRetKv), alignedCopy(decRetScale)});
}

// Writes into the arrays `other` already owns instead of creating new ones, so both states should
// come from the same metadata shapes.
void LSEENDState::copy(LSEENDState& other) const {
    ml::ANEMemoryUtils::strideAwareCopy(encRetKv, other.encRetKv);
    ml::ANEMemoryUtils::strideAwareCopy(encRetScale, other.encRetScale);
    ml::ANEMemoryUtils::strideAwareCopy(encConvCache, other.encConvCache);
    ml::ANEMemoryUtils::strideAwareCopy(cnnWindow, other.cnnWindow);
    ml::ANEMemoryUtils::strideAwareCopy(decRetKv, other.decRetKv);
    ml::ANEMemoryUtils::strideAwareCopy(decRetScale, other.decRetScale);
}

} // namespace kestrune
