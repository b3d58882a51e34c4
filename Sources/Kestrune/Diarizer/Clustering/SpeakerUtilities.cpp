/*
 * Computes with speaker embeddings: measures how far apart two are, decides whether a segment
 * belongs to a speaker, and builds, refines and merges the data a speaker record holds. Inputs are
 * not modified; results come back as new values, which the caller has to store. Creation and the
 * update functions run a new embedding through validateEmbedding before using it, and a refusal is
 * answered with an empty or failure result. Distances that cannot be computed for empty, unequal
 * or zero vectors are infinite, so they lose every comparison with a finite threshold. Apart from
 * constants, the only shared state is the logger.
 */
#include "SpeakerUtilities.h"

#include "EmbeddingMath.h"
#include "Kestrune/Diarizer/Offline/Core/VDSPOperations.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/FloatText.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace kestrune {

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();

// Built on first use, so it is ready even if another file's static initialisation calls in here,
// and C++ makes that first construction thread-safe.
const AppLogger& logger() {
    static const AppLogger instance{std::string(LoggerCategories::speakerUtilities)};
    return instance;
}

// Drops the front entry when the list is full and appends the new one: with capacity 3, a, b, c
// plus d becomes b, c, d. The emptiness test matters for capacity 0, where there would be no first
// entry to erase.
std::vector<RawEmbedding> appendingWithEviction(std::vector<RawEmbedding> list, RawEmbedding raw,
                                                std::size_t capacity) {
    if (list.size() >= capacity && !list.empty()) {
        list.erase(list.begin());
    }
    list.push_back(std::move(raw));
    return list;
}

} // namespace

const SpeakerUtilities::AssignmentConfig SpeakerUtilities::AssignmentConfig::macOS{0.65f, 0.45f,
                                                                                   4.0f, 1.0f};
const SpeakerUtilities::AssignmentConfig SpeakerUtilities::AssignmentConfig::iOS{0.55f, 0.45f, 4.0f,
                                                                                 1.0f};
// Has to stay below the definition it copies, because run-time initialisation within one file
// follows the order of definition.
const SpeakerUtilities::AssignmentConfig SpeakerUtilities::AssignmentConfig::current =
    SpeakerUtilities::AssignmentConfig::macOS;

// A missing name becomes "Speaker " plus the id, such as "Speaker 7"; a name that is given but
// empty is kept. The text is built from `this->id` because the parameter has already been moved
// from, which relies on the id member being initialised before the name.
SpeakerUtilities::SpeakerCreationParams::SpeakerCreationParams(
    std::string id, const std::optional<std::string>& name, float duration,
    std::vector<float> embedding, TimePoint createdAt, TimePoint updatedAt)
    : id(std::move(id))
    , name(name ? *name : "Speaker " + this->id)
    , duration(duration)
    , embedding(std::move(embedding))
    , createdAt(createdAt)
    , updatedAt(updatedAt) {}

// Gives 0 for the same direction, 1 for perpendicular vectors and 2 for opposite ones. For (3, 4)
// and (4, 3) the dot product is 24 and both lengths are 5, so the similarity is 0.96 and the
// distance about 0.04.
float SpeakerUtilities::cosineDistance(const std::vector<float>& first,
                                       const std::vector<float>& second) {
    if (first.empty() || first.size() != second.size()) {
        logger().error("Invalid embeddings: a.count=" + std::to_string(first.size()) +
                       ", b.count=" + std::to_string(second.size()));
        return infinity;
    }
    // Sums in double precision keep the distance of 256-value vectors
    // accurate to the last bits of the 32-bit result.
    double dot = 0;
    double firstSquares = 0;
    double secondSquares = 0;
    for (std::size_t index = 0; index < first.size(); ++index) {
        const double a = first[index];
        const double b = second[index];
        dot += a * b;
        firstSquares += a * a;
        secondSquares += b * b;
    }
    // Written as negated comparisons so that a NaN sum is caught together with zero; this also
    // keeps the division below from dividing by zero.
    if (!(firstSquares > 0) || !(secondSquares > 0)) {
        logger().warning("Zero magnitude embedding detected");
        return infinity;
    }
    // When both squared lengths are within the tolerance of 1, the dot product already serves as
    // the similarity and the roots and division are skipped.
    const bool bothUnit = std::fabs(firstSquares - 1) <= unitNormTolerance &&
                          std::fabs(secondSquares - 1) <= unitNormTolerance;
    const auto similarity = static_cast<float>(
        bothUnit ? dot : dot / (std::sqrt(firstSquares) * std::sqrt(secondSquares)));
    // Rounding can carry a similarity slightly past 1 or -1. Both ends are clamped so that the
    // distance stays between 0 and 2.
    if (similarity <= -1) {
        return 2;
    }
    // Written so that a not-a-number similarity stays one.
    return 1 - (similarity > 1 ? 1.0f : similarity);
}

