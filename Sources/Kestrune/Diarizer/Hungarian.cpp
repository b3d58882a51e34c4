/*
 * Matches rows to columns one row at a time, growing a cheapest path from the new row until it
 * meets a free column. Row and column potentials (u, v) carry over between rows, so earlier work
 * is kept while earlier matches may still be moved. For the costs 4 1 / 2 3 the result is {1, 0},
 * with a total of 3.
 */
#include "Hungarian.h"

#include <cstddef>
#include <stdexcept>

namespace kestrune {

std::vector<int> Hungarian::solve(const std::vector<std::int64_t>& costSquare, int n) {
    if (n <= 0) {
        return {};
    }
    const auto size = std::size_t(n);
    if (costSquare.size() < size * size) {
        throw std::invalid_argument("Hungarian: the cost matrix holds fewer than n × n values");
    }
    const auto cost = [&](std::size_t row, std::size_t column) {
        return costSquare[(row - 1) * size + (column - 1)];
    };
    // Indexed from 1; column 0 is the virtual start.
    std::vector<std::int64_t> u(size + 1, 0);
    std::vector<std::int64_t> v(size + 1, 0);
    // p holds the row matched to each column, 0 meaning free; way holds the column that precedes
    // it on the path.
    std::vector<std::size_t> p(size + 1, 0);
    std::vector<std::size_t> way(size + 1, 0);
    for (std::size_t i = 1; i <= size; ++i) {
        // The new row sits in the virtual column, so the search starts as if from a matched
        // column.
        p[0] = i;
        std::size_t j0 = 0;
        std::vector<std::int64_t> minv(size + 1, infinity);
        std::vector<bool> used(size + 1, false);
        do {
            used[j0] = true;
            const std::size_t i0 = p[j0];
            std::int64_t delta = infinity;
            std::size_t j1 = 0;
            for (std::size_t j = 1; j <= size; ++j) {
                if (used[j]) {
                    continue;
                }
                const std::int64_t current = cost(i0, j) - u[i0] - v[j];
                if (current < minv[j]) {
                    minv[j] = current;
                    way[j] = j0;
                }
                if (minv[j] < delta) {
                    delta = minv[j];
                    j1 = j;
                }
            }
            // Costs at infinity leave no column below it: take the first free
            // one rather than restart from the virtual column.
            for (std::size_t j = 1; j1 == 0 && j <= size; ++j) {
                if (!used[j]) {
                    j1 = j;
                    delta = minv[j];
                }
            }
            // A visited column loses what its row gains, so the reduced cost of matched pairs is
            // unchanged.
            for (std::size_t j = 0; j <= size; ++j) {
                if (used[j]) {
                    u[p[j]] += delta;
                    v[j] -= delta;
                } else {
                    minv[j] -= delta;
                }
            }
            j0 = j1;
        } while (p[j0] != 0);
        // Walks the path back, shifting each row one column along; the last step moves the new row
        // out of column 0.
        do {
            const std::size_t j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0 != 0);
    }
    std::vector<int> assignment(size, -1);
    for (std::size_t j = 1; j <= size; ++j) {
        if (p[j] != 0) {
            assignment[p[j] - 1] = int(j - 1);
        }
    }
    return assignment;
}

} // namespace kestrune
