#pragma once

#include "Kestrune/Shared/Time/WallClock.h"
#include "Kestrune/Shared/Uuid.h"
#include "RawEmbedding.h"
#include "Speaker.h"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrune {

// Stateless operations on speaker embeddings and speaker records: the cosine
// distance the online diarizer matches speakers by, embedding checks, the
// rule deciding whether a segment joins and refines a speaker, and history
// upkeep on plain lists that returns new values. Nothing here throws;
// invalid input gives a neutral result and a line under the category
// "SpeakerUtilities".
class SpeakerUtilities {
public:
    using TimePoint = WallClock::TimePoint;

    // Thresholds of the assignment rule: distances are cosine distances,
    // durations seconds.
    struct AssignmentConfig {
        // At this distance or farther a segment is not assigned (below the
        // very-close distance it always is).
        float maxDistanceForAssignment;
        // An assigned segment refines the speaker only at this distance or
        // closer.
        float maxDistanceForUpdate;
        // Least duration for refining a speaker and for creating one.
        float minSpeakerDuration;
        // Least duration for assigning at an ordinary distance.
        float minSegmentDuration;

        static const AssignmentConfig macOS;
        static const AssignmentConfig iOS;
        // The preset in force: macOS.
        static const AssignmentConfig current;

        friend bool operator==(const AssignmentConfig&, const AssignmentConfig&) = default;
    };

    struct AssignmentDecision {
        bool shouldAssign = false;
        bool shouldUpdate = false;
        // 1 - distance.
        float confidence = 0;
        // One of the four reason texts below.
        std::string reason;

        friend bool operator==(const AssignmentDecision&, const AssignmentDecision&) = default;
    };

    static constexpr const char* veryHighConfidenceReason = "Very high confidence match";
    static constexpr const char* sufficientConfidenceReason = "Sufficient confidence and duration";
    static constexpr const char* distanceTooFarReason = "Distance too far";
    static constexpr const char* durationTooShortReason = "Duration too short";

    struct SpeakerCreationParams {
        std::string id;
        std::string name;
        float duration;
        std::vector<float> embedding;
        TimePoint createdAt;
        TimePoint updatedAt;

        // An absent name becomes "Speaker " and the id; the rest is stored
        // as given.
        SpeakerCreationParams(std::string id, const std::optional<std::string>& name,
                              float duration, std::vector<float> embedding, TimePoint createdAt,
                              TimePoint updatedAt);

        friend bool operator==(const SpeakerCreationParams&,
                               const SpeakerCreationParams&) = default;
    };

    // Success with the parameters, or the failure's message.
    using SpeakerCreationResult = std::variant<SpeakerCreationParams, std::string>;

    struct SpeakerUpdateResult {
        // Absent when the main embedding could not be blended.
        std::optional<std::vector<float>> updatedMainEmbedding;
        std::vector<RawEmbedding> updatedRawEmbeddings;
        float updatedDuration = 0;
        // True when the list holds more than two entries.
        bool shouldRecalculate = false;
    };

    struct ClosestSpeaker {
        std::optional<Speaker> speaker;
        float distance;
    };

    struct RawEmbeddingAddition {
        std::vector<RawEmbedding> updated;
        bool shouldRecalculate;
    };

    struct RawEmbeddingRemoval {
        std::vector<RawEmbedding> updated;
        std::optional<RawEmbedding> removed;
        bool shouldRecalculate;
    };

    struct SpeakerMerge {
        std::vector<RawEmbedding> mergedRaw;
        float mergedDuration;
        std::optional<std::vector<float>> newMainEmbedding;
    };

    // Below this distance a segment is assigned whatever its duration.
    static constexpr float veryCloseDistance = 0.2f;
    // The least magnitude every check here asks of an embedding.
    static constexpr float minimumMagnitude = 0.1f;
    // Squared norms within this of 1 are taken as unit length.
    static constexpr float unitNormTolerance = 0.001f;
    // History length kept by updateSpeakerWithSegment.
    static constexpr std::size_t historyLimit = 50;

    SpeakerUtilities() = delete;

    // 1 - cosine similarity, the similarity clamped to [-1, 1]; positive
    // infinity (with a line) when the vectors are empty, of different
    // lengths or of zero magnitude.
    static float cosineDistance(const std::vector<float>& first, const std::vector<float>& second);

    // False, with a line, for an empty vector, a magnitude not above
    // `minMagnitude`, or a non-finite component, checked in that order.
    static bool validateEmbedding(const std::vector<float>& embedding, float minMagnitude);

    static AssignmentDecision shouldAssignSpeaker(float distance, float duration,
                                                  const AssignmentConfig& config);

    // The first nearest candidate; none (at infinity) when no candidate is
    // comparable.
    static ClosestSpeaker findClosestSpeaker(const std::vector<float>& embedding,
                                             const std::vector<Speaker>& candidates);

    static SpeakerCreationResult
    validateSpeakerCreation(const std::string& id, const std::optional<std::string>& name,
                            float duration, const std::vector<float>& embedding,
                            const AssignmentConfig& config,
                            const WallClock& clock = WallClock::system());

    // A validated new speaker named "Speaker " and the id when no name is
    // given; nothing, with an error line, when validation fails.
    static std::optional<Speaker> createSpeaker(const std::string& id,
                                                const std::optional<std::string>& name,
                                                float duration, const std::vector<float>& embedding,
                                                const AssignmentConfig& config,
                                                const WallClock& clock = WallClock::system());

    // The unit-normalised blend alpha × current + (1 - alpha) × new of both
    // vectors unit-normalised.
    static std::optional<std::vector<float>> updateEmbedding(const std::vector<float>& current,
                                                             const std::vector<float>& newEmbedding,
                                                             float alpha);

    // The list with the observation appended, the first entry evicted at
    // `maxCapacity`; nothing for an invalid embedding or a capacity below 1.
    static std::optional<RawEmbeddingAddition>
    addRawEmbedding(const std::vector<RawEmbedding>& list, Uuid segmentId,
                    const std::vector<float>& embedding, TimePoint timestamp,
                    std::ptrdiff_t maxCapacity);

    static RawEmbeddingRemoval removeRawEmbedding(const std::vector<RawEmbedding>& list,
                                                  Uuid segmentId);

    static std::optional<SpeakerUpdateResult> updateSpeakerWithSegment(
        const std::vector<float>& currentMainEmbedding,
        const std::vector<RawEmbedding>& currentRawEmbeddings, float currentDuration,
        float segmentDuration, const std::vector<float>& segmentEmbedding, Uuid segmentId,
        float alpha, float minSegmentDuration, const WallClock& clock = WallClock::system());

    // Both histories joined, cut to the `maxCapacity` newest (newest first)
    // when longer; a negative capacity keeps nothing.
    static SpeakerMerge mergeSpeakers(const std::vector<RawEmbedding>& speaker1Raw,
                                      float speaker1Duration,
                                      const std::vector<RawEmbedding>& speaker2Raw,
                                      float speaker2Duration, std::ptrdiff_t maxCapacity);

    // The unit-normalised mean of the vectors as long as the first one.
    static std::optional<std::vector<float>>
    averageEmbeddings(const std::vector<std::vector<float>>& embeddings);
};

} // namespace kestrune
