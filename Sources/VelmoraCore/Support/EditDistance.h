/*
 * Counts the fewest insertions, deletions and substitutions that turn one list into the other,
 * working through a table of prefix distances row by row.
 */
#pragma once

#include <QtGlobal>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <vector>

namespace velmora {

// The unit-cost edit distance between two lists whose elements compare with
// ==. Holds two rows of counts, whatever the sizes.
template <typename List>
qsizetype editDistance(const List& a, const List& b) {
    const auto n = qsizetype(std::size(a));
    const auto m = qsizetype(std::size(b));
    if (n == 0) {
        return m;
    }
    if (m == 0) {
        return n;
    }
    std::vector<qsizetype> previous(size_t(m) + 1);
    std::vector<qsizetype> current(size_t(m) + 1);
    // Row zero: reaching the first j elements of b from nothing takes j insertions.
    std::iota(previous.begin(), previous.end(), qsizetype{0});
    auto aElement = std::begin(a);
    for (qsizetype i = 1; i <= n; ++i, ++aElement) {
        current[0] = i;
        auto bElement = std::begin(b);
        for (qsizetype j = 1; j <= m; ++j, ++bElement) {
            const qsizetype diagonal = previous[size_t(j - 1)] + (*aElement == *bElement ? 0 : 1);
            current[size_t(j)] =
                std::min({diagonal, current[size_t(j - 1)] + 1, previous[size_t(j)] + 1});
        }
        // The finished row becomes previous, which is why the result is read from there after the
        // last pass.
        std::swap(previous, current);
    }
    return previous[size_t(m)];
}

} // namespace velmora
