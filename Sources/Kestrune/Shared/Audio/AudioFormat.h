#pragma once

#include <cstddef>
#include <string>

namespace kestrune {

// The layout of PCM samples: sample type, rate, channel count and whether
// the channels are interleaved in one plane or kept in one plane each.
struct AudioFormat {
    enum class CommonFormat {
        float32,
        float64,
        int16,
        int32,
    };

    CommonFormat commonFormat = CommonFormat::float32;
    double sampleRate = 0.0;
    int channelCount = 0;
    bool interleaved = false;

    // 32-bit float, one channel, not interleaved: the form every conversion
    // of the package produces.
    static AudioFormat monoFloat(double sampleRate);

    // A positive, finite rate and 1 to 64 channels.
    bool isValid() const;
    std::size_t bytesPerSample() const;
    bool isMonoFloat() const;
    // "<AudioFormat 44100.0 Hz, 2 ch, float32, deinterleaved>"
    std::string description() const;

    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

} // namespace kestrune
