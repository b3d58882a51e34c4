/*
 * Assigns speech segments to known speakers by embedding distance and creates a speaker when none
 * is close enough. assignSpeaker normalises the embedding, scans the stored speakers for the
 * closest one, and then either updates that speaker or, if the segment is long enough, stores a
 * new one under the next free number. findSpeaker and findMatchingSpeakers apply the same distance
 * to the same store without changing it. Speakers are returned as copies, so changing one does not
 * affect the store.
 */
#include "SpeakerManager.h"

#include "EmbeddingMath.h"
#include "Kestrune/Diarizer/Offline/Core/VDSPOperations.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/FloatText.h"
#include "SpeakerUtilities.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kestrune {

namespace {

constexpr float infinity = std::numeric_limits<float>::infinity();
// The weight a refined speaker's main embedding keeps.
constexpr float refinementAlpha = 0.9f;

} // namespace

// A null clock falls back to the system clock, so the methods below use clock_ without checking
// it.
SpeakerManager::SpeakerManager(float speakerThreshold, float embeddingThreshold,
                               float minSpeechDuration, float minEmbeddingUpdateDuration,
                               std::shared_ptr<const WallClock> clock)
    : speakerThreshold(speakerThreshold)
    , embeddingThreshold(embeddingThreshold)
    , minSpeechDuration(minSpeechDuration)
    , minEmbeddingUpdateDuration(minEmbeddingUpdateDuration)
    , logger_(std::string(LoggerCategories::speakerManager))
    , clock_(clock ? std::move(clock) : WallClock::systemShared()) {}

float SpeakerManager::thresholdOrDefault(std::optional<float> threshold) const {
    return threshold.value_or(speakerThreshold);
}

std::optional<Speaker>
SpeakerManager::assignSpeaker(const std::vector<float>& embedding, float speechDuration,
                              float /*confidence*/, std::optional<float> speakerThreshold,
                              const std::optional<std::string>& /*newName*/) {
    if (embedding.size() != embeddingSize) {
        logger_.error("Invalid embedding size: " + std::to_string(embedding.size()));
        return std::nullopt;
    }
    const std::vector<float> normalized = VDSPOperations::l2Normalize(embedding);
    // The parameter hides the member of the same name; the helper is what falls back to the
    // member.
    const float threshold = thresholdOrDefault(speakerThreshold);
    const SpeakerMatch closest = findClosestSpeaker(normalized);
    // Strictly below, unlike findSpeaker: with a threshold of 0.7, a distance of exactly 0.7 is a
    // match there but can lead to a new speaker here.
    if (closest.id && closest.distance < threshold) {
        updateExistingSpeaker(*closest.id, normalized, speechDuration, closest.distance);
        return speakers_.at(*closest.id);
    }
    // Checked only after matching, so a short segment still counts for a known speaker. The
    // negated form also turns away a NaN duration.
    if (!(speechDuration >= minSpeechDuration)) {
        logger_.debug("Audio segment too short (" +
                      FloatText::shortestWithFraction(speechDuration) + "s) to create new speaker");
        return std::nullopt;
    }
    return createSpeaker(normalized, speechDuration, closest.distance);
}

std::optional<Speaker> SpeakerManager::createSpeaker(const std::vector<float>& normalizedEmbedding,
                                                     float speechDuration, float closestDistance) {
    // Ids that loading or upserting put ahead of the counter are skipped, so
    // a created speaker never replaces a stored one. The largest number is
    // never handed out: it marks the counter as used up.
    constexpr std::int64_t exhausted = std::numeric_limits<std::int64_t>::max();
    // With the counter at 1 and the ids "1" and "2" stored, the loop stops at 3 and the counter
    // moves on to 4.
    std::int64_t number = nextSpeakerId_;
    while (number < exhausted && speakers_.contains(std::to_string(number))) {
        ++number;
    }
    if (number >= exhausted) {
        // Parking the counter at the maximum makes later calls fail at once without repeating the
        // scan.
        nextSpeakerId_ = exhausted;
        logger_.error("Cannot create a new speaker: no speaker id is left");
        return std::nullopt;
    }
    const std::string id = std::to_string(number);
    nextSpeakerId_ = number + 1;
    highestSpeakerId_ = std::max(highestSpeakerId_, number);

    const TimePoint now = clock_->now();
    Speaker speaker(id, "Speaker " + id, normalizedEmbedding, speechDuration, now, now, false,
                    *clock_);
    // Seeds the history; otherwise the next recomputation would build the main embedding without
    // this first segment. updateCount stays at its initial 1.
    speaker.addRawEmbedding(RawEmbedding(Uuid::random(), normalizedEmbedding, now), *clock_);
    const auto stored = speakers_.emplace(id, std::move(speaker)).first;
    logger_.info("Created new speaker " + id + " (distance to closest: " +
                 FloatText::shortestWithFraction(closestDistance) + ")");
    return stored->second;
}

