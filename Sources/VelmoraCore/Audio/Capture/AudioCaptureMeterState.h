#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QtGlobal>

#include <mutex>
#include <optional>
#include <vector>

namespace velmora {

// The level history, the silence timer and the capture generation of the
// dictation recorder, shared by the thread that starts and stops captures
// and the sound server's thread. Every operation takes the one lock.
//
// The generation names one capture: it moves on when a capture begins and
// again when it ends, and work that names an older generation is dropped.
class AudioCaptureMeterState {
public:
    static constexpr int historyLength = 48;

    struct Reset {
        quint64 generation = 0;
        std::vector<float> levels;
    };

    // Generation 0, 48 zero levels, no silence.
    AudioCaptureMeterState();

    quint64 generation() const;

    // Moves the generation on, clears the levels and the silence timer and
    // returns the new generation.
    quint64 beginCapture();

    // For the current generation: drops the oldest level, appends level and
    // returns the 48 levels, oldest first. None for any other generation.
    std::optional<std::vector<float>> record(float level, quint64 generation);

    // The silence rule, for the current generation (none for any other): a
    // level below threshold starts the silence timer at `at` when it is not
    // running and answers true once the silence has lasted `duration`,
    // clearing the timer so that the next full duration answers true again;
    // a level at or above threshold clears the timer.
    std::optional<bool> updateSilence(float level, float threshold,
                                      ContinuousClock::Duration duration,
                                      ContinuousClock::Instant at, quint64 generation);

    // Moves the generation on and clears the levels and the silence timer.
    Reset invalidateAndReset();

private:
    void resetLocked();

    mutable std::mutex mutex_;
    quint64 generation_ = 0;
    std::vector<float> levels_;
    std::optional<ContinuousClock::Instant> silenceStartTime_;
};

} // namespace velmora
