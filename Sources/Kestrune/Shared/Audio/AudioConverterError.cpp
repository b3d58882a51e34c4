#include "AudioConverterError.h"

namespace kestrune {
namespace {

std::string fixedDescription(AudioConverterError::Case errorCase) {
    switch (errorCase) {
    case AudioConverterError::Case::conversionFailed:
        return "Audio conversion failed: Unknown error";
    case AudioConverterError::Case::sampleBufferCopyFailed:
        return "Failed to copy samples from AudioSampleBuffer (status: 0)";
    case AudioConverterError::Case::failedToCreateConverter:
        return "Failed to create audio converter";
    case AudioConverterError::Case::failedToCreateBuffer:
        return "Failed to create conversion buffer";
    case AudioConverterError::Case::sampleBufferFormatMissing:
        return "Sample buffer is missing a valid audio format description.";
    case AudioConverterError::Case::failedToCreateSourceFormat:
        return "Failed to create a source audio format description for AudioSampleBuffer.";
    }
    return "";
}

} // namespace

AudioConverterError::AudioConverterError(Case errorCase)
    : AudioConverterError(errorCase, fixedDescription(errorCase), std::nullopt) {}

AudioConverterError::AudioConverterError(Case errorCase, std::string description,
                                         std::optional<std::int32_t> status)
    : CaseError(errorCase, description), status_(status) {}

AudioConverterError
AudioConverterError::conversionFailed(std::optional<std::string> underlyingDescription) {
    return AudioConverterError(Case::conversionFailed,
                               "Audio conversion failed: " +
                                   underlyingDescription.value_or("Unknown error"),
                               std::nullopt);
}

AudioConverterError AudioConverterError::sampleBufferCopyFailed(std::int32_t status) {
    return AudioConverterError(
        Case::sampleBufferCopyFailed,
        "Failed to copy samples from AudioSampleBuffer (status: " + std::to_string(status) + ")",
        status);
}

} // namespace kestrune
