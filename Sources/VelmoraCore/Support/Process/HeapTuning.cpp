#include "HeapTuning.h"

#include <malloc.h>

namespace velmora::HeapTuning {

void applyAtStart() {
    // A limit of 0 bytes keeps every freed block out of the fast bins.
    // Changing it merges the blocks already there back into the heap only in
    // the main thread's arena.
    mallopt(M_MXFAST, 0);
    // A thread that freed small blocks before this call left them in its own
    // arena's fast bins, where they would wait until that arena next served a
    // large request; trimming merges every arena's fast bins first.
    malloc_trim(0);
}

} // namespace velmora::HeapTuning