bool SpeakerUtilities::validateEmbedding(const std::vector<float>& embedding, float minMagnitude) {
    if (embedding.empty()) {
        logger().error("Empty embedding");
        return false;
    }
    const float magnitude = std::sqrt(EmbeddingMath::sumOfSquares(embedding));
    // The negated form also refuses a NaN magnitude. The minimum itself is not enough; the
    // magnitude must exceed it.
    if (!(minMagnitude < magnitude)) {
        logger().warning("Low magnitude embedding: " + FloatText::shortestWithFraction(magnitude));
        return false;
    }
    // Still needed after the magnitude test, since an infinite magnitude is larger than any finite
    // minimum.
    if (!std::ranges::all_of(embedding, [](float value) { return std::isfinite(value); })) {
        logger().error("Embedding contains NaN or Inf");
        return false;
    }
    return true;
}

SpeakerUtilities::AssignmentDecision
SpeakerUtilities::shouldAssignSpeaker(float distance, float duration,
                                      const AssignmentConfig& config) {
    // Not clamped: a distance of 1.4 gives -0.4.
    const float confidence = 1 - distance;
    // A very close match is assigned however short the segment is; the duration only decides
    // whether the embedding may be updated.
    if (distance < veryCloseDistance) {
        return {true, duration >= config.minSpeakerDuration, confidence, veryHighConfidenceReason};
    }
    if (distance < config.maxDistanceForAssignment && duration >= config.minSegmentDuration) {
        const bool shouldUpdate =
            duration >= config.minSpeakerDuration && distance <= config.maxDistanceForUpdate;
        return {true, shouldUpdate, confidence, sufficientConfidenceReason};
    }
    // When both distance and duration rule the segment out, the distance is the reason reported.
    const char* reason =
        distance >= config.maxDistanceForAssignment ? distanceTooFarReason : durationTooShortReason;
    return {false, false, confidence, reason};
}

// The strict comparison lets the earliest of equally distant candidates win. Starting from
// infinity means that a candidate that cannot be compared is never chosen, so the result is empty
// if none can be.
SpeakerUtilities::ClosestSpeaker
SpeakerUtilities::findClosestSpeaker(const std::vector<float>& embedding,
                                     const std::vector<Speaker>& candidates) {
    const Speaker* closest = nullptr;
    float closestDistance = infinity;
    for (const Speaker& candidate : candidates) {
        const float distance = cosineDistance(embedding, candidate.currentEmbedding);
        if (distance < closestDistance) {
            closest = &candidate;
            closestDistance = distance;
        }
    }
    if (closest == nullptr) {
        return {std::nullopt, infinity};
    }
    return {*closest, closestDistance};
}

