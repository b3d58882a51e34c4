#pragma once

namespace velmora::ProcessHeap {

// Gives the pages the allocator holds free, in every thread's heap, back to
// the system: a long-lived program calls it once the bursts of its launch
// are over, so that it idles at the size of what it keeps.
void returnFreePages();

} // namespace velmora::ProcessHeap
