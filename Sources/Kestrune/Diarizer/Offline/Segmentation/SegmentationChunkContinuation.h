#pragma once

namespace kestrune {

// A chunk handler's answer: more chunks, or none for the rest of the call.
enum class SegmentationChunkContinuation {
    proceed,
    stop,
};

} // namespace kestrune
