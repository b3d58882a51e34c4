#pragma once

namespace kestrune {

// Settings of the online speaker diarizer. Every field may be set; none is
// validated.
struct DiarizerConfig {
    // The speaker database matches an embedding to a stored speaker below
    // 1.2 times this cosine distance and refines the speaker below 0.8 times it.
    float clusteringThreshold = 0.7f;
    // Seconds: least duration of an emitted segment and of the speech that
    // may found a new speaker.
    float minSpeechDuration = 1.0f;
    // Seconds; handed to the speaker database, which only stores it.
    float minEmbeddingUpdateDuration = 2.0f;
    // Seconds; not consulted by the pipeline.
    float minSilenceGap = 0.5f;
    // A fixed number of speakers, or -1; not consulted by the pipeline.
    int numClusters = -1;
    // Least number of active frames for a local speaker to get an embedding,
    // an id and segments.
    float minActiveFramesCount = 10.0f;
    // Adds the speaker database and the timings to each result.
    bool debugMode = false;
    // Seconds of audio per chunk and overlap of consecutive chunks, both
    // rounded to whole seconds by the pipeline.
    float chunkDuration = 10.0f;
    float chunkOverlap = 0.0f;

    // The values above.
    static constexpr DiarizerConfig defaults() { return {}; }

    friend bool operator==(const DiarizerConfig&, const DiarizerConfig&) = default;
};

} // namespace kestrune
