#pragma once

#include <QString>

namespace velmora {

// One timed piece of a transcript. Engines that read whisper.cpp timestamps
// (hundredths of a second) divide them by 100.
struct TranscriptionSegment {
    double start = 0.0; // seconds from the beginning of the audio
    double end = 0.0;   // seconds from the beginning of the audio
    QString text{};

    bool operator==(const TranscriptionSegment&) const = default;
};

} // namespace velmora
