#pragma once

#include <cstdint>
#include <vector>

namespace fastcluster::detail {

// The active cluster ids, chained in increasing order. Ids start out all
// active; the id one past the last is a sentinel that ends every walk.
// An id is inactive once its successor is 0, which no live id ever has as a
// successor because 0 is the lowest id.
class doubly_linked_list {
public:
    // Chains the ids 0..idCount-1 (and the sentinel idCount).
    explicit doubly_linked_list(int32_t idCount);

    int32_t first() const { return start_; }
    int32_t successor(int32_t id) const { return succ_[static_cast<std::size_t>(id)]; }
    bool is_inactive(int32_t id) const { return successor(id) == 0; }

    void remove(int32_t id);

private:
    int32_t start_ = 0;
    std::vector<int32_t> succ_;
    std::vector<int32_t> pred_;
};

} // namespace fastcluster::detail
