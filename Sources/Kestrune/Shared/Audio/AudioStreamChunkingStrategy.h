#pragma once

namespace kestrune {

// How an audio stream cuts a chunk and trims its buffer.
enum class AudioStreamChunkingStrategy {
    // Chunks follow each other skipSize apart.
    useFixedSkip,
    // Each chunk is the newest audio; older audio is dropped.
    useMostRecent,
};

} // namespace kestrune
