/*
 * Makes the blank state for a stream's start, with its vectors filled in declaration order:
 * hidden, cell, context.
 */
#include "VadState.h"

namespace kestrune {

VadState VadState::initial() {
    return {std::vector<float>(stateLength, 0.0f), std::vector<float>(stateLength, 0.0f),
            std::vector<float>(contextLength, 0.0f)};
}

} // namespace kestrune
