#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::StringUtils {

// The edit distance between two sequences: the fewest insertions, deletions
// and substitutions (each costing 1) that turn `first` into `second`. Texts
// take the overload below, which counts characters rather than bytes.
template <std::ranges::random_access_range Sequence>
requires std::equality_comparable<std::ranges::range_value_t<Sequence>> &&
    (!std::convertible_to<const Sequence&, std::string_view>)std::size_t
    levenshteinDistance(const Sequence& first, const Sequence& second) {
    const auto m = static_cast<std::size_t>(std::ranges::size(first));
    const auto n = static_cast<std::size_t>(std::ranges::size(second));
    if (m == 0) {
        return n;
    }
    if (n == 0) {
        return m;
    }
    std::vector<std::vector<std::size_t>> table(m + 1, std::vector<std::size_t>(n + 1));
    for (std::size_t j = 0; j <= n; ++j) {
        table[0][j] = j;
    }
    for (std::size_t i = 1; i <= m; ++i) {
        table[i][0] = i;
        const auto& element = std::ranges::begin(first)[static_cast<std::ptrdiff_t>(i - 1)];
        for (std::size_t j = 1; j <= n; ++j) {
            const bool differs =
                !(element == std::ranges::begin(second)[static_cast<std::ptrdiff_t>(j - 1)]);
            table[i][j] = std::min({table[i - 1][j - 1] + (differs ? 1 : 0), table[i][j - 1] + 1,
                                    table[i - 1][j] + 1});
        }
    }
    return table[m][n];
}

// The edit distance between two UTF-8 texts counted in user-perceived
// characters; canonically equivalent characters (é as one scalar or as e
// and a combining accent) are equal.
std::size_t levenshteinDistance(std::string_view first, std::string_view second);

// `text` with every occurrence of `target` replaced by `replacement`, left to
// right, a replacement never searched again. An empty target replaces
// nothing.
std::string replacingOccurrences(std::string_view text, std::string_view target,
                                 std::string_view replacement);

} // namespace kestrune::StringUtils
