/*
 * Turns extracted embeddings into global speaker numbers and the tables built from them. Training
 * embeddings are selected first, centroids are averaged from them with the refined or the initial
 * clusters, and every embedding then goes to the centroid closest in direction. A centroid's
 * position in the list is the speaker number used from there on, so the list must not be reordered
 * between these steps. The functions share no state; lists are matched by index, and most size
 * mismatches lead to a default result instead of an error.
 */
#include "OfflineSpeakerAssignment.h"

#include <cmath>
#include <limits>
#include <map>

namespace kestrune {
namespace {

// Speakers whose weight in pi is not above this limit count as unused and get no centroid.
constexpr double activeSpeakerWeight = 1e-7;

// The loop follows the length of a, so b must be at least as long; assignEmbeddings compares the
// sizes before it calls this.
double dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

// For example, {3, 4} becomes {0.6, 0.8}. A zero vector, or one whose norm is NaN, comes back
// unchanged, which avoids a division by zero.
std::vector<double> unitLength(std::vector<double> vector) {
    const double squaredNorm = dot(vector, vector);
    if (squaredNorm > 0) {
        const double scale = 1.0 / std::sqrt(squaredNorm);
        for (double& value : vector) {
            value *= scale;
        }
    }
    return vector;
}

// Surplus elements of the longer vector are ignored, and the accumulator keeps its size.
void addScaled(std::vector<double>& accumulator, const std::vector<double>& vector, double scale) {
    for (std::size_t i = 0; i < accumulator.size() && i < vector.size(); ++i) {
        accumulator[i] += scale * vector[i];
    }
}

} // namespace

// Only the 256-dimensional vector is tested, not the PLDA features. Indices come back in rising
// order; if no embedding is finite, all are returned so that clustering still has input.
std::vector<std::size_t> OfflineSpeakerAssignment::selectTrainingEmbeddings(
    const std::vector<TimedEmbedding>& timedEmbeddings) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < timedEmbeddings.size(); ++i) {
        bool finite = true;
        for (const float value : timedEmbeddings[i].embedding256) {
            finite = finite && std::isfinite(value);
        }
        if (finite) {
            indices.push_back(i);
        }
    }
    if (indices.empty()) {
        for (std::size_t i = 0; i < timedEmbeddings.size(); ++i) {
            indices.push_back(i);
        }
    }
    return indices;
}

OfflineSpeakerAssignment::Vectors
OfflineSpeakerAssignment::computeCentroids(const Vectors& trainingEmbeddings,
                                           const VBxOutput& vbxOutput,
                                           const std::vector<std::int64_t>& initialClusters) {
    if (trainingEmbeddings.empty()) {
        return {};
    }
    const std::size_t dimension = trainingEmbeddings.front().size();
    // Centroids that the refinement marked as adjusted are used as they are. Otherwise they are
    // computed from the gamma weights, or from the initial clusters when there are no weights or
    // no active speakers.
    if (vbxOutput.wasAdjusted && !vbxOutput.centroids.empty()) {
        return vbxOutput.centroids;
    }
    if (vbxOutput.gamma.empty() || vbxOutput.pi.empty()) {
        return computeCentroidsFromClusters(trainingEmbeddings, initialClusters);
    }
    // Dropping unused speakers closes the gaps in the numbering: with pi of 0.6, 0 and 0.4,
    // speakers 0 and 2 are active and become centroids 0 and 1.
    std::vector<std::size_t> activeSpeakers;
    for (std::size_t s = 0; s < vbxOutput.pi.size(); ++s) {
        if (vbxOutput.pi[s] > activeSpeakerWeight) {
            activeSpeakers.push_back(s);
        }
    }
    if (activeSpeakers.empty()) {
        return computeCentroidsFromClusters(trainingEmbeddings, initialClusters);
    }
    const std::size_t rows = std::min(trainingEmbeddings.size(), vbxOutput.gamma.size());
    Vectors centroids;
    for (const std::size_t speaker : activeSpeakers) {
        std::vector<double> accumulator(dimension, 0.0);
        double weightSum = 0;
        for (std::size_t n = 0; n < rows; ++n) {
            const std::vector<double>& row = vbxOutput.gamma[n];
            // A row too short to cover this speaker counts as weight 0 instead of being read past
            // its end.
            const double weight = speaker < row.size() ? row[speaker] : 0.0;
            if (weight > 0) {
                weightSum += weight;
                addScaled(accumulator, trainingEmbeddings[n], weight);
            }
        }
        // Dividing by the weight sum gives a weighted mean: values 1 and 3 with weights 0.9 and
        // 0.1 yield 1.2. A speaker without any weight gets a zero vector, which keeps the
        // centroids in step with the active speakers.
        if (weightSum > 0) {
            for (double& value : accumulator) {
                value /= weightSum;
            }
        } else {
            accumulator.assign(dimension, 0.0);
        }
        centroids.push_back(std::move(accumulator));
    }
    return centroids;
}

