#pragma once

#include <cstddef>
#include <vector>

namespace kestrune {

// The recurrent state of one audio stream, carried by the caller from one
// chunk to the next: the model's LSTM states and the last samples of the
// previous chunk, which the model sees again before the next one.
struct VadState {
    static constexpr std::size_t stateLength = 128;
    static constexpr std::size_t contextLength = 64;

    std::vector<float> hiddenState;
    std::vector<float> cellState;
    std::vector<float> context;

    // All three filled with zeros at their full lengths.
    static VadState initial();

    friend bool operator==(const VadState&, const VadState&) = default;
};

} // namespace kestrune
