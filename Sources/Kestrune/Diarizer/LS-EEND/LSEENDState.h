#pragma once

#include "Kestrune/ML/MLMultiArray.h"
#include "LSEENDMetadata.h"

#include <array>
#include <string_view>

namespace kestrune {

// Everything the LS-EEND model remembers between steps: six float32 arrays
// on aligned memory that go into each prediction and come back updated in
// place. Move-only: copying the state is explicit (copy()).
class LSEENDState {
public:
    // One state tensor: its model input and output names.
    struct Tensor {
        std::string_view input;
        std::string_view output;
    };
    static constexpr std::array<Tensor, 6> tensors{{
        {"enc_kv", "enc_kv_new"},
        {"enc_scale", "enc_scale_new"},
        {"enc_conv_cache", "enc_conv_cache_new"},
        {"cnn_window", "cnn_window_new"},
        {"dec_kv", "dec_kv_new"},
        {"dec_scale", "dec_scale_new"},
    }};

    // A zeroed state of the metadata's shapes. Throws
    // LSEENDError::initializationFailed for an invalid configuration (before
    // allocating anything) and ANEMemoryError when memory cannot be had.
    explicit LSEENDState(const LSEENDMetadata& metadata);

    LSEENDState(LSEENDState&&) noexcept = default;
    LSEENDState& operator=(LSEENDState&&) noexcept = default;
    LSEENDState(const LSEENDState&) = delete;
    LSEENDState& operator=(const LSEENDState&) = delete;

    ml::MLMultiArray encRetKv;
    ml::MLMultiArray encRetScale;
    ml::MLMultiArray encConvCache;
    ml::MLMultiArray cnnWindow;
    ml::MLMultiArray decRetKv;
    ml::MLMultiArray decRetScale;

    // The array of tensors[index].
    const ml::MLMultiArray& array(std::size_t index) const;

    // Fills all six arrays with zeros.
    void reset();
    // A deep copy on new aligned arrays. Throws ANEMemoryError when memory
    // cannot be had.
    LSEENDState copy() const;
    // Copies each array into the matching array of `other`.
    void copy(LSEENDState& other) const;

private:
    struct Arrays {
        ml::MLMultiArray encRetKv, encRetScale, encConvCache, cnnWindow, decRetKv, decRetScale;
    };
    explicit LSEENDState(Arrays arrays);
    static Arrays allocate(const LSEENDMetadata& metadata);
};

} // namespace kestrune
