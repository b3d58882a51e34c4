#pragma once

#include <cstdint>

namespace kestrune {

// A run of `length` equal elements found at leftStartIndex in one sequence
// and at rightStartIndex in the other.
struct SequenceMatch {
    std::int64_t leftStartIndex = 0;
    std::int64_t rightStartIndex = 0;
    std::int64_t length = 0;

    friend bool operator==(const SequenceMatch&, const SequenceMatch&) = default;
};

} // namespace kestrune
