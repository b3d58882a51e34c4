#pragma once

#include <cstdint>
#include <vector>

namespace kestrune {

// The assignment of least total cost in a square cost matrix, by the
// shortest-augmenting-path form of the Hungarian algorithm (O(n³)).
struct Hungarian {
    // Stands for an unreachable cost: 2^61 - 1.
    static constexpr std::int64_t infinity = (std::int64_t(1) << 61) - 1;

    // `costSquare` holds n × n costs row by row; the result gives each row's
    // column. Ties go to the lowest-numbered column. Empty for n = 0.
    static std::vector<int> solve(const std::vector<std::int64_t>& costSquare, int n);
};

} // namespace kestrune
