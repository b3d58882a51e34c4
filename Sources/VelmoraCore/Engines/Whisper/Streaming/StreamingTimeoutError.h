#pragma once

#include <stdexcept>

namespace velmora {

// A live-preview window's timeout won the race against its transcription.
// Ends in the log only; nothing is shown to the user.
class StreamingTimeoutError : public std::runtime_error {
public:
    StreamingTimeoutError() : std::runtime_error("The streaming transcription timed out") {}
};

} // namespace velmora