// The id must be stored, since at() throws otherwise. The distance picks one of two tiers: with a
// speakerThreshold of 0.7 and an embeddingThreshold of 0.5, a distance of 0.3 refines the main
// embedding, while 0.6 only adds duration and touches updatedAt, leaving history and updateCount
// alone.
void SpeakerManager::updateExistingSpeaker(const std::string& speakerId,
                                           const std::vector<float>& embedding, float duration,
                                           float distance) {
    Speaker& speaker = speakers_.at(speakerId);
    if (distance < embeddingThreshold) {
        // Nothing is recorded for an embedding with too little energy, not even the duration.
        if (!(EmbeddingMath::sumOfSquares(embedding) > Speaker::energyFloor)) {
            return;
        }
        speaker.updateMainEmbedding(duration, embedding, Uuid::random(), refinementAlpha, *clock_);
        return;
    }
    speaker.duration += duration;
    speaker.updatedAt = clock_->now();
}

SpeakerManager::SpeakerMatch
SpeakerManager::findClosestSpeaker(const std::vector<float>& embedding) const {
    SpeakerMatch closest{std::nullopt, infinity};
    for (const auto& [id, speaker] : speakers_) {
        const float distance =
            SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        // Strict, so the first of equally close speakers stays, and a NaN or infinite distance is
        // never chosen; the id remains empty if nothing else qualifies.
        if (distance < closest.distance) {
            closest = {id, distance};
        }
    }
    return closest;
}

SpeakerManager::SpeakerMatch
SpeakerManager::findSpeaker(const std::vector<float>& embedding,
                            std::optional<float> speakerThreshold) const {
    const float threshold = thresholdOrDefault(speakerThreshold);
    const SpeakerMatch closest = findClosestSpeaker(embedding);
    if (closest.id && closest.distance <= threshold) {
        return closest;
    }
    // The distance of a near miss is not reported; the caller sees the same result as for an empty
    // store.
    return {std::nullopt, infinity};
}

std::vector<SpeakerManager::SpeakerDistance>
SpeakerManager::findMatchingSpeakers(const std::vector<float>& embedding,
                                     std::optional<float> speakerThreshold) const {
    const float threshold = thresholdOrDefault(speakerThreshold);
    std::vector<SpeakerDistance> matches;
    for (const auto& [id, speaker] : speakers_) {
        const float distance =
            SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        if (distance <= threshold) {
            matches.push_back({id, distance});
        }
    }
    // Closest first; equal distances keep the order in which the store was walked.
    std::ranges::stable_sort(matches, std::ranges::less(), &SpeakerDistance::distance);
    return matches;
}

std::vector<std::string> SpeakerManager::findSpeakers(const Predicate& predicate) const {
    std::vector<std::string> ids;
    for (const auto& [id, speaker] : speakers_) {
        if (predicate(speaker)) {
            ids.push_back(id);
        }
    }
    return ids;
}

bool SpeakerManager::hasSpeaker(const std::string& id) const {
    return speakers_.contains(id);
}

std::vector<std::string> SpeakerManager::speakerIds() const {
    std::vector<std::string> ids;
    ids.reserve(speakers_.size());
    for (const auto& entry : speakers_) {
        ids.push_back(entry.first);
    }
    return ids;
}

std::vector<Speaker> SpeakerManager::getSpeakerList() const {
    std::vector<Speaker> list;
    list.reserve(speakers_.size());
    // Copies each speaker with its embedding history, so the list stays valid when the store
    // changes.
    for (const auto& entry : speakers_) {
        list.push_back(entry.second);
    }
    return list;
}

std::optional<Speaker> SpeakerManager::getSpeaker(const std::string& id) const {
    const auto found = speakers_.find(id);
    if (found == speakers_.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace kestrune
