#pragma once

#include <span>

namespace velmora {

// How loud a take is and whether its loudness ever moves, measured over
// 30 ms frames: the loudest 0.3 s (a syllable's length) against the quiet
// floor the take keeps most of the time (its 10th percentile frame).
// Speech rises well above its own floor with every word, even when it is
// quiet or over noise; silence never gets loud, and a hum, a fan or hiss
// stays at its floor. Whisper invents words for such takes, the more
// readily with a prompt, so the engine heeds it beside the decoder's own
// no-speech signals.
struct WhisperTakeLevel {
    // Below this the loudest 0.3 s is silence: a muted or unplugged
    // microphone, digital silence.
    static constexpr double silenceDecibels = -70.0;
    // A take whose loudest 0.3 s rises less than this over its floor holds
    // one steady sound and no syllable.
    static constexpr double steadyRiseDecibels = 6.0;

    // dBFS of the loudest 0.3 s and of the floor; -120 for no audio.
    double loudestDecibels = -120.0;
    double floorDecibels = -120.0;

    // The level of mono samples at sampleRate (at least one frame's worth
    // for a floor; shorter audio counts as silence).
    static WhisperTakeLevel measure(std::span<const float> samples, double sampleRate);

    bool isSilent() const { return loudestDecibels < silenceDecibels; }
    bool isSteady() const { return loudestDecibels - floorDecibels < steadyRiseDecibels; }

    bool operator==(const WhisperTakeLevel&) const = default;
};

} // namespace velmora
