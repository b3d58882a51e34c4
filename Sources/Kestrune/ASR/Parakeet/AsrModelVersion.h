#pragma once

namespace kestrune {

// The Parakeet TDT model generations the batch recognizer runs.
enum class AsrModelVersion {
    v2,
    v3,
    tdtCtc110m,
    tdtJa,
};

} // namespace kestrune
