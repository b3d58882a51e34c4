#pragma once

#include <cstddef>
#include <memory>
#include <span>

namespace kestrune {

class FFmpegResampling;

// A band-limited sample-rate converter for one channel of 32-bit float
// samples (libswresample). It keeps its filter state from one block to the
// next, so a stream converted block by block sounds as if converted whole.
class AudioSampleRateConverter {
public:
    enum class Quality {
        // libswresample's own filter with its default settings: short delay,
        // for live capture.
        standard,
        // The SoX resampler inside libswresample at its very-high-quality
        // precision (28 bits): what files bound for a model get.
        best,
    };

    // None when a rate is not a positive whole number the converter handles,
    // or when the FFmpeg back end is missing (logged with the loader's
    // message, as an error of the "FFmpeg" log).
    static std::unique_ptr<AudioSampleRateConverter>
    make(double inputSampleRate, double outputSampleRate, Quality quality = Quality::standard);
    ~AudioSampleRateConverter();
    AudioSampleRateConverter(const AudioSampleRateConverter&) = delete;
    AudioSampleRateConverter& operator=(const AudioSampleRateConverter&) = delete;

    double inputSampleRate() const { return inputSampleRate_; }
    double outputSampleRate() const { return outputSampleRate_; }

    // The most frames the next convert() of inputFrames frames can give,
    // counting what the converter still holds from earlier blocks.
    std::ptrdiff_t outputCapacity(std::ptrdiff_t inputFrames) const;

    // Converts input and writes up to output.size() frames; returns how many.
    // The filter's delay makes the first blocks shorter; input beyond what
    // fits is kept for the next call. Throws PlatformError (domain
    // "libswresample") when the conversion fails.
    std::ptrdiff_t convert(std::span<const float> input, std::span<float> output);

    // Ends the stream: writes up to output.size() of the frames the filter
    // still holds and returns how many; 0 once nothing is left.
    std::ptrdiff_t flush(std::span<float> output);

private:
    AudioSampleRateConverter(std::unique_ptr<FFmpegResampling> resampling, double inputSampleRate,
                             double outputSampleRate);

    std::unique_ptr<FFmpegResampling> resampling_;
    double inputSampleRate_;
    double outputSampleRate_;
};

} // namespace kestrune
