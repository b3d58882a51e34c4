/*
 * Forwards sample-rate conversion to the kestrune converter it owns, and rethrows a
 * kestrune::PlatformError from the conversion as velmora's own type with the same domain, code and
 * description. Callers get instances only from make, so the other methods use the inner pointer
 * unchecked.
 */
#include "AudioSampleRateConverter.h"

#include "Kestrune/Shared/Audio/AudioSampleRateConverter.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "VelmoraCore/Support/PlatformError.h"

namespace velmora {

std::unique_ptr<AudioSampleRateConverter> AudioSampleRateConverter::make(double inputSampleRate,
                                                                         double outputSampleRate) {
    std::unique_ptr<kestrune::AudioSampleRateConverter> converter =
        kestrune::AudioSampleRateConverter::make(inputSampleRate, outputSampleRate);
    // No wrapper is built around a missing converter, because the methods below would dereference
    // a null pointer.
    if (!converter) {
        return nullptr;
    }
    // std::make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<AudioSampleRateConverter>(
        new AudioSampleRateConverter(std::move(converter)));
}

AudioSampleRateConverter::AudioSampleRateConverter(
    std::unique_ptr<kestrune::AudioSampleRateConverter> converter)
    : converter_(std::move(converter)) {}

// Defined here because the header only forward-declares the kestrune class, and unique_ptr needs
// the complete type to delete it.
AudioSampleRateConverter::~AudioSampleRateConverter() = default;

double AudioSampleRateConverter::inputSampleRate() const {
    return converter_->inputSampleRate();
}

double AudioSampleRateConverter::outputSampleRate() const {
    return converter_->outputSampleRate();
}

qsizetype AudioSampleRateConverter::outputCapacity(qsizetype inputFrames) const {
    return converter_->outputCapacity(inputFrames);
}

qsizetype AudioSampleRateConverter::convert(std::span<const float> input, std::span<float> output) {
    try {
        return converter_->convert(input, output);
    } catch (const kestrune::PlatformError& error) {
        throw PlatformError(QString::fromStdString(error.domain()), error.code(),
                            QString::fromStdString(error.description()));
    }
}

} // namespace velmora
