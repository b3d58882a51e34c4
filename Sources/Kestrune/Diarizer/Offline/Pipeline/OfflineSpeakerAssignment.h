#pragma once

#include "Kestrune/Diarizer/Core/ChunkEmbedding.h"
#include "Kestrune/Diarizer/Offline/Core/SegmentationOutput.h"
#include "Kestrune/Diarizer/Offline/Core/TimedEmbedding.h"
#include "Kestrune/Diarizer/Offline/Core/VBxOutput.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrune {

// The steps of the offline diarizer between clustering and reconstruction:
// which embeddings train the clustering, one centroid per global speaker,
// the nearest centroid of every embedding, the per-window table the
// reconstruction reads and the public per-window embeddings. Pure functions
// without errors of their own; global speaker k is published as "S<k+1>".
class OfflineSpeakerAssignment {
public:
    using Vectors = std::vector<std::vector<double>>;

    // Ascending indices of the embeddings whose 256 values are all finite;
    // every index when none is.
    static std::vector<std::size_t>
    selectTrainingEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings);

    // VBx's own centroids when it changed the speaker count, else the
    // responsibility-weighted means of the speakers whose prior exceeds
    // 1e-7, else the means of the initial clusters.
    static Vectors computeCentroids(const Vectors& trainingEmbeddings, const VBxOutput& vbxOutput,
                                    const std::vector<std::int64_t>& initialClusters);

    // The mean of each distinct label's vectors, labels ascending; nothing
    // when the lists differ in length or are empty.
    static Vectors computeCentroidsFromClusters(const Vectors& embeddings,
                                                const std::vector<std::int64_t>& clusters);

    // The mean of all vectors as the single centroid; nothing for none.
    static Vectors computeFallbackCentroids(const Vectors& embeddings);

    // The centroid of largest cosine similarity for each embedding; ties go
    // to the lower index and a NaN score never wins. 0 for all without
    // centroids.
    static std::vector<std::int64_t> assignEmbeddings(const Vectors& embeddingFeatures,
                                                      const Vectors& centroids);

    // numChunks rows of numSpeakers global speaker indices, -2 where no
    // embedding was assigned; a later embedding for one slot wins.
    static std::vector<std::vector<std::int64_t>>
    buildChunkAssignments(const SegmentationOutput& segmentation,
                          const std::vector<TimedEmbedding>& timedEmbeddings,
                          const std::vector<std::int64_t>& assignments, std::int64_t clusterCount);

    // The embeddings labelled with their speaker ids; empty, with a warning,
    // when the two lists differ in length.
    static std::vector<ChunkEmbedding>
    buildPublicChunkEmbeddings(const std::vector<TimedEmbedding>& timedEmbeddings,
                               const std::vector<std::int64_t>& assignments,
                               const AppLogger& logger);

    // "S" followed by index + 1.
    static std::string speakerId(std::int64_t index);
};

} // namespace kestrune