// Returns either the reason for refusal as text or the parameters for a new speaker, with a
// unit-length embedding and the same time for creation and update.
SpeakerUtilities::SpeakerCreationResult SpeakerUtilities::validateSpeakerCreation(
    const std::string& id, const std::optional<std::string>& name, float duration,
    const std::vector<float>& embedding, const AssignmentConfig& config, const WallClock& clock) {
    // A duration equal to the minimum passes, and the negated form refuses NaN.
    if (!(config.minSpeakerDuration <= duration)) {
        return "Duration " + FloatText::shortestWithFraction(duration) + " < minimum " +
               FloatText::shortestWithFraction(config.minSpeakerDuration);
    }
    if (!validateEmbedding(embedding, minimumMagnitude)) {
        return std::string("Invalid embedding: failed quality checks");
    }
    const TimePoint now = clock.now();
    return SpeakerCreationParams(id, name, duration, VDSPOperations::l2Normalize(embedding), now,
                                 now);
}

// Logs the refusal text and returns nothing, or builds the speaker from the checked parameters.
// The new speaker starts out not permanent.
std::optional<Speaker>
SpeakerUtilities::createSpeaker(const std::string& id, const std::optional<std::string>& name,
                                float duration, const std::vector<float>& embedding,
                                const AssignmentConfig& config, const WallClock& clock) {
    const SpeakerCreationResult result =
        validateSpeakerCreation(id, name, duration, embedding, config, clock);
    if (const auto* failure = std::get_if<std::string>(&result)) {
        logger().error("Failed to create speaker: " + *failure);
        return std::nullopt;
    }
    const auto& params = std::get<SpeakerCreationParams>(result);
    return Speaker(params.id, params.name, params.embedding, params.duration, params.createdAt,
                   params.updatedAt, false, clock);
}

// Blends the two directions, `alpha` being the weight of the current one. With 0.9, (1, 0) and (0,
// 1) blend to (0.9, 0.1), which is scaled to about (0.994, 0.110).
std::optional<std::vector<float>>
SpeakerUtilities::updateEmbedding(const std::vector<float>& current,
                                  const std::vector<float>& newEmbedding, float alpha) {
    if (current.empty() || current.size() != newEmbedding.size() ||
        !validateEmbedding(newEmbedding, minimumMagnitude)) {
        logger().error("Invalid embeddings for update");
        return std::nullopt;
    }
    // Both sides are brought to unit length first, so that `alpha` alone sets their weight and a
    // long vector cannot dominate.
    const std::vector<float> currentUnit = VDSPOperations::l2Normalize(current);
    const std::vector<float> newUnit = VDSPOperations::l2Normalize(newEmbedding);
    std::vector<float> blended(currentUnit.size());
    for (std::size_t index = 0; index < blended.size(); ++index) {
        blended[index] = alpha * currentUnit[index] + (1 - alpha) * newUnit[index];
    }
    return VDSPOperations::l2Normalize(blended);
}

std::optional<SpeakerUtilities::RawEmbeddingAddition>
SpeakerUtilities::addRawEmbedding(const std::vector<RawEmbedding>& list, Uuid segmentId,
                                  const std::vector<float>& embedding, TimePoint timestamp,
                                  std::ptrdiff_t maxCapacity) {
    if (!validateEmbedding(embedding, minimumMagnitude)) {
        logger().warning("Invalid embedding for segment " + segmentId.text());
        return std::nullopt;
    }
    // A list that may hold nothing has no room for the new entry either.
    if (maxCapacity < 1) {
        return std::nullopt;
    }
    // The capacity is at least 1 by now, so the cast cannot turn a negative number into a huge
    // one.
    std::vector<RawEmbedding> updated = appendingWithEviction(
        list, RawEmbedding(segmentId, embedding, timestamp), static_cast<std::size_t>(maxCapacity));
    const bool shouldRecalculate = updated.size() > 2;
    return RawEmbeddingAddition{std::move(updated), shouldRecalculate};
}

// An unknown segment gives back an unchanged copy, no removed entry and no recalculation.
// Recalculation is also not asked for when the last entry goes, as nothing is left to average.
SpeakerUtilities::RawEmbeddingRemoval
SpeakerUtilities::removeRawEmbedding(const std::vector<RawEmbedding>& list, Uuid segmentId) {
    std::vector<RawEmbedding> updated = list;
    const auto found = std::ranges::find(updated, segmentId, &RawEmbedding::segmentId);
    if (found == updated.end()) {
        return {std::move(updated), std::nullopt, false};
    }
    RawEmbedding removed = *found;
    updated.erase(found);
    const bool shouldRecalculate = !updated.empty();
    return {std::move(updated), std::move(removed), shouldRecalculate};
}

