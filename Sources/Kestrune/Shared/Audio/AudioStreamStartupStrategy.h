#pragma once

namespace kestrune {

// How an audio stream produces its first chunks.
enum class AudioStreamStartupStrategy {
    // The overlap of the first chunk is silence.
    startSilent,
    // Chunks grow by skipSize up to chunkSize.
    rampUpChunkSize,
    // Nothing until a full chunk of audio is stored.
    waitForFullChunk,
};

} // namespace kestrune