OfflineSpeakerAssignment::Vectors
OfflineSpeakerAssignment::computeCentroidsFromClusters(const Vectors& embeddings,
                                                       const std::vector<std::int64_t>& clusters) {
    // Without exactly one label per embedding nothing can be averaged, and assignSpeakers answers
    // the empty result with the fallback centroid.
    if (embeddings.empty() || embeddings.size() != clusters.size()) {
        return {};
    }
    struct Sum {
        std::vector<double> total;
        double count = 0;
    };
    // The map sorts by label, so centroids follow rising labels with gaps closed: labels 5, 2, 5
    // give centroid 0 for label 2 and centroid 1 for label 5.
    std::map<std::int64_t, Sum> sums;
    for (std::size_t i = 0; i < embeddings.size(); ++i) {
        Sum& sum = sums[clusters[i]];
        if (sum.total.empty()) {
            sum.total.assign(embeddings[i].size(), 0.0);
        }
        addScaled(sum.total, embeddings[i], 1.0);
        sum.count += 1;
    }
    Vectors centroids;
    for (auto& [label, sum] : sums) {
        for (double& value : sum.total) {
            value /= sum.count;
        }
        centroids.push_back(std::move(sum.total));
    }
    return centroids;
}

// Produces one centroid, the plain mean of all embeddings, which amounts to assuming a single
// speaker.
OfflineSpeakerAssignment::Vectors
OfflineSpeakerAssignment::computeFallbackCentroids(const Vectors& embeddings) {
    if (embeddings.empty()) {
        return {};
    }
    std::vector<double> mean(embeddings.front().size(), 0.0);
    for (const std::vector<double>& embedding : embeddings) {
        addScaled(mean, embedding, 1.0);
    }
    for (double& value : mean) {
        value /= static_cast<double>(embeddings.size());
    }
    return {std::move(mean)};
}

// With both sides scaled to unit length the dot product is the cosine similarity, so the direction
// of a vector decides and not its magnitude.
std::vector<std::int64_t>
OfflineSpeakerAssignment::assignEmbeddings(const Vectors& embeddingFeatures,
                                           const Vectors& centroids) {
    if (embeddingFeatures.empty()) {
        return {};
    }
    if (centroids.empty()) {
        return std::vector<std::int64_t>(embeddingFeatures.size(), 0);
    }
    Vectors unitCentroids;
    unitCentroids.reserve(centroids.size());
    for (const std::vector<double>& centroid : centroids) {
        unitCentroids.push_back(unitLength(centroid));
    }
    std::vector<std::int64_t> assignments;
    assignments.reserve(embeddingFeatures.size());
    for (const std::vector<double>& feature : embeddingFeatures) {
        const std::vector<double> embedding = unitLength(feature);
        // Starting at minus infinity lets a negative score win too. NaN scores fail every
        // comparison, so an embedding that yields nothing else stays with speaker 0.
        double bestScore = -std::numeric_limits<double>::infinity();
        std::int64_t bestIndex = 0;
        for (std::size_t k = 0; k < unitCentroids.size(); ++k) {
            const std::vector<double>& centroid = unitCentroids[k];
            const bool comparable = !centroid.empty() && centroid.size() == embedding.size();
            if (comparable) {
                const double score = dot(embedding, centroid);
                // The strict comparison gives a tie to the lower speaker number.
                if (score > bestScore) {
                    bestScore = score;
                    bestIndex = static_cast<std::int64_t>(k);
                }
            } else if (bestScore < 0) {
                // A centroid of another length counts as a score of 0: it replaces a best score of
                // -0.2, but not one of 0.3.
                bestScore = 0;
                bestIndex = static_cast<std::int64_t>(k);
            }
        }
        assignments.push_back(bestIndex);
    }
    return assignments;
}

