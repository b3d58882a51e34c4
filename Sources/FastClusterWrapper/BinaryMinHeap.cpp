/*
 * Orders cluster ids by values stored outside the heap, using two arrays that mirror each other:
 * slot to id and id to slot. Their entries are written only through place, which keeps the two in
 * step. Removal and replacement put another id into an existing slot, then compare the new key
 * with the old one to choose the single direction in which it may have to move.
 */
#include "BinaryMinHeap.h"

namespace fastcluster::detail {

binary_min_heap::binary_min_heap(std::span<double> values, int32_t size, int32_t firstId)
    : values_(values)
    , size_(size)
    , positionToId_(static_cast<std::size_t>(size))
    , idToPosition_(values.size()) {
    for (int32_t position = 0; position < size; ++position) {
        place(firstId + position, position);
    }
}

void binary_min_heap::heapify() {
    // Starts at the last slot that has a child, since leaves are already in order: slot 1 for size
    // 5, and no pass at all for size 0 or 1.
    for (int32_t position = size_ / 2 - 1; position >= 0; --position) {
        update_geq_(position);
    }
}

void binary_min_heap::remove(int32_t id) {
    --size_;
    const int32_t position = position_of(id);
    if (position == size_) {
        return;
    }
    const int32_t moved = id_at(size_);
    place(moved, position);
    // The removed id's value is still in the table, so it can be compared with the value of the id
    // that fills the gap.
    if (value_of(moved) <= value_of(id)) {
        update_leq_(position);
    } else {
        update_geq_(position);
    }
}

void binary_min_heap::replace(int32_t oldId, int32_t newId, double value) {
    const int32_t position = position_of(oldId);
    place(newId, position);
    values_[static_cast<std::size_t>(newId)] = value;
    if (value <= value_of(oldId)) {
        update_leq_(position);
    } else {
        update_geq_(position);
    }
}

void binary_min_heap::place(int32_t id, int32_t position) {
    positionToId_[static_cast<std::size_t>(position)] = id;
    idToPosition_[static_cast<std::size_t>(id)] = position;
}

void binary_min_heap::swap_positions(int32_t p, int32_t q) {
    const int32_t idAtP = id_at(p);
    place(id_at(q), p);
    place(idAtP, q);
}

void binary_min_heap::update_geq_(int32_t position) {
    for (int32_t child = 2 * position + 1; child < size_; child = 2 * position + 1) {
        // The left child is not smaller, so only the right one can force a swap: a parent of 5
        // over 7 and 3 trades places with the 3.
        if (key(child) >= key(position)) {
            ++child;
            if (child >= size_ || key(child) >= key(position)) {
                return;
            }
        } else if (child + 1 < size_ && key(child + 1) < key(child)) {
            ++child;
        }
        swap_positions(position, child);
        position = child;
    }
}

void binary_min_heap::update_leq_(int32_t position) {
    while (position > 0) {
        const int32_t parent = (position - 1) / 2;
        if (!(key(position) < key(parent))) {
            return;
        }
        swap_positions(position, parent);
        position = parent;
    }
}

} // namespace fastcluster::detail
