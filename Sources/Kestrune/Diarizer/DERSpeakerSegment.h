#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kestrune {

// One speech turn of a reference or a hypothesis diarization. A turn whose
// start is not before its end marks no speech.
struct DERSpeakerSegment {
    std::string speaker;
    // Seconds; `end` is exclusive.
    double start = 0;
    double end = 0;

    friend bool operator==(const DERSpeakerSegment&, const DERSpeakerSegment&) = default;
};

} // namespace kestrune

template <>
struct std::hash<kestrune::DERSpeakerSegment> {
    std::size_t operator()(const kestrune::DERSpeakerSegment& segment) const noexcept {
        std::size_t seed = std::hash<std::string>{}(segment.speaker);
        for (const double value : {segment.start, segment.end}) {
            seed ^= std::hash<double>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        }
        return seed;
    }
};