std::vector<std::vector<std::int64_t>> OfflineSpeakerAssignment::buildChunkAssignments(
    const SegmentationOutput& segmentation, const std::vector<TimedEmbedding>& timedEmbeddings,
    const std::vector<std::int64_t>& assignments, std::int64_t clusterCount) {
    const std::size_t chunkCount =
        static_cast<std::size_t>(std::max<std::int64_t>(0, segmentation.numChunks));
    const std::size_t speakerCount =
        static_cast<std::size_t>(std::max<std::int64_t>(0, segmentation.numSpeakers));
    // The value -2 marks a chunk's speaker slot that no embedding fills.
    std::vector<std::vector<std::int64_t>> table(chunkCount,
                                                 std::vector<std::int64_t>(speakerCount, -2));
    for (std::size_t i = 0; i < timedEmbeddings.size() && i < assignments.size(); ++i) {
        const std::int64_t chunk = timedEmbeddings[i].chunkIndex;
        const std::int64_t speaker = timedEmbeddings[i].speakerIndex;
        const std::int64_t assignment = assignments[i];
        // Entries outside the table or the cluster range are skipped without an error; with two
        // clusters, only assignments 0 and 1 are accepted. If two embeddings share a chunk and
        // speaker, the later one wins.
        if (chunk >= 0 && chunk < static_cast<std::int64_t>(chunkCount) && speaker >= 0 &&
            speaker < static_cast<std::int64_t>(speakerCount) && assignment >= 0 &&
            assignment < clusterCount) {
            table[static_cast<std::size_t>(chunk)][static_cast<std::size_t>(speaker)] = assignment;
        }
    }
    return table;
}

std::vector<ChunkEmbedding> OfflineSpeakerAssignment::buildPublicChunkEmbeddings(
    const std::vector<TimedEmbedding>& timedEmbeddings,
    const std::vector<std::int64_t>& assignments, const AppLogger& logger) {
    // Speakers are paired with embeddings by index, so with unequal lengths the labels could land
    // on the wrong embedding.
    if (timedEmbeddings.size() != assignments.size()) {
        logger.warning("buildPublicChunkEmbeddings: timedEmbeddings.count (" +
                       std::to_string(timedEmbeddings.size()) + ") " + "!= assignments.count (" +
                       std::to_string(assignments.size()) + "); chunkEmbeddings will be empty");
        return {};
    }
    std::vector<ChunkEmbedding> chunkEmbeddings;
    chunkEmbeddings.reserve(timedEmbeddings.size());
    for (std::size_t i = 0; i < timedEmbeddings.size(); ++i) {
        const TimedEmbedding& timed = timedEmbeddings[i];
        chunkEmbeddings.push_back(ChunkEmbedding{speakerId(assignments[i]), timed.chunkIndex,
                                                 timed.speakerIndex, timed.startTime, timed.endTime,
                                                 timed.embedding256, timed.rho128});
    }
    return chunkEmbeddings;
}

// Names count from 1 while indices count from 0, so index 0 becomes "S1".
std::string OfflineSpeakerAssignment::speakerId(std::int64_t index) {
    return "S" + std::to_string(index + 1);
}

} // namespace kestrune
