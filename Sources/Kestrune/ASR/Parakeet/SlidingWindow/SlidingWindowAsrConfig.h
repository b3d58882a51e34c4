#pragma once

#include "Kestrune/ASR/ASRConfig.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtConfig.h"

#include <cstdint>
#include <optional>

namespace kestrune {

// Window geometry and confirmation rule of the sliding-window recognizer.
// Audio is 16 kHz mono throughout, so seconds become samples by × 16000.
struct SlidingWindowAsrConfig {
    static constexpr std::int64_t sampleRate = 16000;
    // The model's fixed input: 15 s.
    static constexpr std::int64_t maxModelSamples = 240000;

    // New audio per window; the schedule advances by this much.
    double chunkSeconds = 11.0;
    // Carried for callers; the window schedule does not read it.
    double hypothesisChunkSeconds = 2.0;
    double leftContextSeconds = 2.0;
    double rightContextSeconds = 2.0;
    // Audio received in total before any window may be confirmed.
    double minContextForConfirmation = 10.0;
    double confirmationThreshold = 0.85;
    // Absent: the batch recognizer's default decoder settings.
    std::optional<TdtConfig> tdtConfig;

    static SlidingWindowAsrConfig defaultConfig();
    static SlidingWindowAsrConfig streaming();
    // Chunk and threshold as given, a hypothesis chunk of
    // min(chunkDuration × 0.5, 1.0), the other values of the default.
    static SlidingWindowAsrConfig custom(double chunkDuration, double confirmationThreshold);

    SlidingWindowAsrConfig applying(std::optional<TdtConfig> newTdtConfig) const;

    // Left, chunk and right context in samples, each truncated on its own.
    std::int64_t windowSamples() const;
    // Samples of one part, truncated toward zero.
    static std::int64_t samples(double seconds);
    // The batch recognizer's default configuration with tdtConfig applied.
    ASRConfig asrConfig() const;

    // Throws SlidingWindowAsrError::invalidConfiguration when a seconds value
    // is not finite or negative, when the chunk is shorter than one sample
    // (the schedule would never advance) or when the window exceeds the
    // model's input of 240000 samples.
    void validate() const;

    friend bool operator==(const SlidingWindowAsrConfig&, const SlidingWindowAsrConfig&) = default;
};

} // namespace kestrune
