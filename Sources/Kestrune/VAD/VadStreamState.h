#pragma once

#include "VadState.h"

#include <cstdint>
#include <optional>

namespace kestrune {

// Where a stream of chunks stands: the model's state, whether speech is
// under way, where the current silence began and how many samples came in.
struct VadStreamState {
    VadState modelState;
    bool triggered = false;
    std::optional<std::int64_t> tempEndSample;
    std::int64_t processedSamples = 0;

    static VadStreamState initial() { return {VadState::initial(), false, std::nullopt, 0}; }

    friend bool operator==(const VadStreamState&, const VadStreamState&) = default;
};

} // namespace kestrune
