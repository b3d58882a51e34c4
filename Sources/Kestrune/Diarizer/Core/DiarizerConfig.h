#pragma once

namespace kestrune {

// Settings of the online speaker diarizer.
struct DiarizerConfig {
    float clusteringThreshold = 0.7f;
    // Seconds.
    float minSpeechDuration = 1.0f;
    float minEmbeddingUpdateDuration = 2.0f;
    float minSilenceGap = 0.5f;
    float minActiveFramesCount = 10.0f;
    // Seconds of audio per chunk.
    float chunkDuration = 10.0f;
    // A fixed number of speakers, or -1 to let clustering decide.
    int numClusters = -1;

    friend bool operator==(const DiarizerConfig&, const DiarizerConfig&) = default;
};

} // namespace kestrune
