#pragma once

#include "AudioFormat.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrune {

// A timed piece of PCM audio as a capture or media pipeline hands it over:
// its format description (absent when the producer gave none), its sample
// count, its bytes (plane after plane in the format's layout) and the time of
// its first sample.
struct AudioSampleBuffer {
    std::optional<AudioFormat> formatDescription;
    std::int64_t sampleCount = 0;
    std::vector<std::uint8_t> data;
    double presentationTimeSeconds = 0.0;
};

} // namespace kestrune
