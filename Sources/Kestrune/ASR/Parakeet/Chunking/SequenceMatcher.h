#pragma once

#include "SequenceMatch.h"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <iterator>
#include <optional>
#include <ranges>
#include <vector>

// Matching of two sequences whose elements are compared by a caller's
// equality predicate, `matcher(leftElement, rightElement)`.
namespace kestrune::SequenceMatcher {

namespace detail {

template <typename Sequence>
std::int64_t count(const Sequence& sequence) {
    return static_cast<std::int64_t>(std::ranges::size(sequence));
}

template <typename Sequence>
decltype(auto) at(const Sequence& sequence, std::int64_t index) {
    return std::ranges::begin(
        sequence)[static_cast<std::ranges::range_difference_t<Sequence>>(index)];
}

// Whether left[leftStart ..< leftStart + length] equals
// right[rightStart ..< rightStart + length] element by element.
template <typename Left, typename Right, typename Matcher>
bool slicesMatch(const Left& left, std::int64_t leftStart, const Right& right,
                 std::int64_t rightStart, std::int64_t length, Matcher& matcher) {
    for (std::int64_t offset = 0; offset < length; ++offset) {
        if (!matcher(at(left, leftStart + offset), at(right, rightStart + offset))) {
            return false;
        }
    }
    return true;
}

} // namespace detail

template <typename Left, typename Right, typename Matcher>
concept MatchableSequences =
    std::ranges::random_access_range<const Left> && std::ranges::random_access_range<const Right> &&
    std::ranges::sized_range<const Left> && std::ranges::sized_range<const Right> &&
    std::predicate<Matcher&, std::ranges::range_reference_t<const Left>,
                   std::ranges::range_reference_t<const Right>>;

// The longest L, from min(|previous|, |current|, maxOverlap) down to 2, for
// which the last L elements of previous equal the first L of current.
template <typename Left, typename Right, typename Matcher>
requires MatchableSequences<Left, Right, Matcher> std::optional<SequenceMatch>
findSuffixPrefixMatch(const Left& previous, const Right& current, std::int64_t maxOverlap,
                      Matcher matcher) {
    const std::int64_t previousCount = detail::count(previous);
    const std::int64_t n = std::min(previousCount, maxOverlap);
    const std::int64_t m = std::min(detail::count(current), maxOverlap);
    if (n < 2 || m < 2) {
        return std::nullopt;
    }
    for (std::int64_t length = std::min(n, m); length >= 2; --length) {
        if (detail::slicesMatch(previous, previousCount - length, current, 0, length, matcher)) {
            return SequenceMatch{previousCount - length, 0, length};
        }
    }
    return std::nullopt;
}

// The longest run of at least 2 elements from the last maxSearchLength of
// previous that reappears in current starting within its first
// boundarySearchFrames positions. Among equal lengths the earliest left
// start wins, then the earliest right start.
template <typename Left, typename Right, typename Matcher>
requires MatchableSequences<Left, Right, Matcher> std::optional<SequenceMatch>
findBoundedSubstringMatch(const Left& previous, const Right& current, std::int64_t maxSearchLength,
                          std::int64_t boundarySearchFrames, Matcher matcher) {
    const std::int64_t previousCount = detail::count(previous);
    const std::int64_t currentCount = detail::count(current);
    if (previousCount < 2 || currentCount < 2) {
        return std::nullopt;
    }
    const std::int64_t firstLeftStart = std::max<std::int64_t>(previousCount - maxSearchLength, 0);
    for (std::int64_t length = std::min(currentCount, maxSearchLength); length >= 2; --length) {
        const std::int64_t rightStartLimit =
            std::min(currentCount - length + 1, boundarySearchFrames);
        for (std::int64_t leftStart = firstLeftStart; leftStart <= previousCount - length;
             ++leftStart) {
            for (std::int64_t rightStart = 0; rightStart < rightStartLimit; ++rightStart) {
                if (detail::slicesMatch(previous, leftStart, current, rightStart, length,
                                        matcher)) {
                    return SequenceMatch{leftStart, rightStart, length};
                }
            }
        }
    }
    return std::nullopt;
}

// The pairs of a longest common subsequence of left and right, in ascending
// order, each as a match of length 1.
template <typename Left, typename Right, typename Matcher>
requires MatchableSequences<Left, Right, Matcher> std::vector<SequenceMatch>
findLongestCommonSubsequence(const Left& left, const Right& right, Matcher matcher) {
    const auto n = static_cast<std::size_t>(detail::count(left));
    const auto m = static_cast<std::size_t>(detail::count(right));
    // Row-major (n + 1) × (m + 1) table of common-subsequence lengths.
    std::vector<std::int64_t> table((n + 1) * (m + 1), 0);
    const auto cell = [&table, m](std::size_t i, std::size_t j) -> std::int64_t& {
        return table[i * (m + 1) + j];
    };
    for (std::size_t i = 1; i <= n; ++i) {
        for (std::size_t j = 1; j <= m; ++j) {
            if (matcher(detail::at(left, std::int64_t(i - 1)),
                        detail::at(right, std::int64_t(j - 1)))) {
                cell(i, j) = cell(i - 1, j - 1) + 1;
            } else {
                cell(i, j) = std::max(cell(i - 1, j), cell(i, j - 1));
            }
        }
    }
    std::vector<SequenceMatch> pairs;
    std::size_t i = n;
    std::size_t j = m;
    while (i >= 1 && j >= 1) {
        if (matcher(detail::at(left, std::int64_t(i - 1)),
                    detail::at(right, std::int64_t(j - 1)))) {
            pairs.push_back({std::int64_t(i - 1), std::int64_t(j - 1), 1});
            --i;
            --j;
        } else if (cell(i - 1, j) > cell(i, j - 1)) {
            --i;
        } else {
            --j;
        }
    }
    std::ranges::reverse(pairs);
    return pairs;
}

} // namespace kestrune::SequenceMatcher
