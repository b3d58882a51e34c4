#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of VadError.
enum class VadErrorCase {
    // "Model processing failed: " followed by the message.
    modelProcessingFailed,
    // "VAD system not initialized".
    notInitialized,
    // "Failed to load VAD model".
    modelLoadingFailed,
};

// A failure of the voice-activity detector; what() is the case's
// description.
class VadError : public CaseError<VadErrorCase> {
public:
    using Case = VadErrorCase;

    // A case without a message; modelProcessingFailed takes the factory.
    explicit VadError(Case errorCase);
    static VadError modelProcessingFailed(std::string message);

    // The text carried by modelProcessingFailed; empty for the others.
    const std::string& message() const noexcept { return message_; }

private:
    VadError(Case errorCase, std::string message);

    std::string message_;
};

} // namespace kestrune
