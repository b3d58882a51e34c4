#pragma once

namespace kestrune {

// Wall-clock time of each stage's model prediction, in milliseconds (0 for
// a stage that has not run).
struct KokoroAneStageTimings {
    double albert = 0;
    double postAlbert = 0;
    double alignment = 0;
    double prosody = 0;
    double noise = 0;
    double vocoder = 0;
    double tail = 0;

    double totalMs() const {
        return albert + postAlbert + alignment + prosody + noise + vocoder + tail;
    }

    friend bool operator==(const KokoroAneStageTimings&, const KokoroAneStageTimings&) = default;
};

} // namespace kestrune
