#include "AudioSourceError.h"

#include <algorithm>
#include <cctype>

namespace kestrune {

AudioSourceError::AudioSourceError(std::string message)
    : std::runtime_error("Processing failed: " + message), message_(std::move(message)) {}

AudioSourceError AudioSourceError::processingFailed(std::string message) {
    return AudioSourceError(std::move(message));
}

AudioSourceError AudioSourceError::failedToAllocateBuffer(std::string_view kind,
                                                          std::int64_t requestedFrames) {
    std::string lower(kind);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char character) { return char(std::tolower(character)); });
    return AudioSourceError("Failed to allocate " + lower + " buffer (" +
                            std::to_string(requestedFrames) + " frames)");
}

} // namespace kestrune
