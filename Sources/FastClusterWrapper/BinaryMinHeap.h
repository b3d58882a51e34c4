#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fastcluster::detail {

// A binary min-heap of cluster ids keyed by an external value table that the
// heap reads (and writes on replace). Children of position p sit at 2p + 1
// and 2p + 2.
class binary_min_heap {
public:
    // Holds the ids firstId..firstId+size-1 at positions 0..size-1, not yet in
    // heap order (call heapify once the values are in place). The value table
    // and the id-to-position table cover every id that may ever be stored.
    binary_min_heap(std::span<double> values, int32_t size, int32_t firstId);

    void heapify();

    int32_t size() const { return size_; }
    int32_t top() const { return positionToId_.front(); }
    int32_t id_at(int32_t position) const {
        return positionToId_[static_cast<std::size_t>(position)];
    }

    // Restores heap order after the value of id has grown.
    void update_geq(int32_t id) { update_geq_(position_of(id)); }
    void remove(int32_t id);
    // Puts newId in the slot of oldId, with value as its key.
    void replace(int32_t oldId, int32_t newId, double value);

private:
    int32_t position_of(int32_t id) const { return idToPosition_[static_cast<std::size_t>(id)]; }
    double value_of(int32_t id) const { return values_[static_cast<std::size_t>(id)]; }
    double key(int32_t position) const { return value_of(id_at(position)); }
    void place(int32_t id, int32_t position);
    void swap_positions(int32_t p, int32_t q);
    void update_geq_(int32_t position);
    void update_leq_(int32_t position);

    std::span<double> values_;
    int32_t size_;
    std::vector<int32_t> positionToId_;
    std::vector<int32_t> idToPosition_;
};

} // namespace fastcluster::detail
