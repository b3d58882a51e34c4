/*
 * Builds VAD errors by turning a case and its optional message into the description handed to
 * CaseError.
 */
#include "VadError.h"

namespace kestrune {

namespace {

std::string describe(VadError::Case errorCase, const std::string& message) {
    switch (errorCase) {
    case VadError::Case::modelProcessingFailed:
        return "Model processing failed: " + message;
    case VadError::Case::notInitialized:
        return "VAD system not initialized";
    case VadError::Case::modelLoadingFailed:
        return "Failed to load VAD model";
    }
    // Reached only for a value outside the enum.
    return {};
}

} // namespace

VadError::VadError(Case errorCase) : VadError(errorCase, {}) {}

// The base is initialised before message_, so describe reads the message before it is moved away.
VadError::VadError(Case errorCase, std::string message)
    : CaseError(errorCase, describe(errorCase, message)), message_(std::move(message)) {}

VadError VadError::modelProcessingFailed(std::string message) {
    return VadError(Case::modelProcessingFailed, std::move(message));
}

} // namespace kestrune
