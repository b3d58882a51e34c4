#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <vector>

namespace kestrune {

// Per-frame rows of equally many float values (classes or local speakers)
// in one contiguous block: the row-by-row form of one segmentation window
// without an allocation per frame. Reads like a list of rows: size() rows,
// matrix[f] a span of columns() values, iteration row by row.
class FrameMatrix {
public:
    // Walks the rows by index, so a matrix without columns still has its
    // rows.
    template <typename Value>
    class RowIterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::span<Value>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::span<Value>;

        RowIterator() = default;
        RowIterator(Value* values, std::size_t columns, difference_type row)
            : values_(values), columns_(columns), row_(row) {}

        std::span<Value> operator*() const {
            return {values_ + static_cast<std::size_t>(row_) * columns_, columns_};
        }
        std::span<Value> operator[](difference_type offset) const { return *(*this + offset); }
        RowIterator& operator++() { return *this += 1; }
        RowIterator operator++(int) {
            RowIterator before = *this;
            ++*this;
            return before;
        }
        RowIterator& operator--() { return *this -= 1; }
        RowIterator operator--(int) {
            RowIterator before = *this;
            --*this;
            return before;
        }
        RowIterator& operator+=(difference_type offset) {
            row_ += offset;
            return *this;
        }
        RowIterator& operator-=(difference_type offset) { return *this += -offset; }
        friend RowIterator operator+(RowIterator it, difference_type offset) {
            return it += offset;
        }
        friend RowIterator operator+(difference_type offset, RowIterator it) {
            return it += offset;
        }
        friend RowIterator operator-(RowIterator it, difference_type offset) {
            return it -= offset;
        }
        friend difference_type operator-(const RowIterator& a, const RowIterator& b) {
            return a.row_ - b.row_;
        }
        friend bool operator==(const RowIterator& a, const RowIterator& b) {
            return a.row_ == b.row_;
        }
        friend auto operator<=>(const RowIterator& a, const RowIterator& b) {
            return a.row_ <=> b.row_;
        }

    private:
        Value* values_ = nullptr;
        std::size_t columns_ = 0;
        difference_type row_ = 0;
    };

    using value_type = std::span<const float>;
    using size_type = std::size_t;
    using iterator = RowIterator<float>;
    using const_iterator = RowIterator<const float>;

    FrameMatrix() = default;
    // `rows` rows of `columns` values, all `value`.
    FrameMatrix(std::size_t rows, std::size_t columns, float value = 0.0f);
    // The rows as they are written. The first row sets the width: a shorter
    // row is padded with zeros, a longer one cut to it.
    FrameMatrix(std::initializer_list<std::initializer_list<float>> rows);
    FrameMatrix(const std::vector<std::vector<float>>& rows);

    std::size_t size() const { return rows_; }
    bool empty() const { return rows_ == 0; }
    std::size_t columns() const { return columns_; }

    std::span<float> operator[](std::size_t row) {
        return std::span<float>(values_).subspan(row * columns_, columns_);
    }
    std::span<const float> operator[](std::size_t row) const {
        return std::span<const float>(values_).subspan(row * columns_, columns_);
    }

    iterator begin() { return {values_.data(), columns_, 0}; }
    iterator end() { return {values_.data(), columns_, rowCount()}; }
    const_iterator begin() const { return {values_.data(), columns_, 0}; }
    const_iterator end() const { return {values_.data(), columns_, rowCount()}; }

    // All values, row after row.
    std::span<const float> values() const { return values_; }

    friend bool operator==(const FrameMatrix&, const FrameMatrix&) = default;

private:
    template <typename Rows>
    void assignRows(const Rows& rows);
    std::ptrdiff_t rowCount() const { return static_cast<std::ptrdiff_t>(rows_); }

    std::size_t rows_ = 0;
    std::size_t columns_ = 0;
    std::vector<float> values_;
};

} // namespace kestrune
