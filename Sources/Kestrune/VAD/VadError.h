#pragma once

#include <stdexcept>
#include <string>

namespace kestrune {

// A failure of the voice-activity detector; what() is the case's
// description.
class VadError : public std::runtime_error {
public:
    enum class Case {
        // "Model processing failed: " followed by the message.
        modelProcessingFailed,
        // "VAD system not initialized".
        notInitialized,
        // "Failed to load VAD model".
        modelLoadingFailed,
    };

    // A case without a message; modelProcessingFailed takes the factory.
    explicit VadError(Case errorCase);
    static VadError modelProcessingFailed(std::string message);

    Case errorCase() const noexcept { return case_; }
    // The text carried by modelProcessingFailed; empty for the others.
    const std::string& message() const noexcept { return message_; }

private:
    VadError(Case errorCase, std::string message);

    Case case_;
    std::string message_;
};

} // namespace kestrune
