#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrune {

// The one failure of making a disk-backed sample source; what() is
// "Processing failed: " followed by the message.
class AudioSourceError : public std::runtime_error {
public:
    static AudioSourceError processingFailed(std::string message);
    // "Failed to allocate <kind> buffer (<frames> frames)", kind in lower case.
    static AudioSourceError failedToAllocateBuffer(std::string_view kind,
                                                   std::int64_t requestedFrames);

    const std::string& message() const noexcept { return message_; }

private:
    explicit AudioSourceError(std::string message);

    std::string message_;
};

} // namespace kestrune
