#pragma once

namespace velmora {

// Whether a file transcription keeps a managed copy of its converted audio.
enum class AudioFileRetentionPolicy {
    managedCopy,
    skipManagedCopy,
};

} // namespace velmora
