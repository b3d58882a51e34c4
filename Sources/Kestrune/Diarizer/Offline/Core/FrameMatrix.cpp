/*
 * Builds the contiguous block behind a matrix of per-frame rows, either filled with one value or
 * copied from nested lists through a shared template.
 */
#include "FrameMatrix.h"

#include <algorithm>

namespace kestrune {

FrameMatrix::FrameMatrix(std::size_t rows, std::size_t columns, float value)
    : rows_(rows), columns_(columns), values_(rows * columns, value) {}

FrameMatrix::FrameMatrix(std::initializer_list<std::initializer_list<float>> rows) {
    assignRows(rows);
}

FrameMatrix::FrameMatrix(const std::vector<std::vector<float>>& rows) {
    assignRows(rows);
}

template <typename Rows>
void FrameMatrix::assignRows(const Rows& rows) {
    rows_ = rows.size();
    columns_ = rows.size() == 0 ? 0 : std::size(*std::begin(rows));
    // Zeroing first supplies the padding: rows {1, 2}, {3}, {4, 5, 6} are stored as 1, 2, 3, 0, 4,
    // 5.
    values_.assign(rows_ * columns_, 0.0f);
    auto target = values_.begin();
    for (const auto& row : rows) {
        const std::size_t count = std::min(std::size(row), columns_);
        std::copy_n(std::begin(row), count, target);
        // Steps by the full width, not by count, so a short row does not shift the next.
        target += static_cast<std::ptrdiff_t>(columns_);
    }
}

} // namespace kestrune
