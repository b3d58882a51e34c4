#pragma once

#include "VadStreamEvent.h"
#include "VadStreamState.h"

#include <optional>

namespace kestrune {

// The answer to one streamed chunk.
struct VadStreamResult {
    // To hand in with the next chunk.
    VadStreamState state;
    std::optional<VadStreamEvent> event;
    float probability = 0.0f;

    friend bool operator==(const VadStreamResult&, const VadStreamResult&) = default;
};

} // namespace kestrune
