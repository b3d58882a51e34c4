#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrune {

// The cases of AudioConverterError.
enum class AudioConverterErrorCase {
    conversionFailed,
    sampleBufferCopyFailed,
    failedToCreateConverter,
    failedToCreateBuffer,
    sampleBufferFormatMissing,
    failedToCreateSourceFormat,
};

// A failure of AudioConverter; what() is the case's fixed description.
class AudioConverterError : public CaseError<AudioConverterErrorCase> {
public:
    using Case = AudioConverterErrorCase;

    // The cases without a payload.
    explicit AudioConverterError(Case errorCase);
    // conversionFailed, with the underlying error's description when there is one.
    static AudioConverterError conversionFailed(std::optional<std::string> underlyingDescription);
    static AudioConverterError sampleBufferCopyFailed(std::int32_t status);

    std::optional<std::int32_t> status() const noexcept { return status_; }

private:
    AudioConverterError(Case errorCase, std::string description,
                        std::optional<std::int32_t> status);

    std::optional<std::int32_t> status_;
};

} // namespace kestrune