// Adds one segment to a speaker's history, main embedding and duration. A segment that is too
// short, has a NaN duration or has an unusable embedding yields nothing, so the caller keeps its
// current values.
std::optional<SpeakerUtilities::SpeakerUpdateResult> SpeakerUtilities::updateSpeakerWithSegment(
    const std::vector<float>& currentMainEmbedding,
    const std::vector<RawEmbedding>& currentRawEmbeddings, float currentDuration,
    float segmentDuration, const std::vector<float>& segmentEmbedding, Uuid segmentId, float alpha,
    float minSegmentDuration, const WallClock& clock) {
    if (!(segmentDuration >= minSegmentDuration) ||
        !validateEmbedding(segmentEmbedding, minimumMagnitude)) {
        return std::nullopt;
    }
    const std::vector<float> normalized = VDSPOperations::l2Normalize(segmentEmbedding);
    const TimePoint now = clock.now();
    if (!validateEmbedding(normalized, minimumMagnitude)) {
        logger().warning("Invalid embedding for segment " + segmentId.text());
        return std::nullopt;
    }
    SpeakerUpdateResult result;
    result.updatedRawEmbeddings = appendingWithEviction(
        currentRawEmbeddings, RawEmbedding(segmentId, normalized, now), historyLimit);
    // Can be empty, for example when the main embedding has another length, while the history and
    // duration in the same result have still moved on. Check it before storing.
    result.updatedMainEmbedding = updateEmbedding(currentMainEmbedding, normalized, alpha);
    result.updatedDuration = currentDuration + segmentDuration;
    result.shouldRecalculate = result.updatedRawEmbeddings.size() > 2;
    return result;
}

// Joins both histories, the first speaker's entries in front. Only if they exceed the capacity are
// they sorted newest first and cut: 3 and 4 entries with room for 5 lose the two oldest. The
// stable sort keeps the first speaker's entries ahead at equal times.
SpeakerUtilities::SpeakerMerge
SpeakerUtilities::mergeSpeakers(const std::vector<RawEmbedding>& speaker1Raw,
                                float speaker1Duration,
                                const std::vector<RawEmbedding>& speaker2Raw,
                                float speaker2Duration, std::ptrdiff_t maxCapacity) {
    std::vector<RawEmbedding> merged = speaker1Raw;
    merged.insert(merged.end(), speaker2Raw.begin(), speaker2Raw.end());
    // A negative capacity counts as 0, which drops every entry.
    const auto capacity = static_cast<std::size_t>(std::max<std::ptrdiff_t>(maxCapacity, 0));
    if (merged.size() > capacity) {
        std::ranges::stable_sort(merged, std::ranges::greater(), &RawEmbedding::timestamp);
        merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(capacity), merged.end());
    }
    // Collected after the cut, so dropped entries have no influence on the average.
    std::vector<std::vector<float>> embeddings;
    embeddings.reserve(merged.size());
    for (const RawEmbedding& raw : merged) {
        embeddings.push_back(raw.embedding);
    }
    return {std::move(merged), speaker1Duration + speaker2Duration, averageEmbeddings(embeddings)};
}

// The mean is scaled back to unit length because averaging different directions shortens it: (1,
// 0) and (0, 1) average to (0.5, 0.5), which becomes about (0.707, 0.707).
std::optional<std::vector<float>>
SpeakerUtilities::averageEmbeddings(const std::vector<std::vector<float>>& embeddings) {
    const std::optional<std::vector<float>> mean = EmbeddingMath::meanOfFirstLength(
        embeddings,
        [](const std::vector<float>& embedding) -> const std::vector<float>& { return embedding; });
    if (!mean) {
        return std::nullopt;
    }
    return VDSPOperations::l2Normalize(*mean);
}

} // namespace kestrune
