/*
 * Trims the allocator's free memory back to the system, keeping no extra padding.
 */
#include "ProcessHeap.h"

#include <malloc.h>

namespace velmora::ProcessHeap {

void returnFreePages() {
    malloc_trim(0);
}

} // namespace velmora::ProcessHeap
