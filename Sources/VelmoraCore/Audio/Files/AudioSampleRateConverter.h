#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <span>

namespace kestrune {
class AudioSampleRateConverter;
}

namespace velmora {

// A band-limited sample-rate converter for one channel of 32-bit float
// samples (libswresample). It keeps its filter state from one block to the
// next, so a stream converted block by block sounds as if converted whole.
// The conversion is the package's (kestrune::AudioSampleRateConverter at its
// standard quality), so one resampler serves the whole program.
class AudioSampleRateConverter {
public:
    // None when a rate is not a positive whole number the converter handles.
    static std::unique_ptr<AudioSampleRateConverter> make(double inputSampleRate,
                                                          double outputSampleRate);
    ~AudioSampleRateConverter();
    AudioSampleRateConverter(const AudioSampleRateConverter&) = delete;
    AudioSampleRateConverter& operator=(const AudioSampleRateConverter&) = delete;

    double inputSampleRate() const;
    double outputSampleRate() const;

    // The most frames the next convert() of inputFrames frames can give,
    // counting what the converter still holds from earlier blocks.
    qsizetype outputCapacity(qsizetype inputFrames) const;

    // Converts input and writes up to output.size() frames; returns how many.
    // The filter's delay makes the first blocks shorter; input beyond what
    // fits is kept for the next call. Throws PlatformError (domain
    // "libswresample") when the conversion fails.
    qsizetype convert(std::span<const float> input, std::span<float> output);

private:
    explicit AudioSampleRateConverter(
        std::unique_ptr<kestrune::AudioSampleRateConverter> converter);

    std::unique_ptr<kestrune::AudioSampleRateConverter> converter_;
};

} // namespace velmora
