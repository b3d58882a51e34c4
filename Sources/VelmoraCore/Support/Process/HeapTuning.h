#pragma once

namespace velmora::HeapTuning {

// Turns off the C library's fast bins for small freed blocks. FFmpeg gives
// every demuxed packet a fresh aligned block and frees it again once
// decoded; with fast bins on, each such free next to a large free region
// makes the allocator merge every fast-bin block back into the heap, which
// took about a tenth of an audio file's conversion. Without them small blocks
// still come back through the per-thread cache, and nothing else changes.
// Call once, early in main; the setting holds for every thread, and blocks
// that threads freed into fast bins before the call are merged back too.
void applyAtStart();

} // namespace velmora::HeapTuning
