/*
 * Links ids through two index arrays, so unlinking one needs no search and shifts no other entry.
 */
#include "DoublyLinkedList.h"

#include <numeric>

namespace fastcluster::detail {

doubly_linked_list::doubly_linked_list(int32_t idCount)
    : succ_(static_cast<std::size_t>(idCount) + 1), pred_(static_cast<std::size_t>(idCount) + 1) {
    std::iota(succ_.begin(), succ_.end(), 1);
    std::iota(pred_.begin(), pred_.end(), -1);
}

void doubly_linked_list::remove(int32_t id) {
    const auto index = static_cast<std::size_t>(id);
    const int32_t next = succ_[index];
    // The new start keeps an outdated pred_ entry, but it is not read: removing that id takes this
    // branch again.
    if (id == start_) {
        start_ = next;
    } else {
        const int32_t previous = pred_[index];
        succ_[static_cast<std::size_t>(previous)] = next;
        pred_[static_cast<std::size_t>(next)] = previous;
    }
    succ_[index] = 0;
}

} // namespace fastcluster::detail
