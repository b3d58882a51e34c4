#pragma once

#include "Kestrune/ML/MLFeatureProvider.h"
#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <optional>

namespace kestrune {

// The prediction network's LSTM state of one stream, and what one decoding
// call hands to the next. Copies share the hidden and cell arrays: the
// network writes its new state into them in place, so every copy sees it.
// One decoding call at a time may use a state and its copies.
struct TdtDecoderState {
    // [layers, 1, 640] float32 each, on aligned memory (rows may be padded:
    // read the strides).
    ml::MLMultiArray hiddenState;
    ml::MLMultiArray cellState;
    // Last non-blank token fed to the prediction network; none for a fresh stream.
    std::optional<int> lastToken;
    // The network's "decoder" output for lastToken, saving one run.
    std::optional<ml::MLMultiArray> predictorOutput;
    // Encoder frames the previous call ran past its valid frames (negative
    // when it stopped at its token limit); none for a fresh stream and after
    // a last chunk.
    std::optional<std::int64_t> timeJump;

    // A zeroed state. Throws ml::ANEMemoryUtils::ANEMemoryError when the
    // arrays cannot be allocated.
    explicit TdtDecoderState(std::int64_t decoderLayers);

    // The same as the constructor. An allocation failure reaches the caller
    // as the allocation error, so a transcription fails with it rather than
    // ending the process.
    static TdtDecoderState make(std::int64_t decoderLayers);

    // Zeroes both arrays in place and clears the three optional fields.
    void reset();

    // Takes the "h_out" and "c_out" arrays of a prediction-network output as
    // the hidden and cell state; a name without an array leaves its field.
    void update(const ml::MLFeatureProvider& output);
};

} // namespace kestrune
