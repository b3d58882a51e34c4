#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestrune {

// A failure of AudioConverter; what() is the case's fixed description.
class AudioConverterError : public std::runtime_error {
public:
    enum class Case {
        conversionFailed,
        sampleBufferCopyFailed,
        failedToCreateConverter,
        failedToCreateBuffer,
        sampleBufferFormatMissing,
        failedToCreateSourceFormat,
    };

    // The cases without a payload.
    explicit AudioConverterError(Case errorCase);
    // conversionFailed, with the underlying error's description when there is one.
    static AudioConverterError conversionFailed(std::optional<std::string> underlyingDescription);
    static AudioConverterError sampleBufferCopyFailed(std::int32_t status);

    Case errorCase() const noexcept { return case_; }
    std::optional<std::int32_t> status() const noexcept { return status_; }

private:
    AudioConverterError(Case errorCase, std::string description,
                        std::optional<std::int32_t> status);

    Case case_;
    std::optional<std::int32_t> status_;
};

} // namespace kestrune
