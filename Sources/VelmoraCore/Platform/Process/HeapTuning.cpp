#include "HeapTuning.h"

#include <malloc.h>

namespace velmora::HeapTuning {

void applyAtStart() {
    // A limit of 0 bytes keeps every freed block out of the fast bins.
    mallopt(M_MXFAST, 0);
}

} // namespace velmora::HeapTuning
