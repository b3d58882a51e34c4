#pragma once

namespace velmora {

// The settings of speech-aware segmentation. The defaults are the values the
// local engine, import diagnostics and file transcription use; live
// transcription pads by 0.15 s instead.
struct WhisperSpeechChunkingConfiguration {
    // Seconds per analysis frame.
    double frameDuration = 0.03;
    // Shortest merged speech region (seconds) that survives.
    double minimumSpeechDuration = 0.25;
    // Longest gap (seconds) between active frames that is bridged.
    double maximumSilenceGap = 0.7;
    // Seconds added before and after each kept region.
    double paddingDuration = 0.4;
    // Absolute floor of the activity threshold, as a linear sample value.
    float minimumAmplitude = 0.006F;
    // Activity threshold as a fraction of the loudest sample.
    float relativePeakThreshold = 0.08F;
    // Longest window (seconds) handed to the decoder.
    double maximumChunkDuration = 240.0;
    // Overlap (seconds) between the pieces of a split region.
    double overlapDuration = 15.0;

    bool operator==(const WhisperSpeechChunkingConfiguration&) const = default;
};

} // namespace velmora
