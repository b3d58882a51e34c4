// Loading, protecting, merging, pruning and resetting the speaker database.

#include "Kestrune/Shared/Text/IntegerText.h"
#include "SpeakerManager.h"
#include "SpeakerUtilities.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace kestrune {

namespace {

// The id counter after `number`; the largest number has none, and the
// counter stays there, which refuses further creation.
std::int64_t successor(std::int64_t number) {
    // The test comes before the addition because adding 1 to the largest value would be signed
    // overflow, which is undefined.
    return number == std::numeric_limits<std::int64_t>::max() ? number : number + 1;
}

} // namespace

// Each entry passes a size check and then a lookup by id, and `mode` matters only when that id is
// already stored. An entry that is refused or skipped leaves the loop early and so has no say in
// the id counters. Accepting "3", "12" and "alice" gives a highest id of 12 and a next id of 13.
void SpeakerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers,
                                             SpeakerInitializationMode mode,
                                             bool preserveIfPermanent) {
    // Clearing comes before loading. Permanent speakers may survive it when `preserveIfPermanent`
    // is set, so a listed speaker can still meet a stored one below, even in reset mode.
    if (mode == SpeakerInitializationMode::reset) {
        reset(preserveIfPermanent);
    }
    // Starting at 0 means that a negative id, or a list without numeric ids, leaves the counters
    // at 0 and 1.
    std::int64_t highestAccepted = 0;
    for (const Speaker& speaker : speakers) {
        if (speaker.currentEmbedding.size() != embeddingSize) {
            logger_.warning("Skipping speaker " + speaker.id + " - invalid embedding size: " +
                            std::to_string(speaker.currentEmbedding.size()));
            continue;
        }
        const auto stored = speakers_.find(speaker.id);
        if (stored == speakers_.end()) {
            speakers_.emplace(speaker.id, speaker);
        } else if (mode == SpeakerInitializationMode::merge) {
            if (stored->second.isPermanent && preserveIfPermanent) {
                logger_.warning("Failed to merge Speaker " + speaker.id + " into Speaker " +
                                stored->second.id +
                                " because the existing speaker is permanent. Skipping");
                continue;
            }
            logger_.warning("Speaker " + speaker.id +
                            " is already initialized. Merging with old speaker.");
            // The incoming record's name is handed over as the merged name, where mergeSpeaker
            // passes on whatever its caller chose.
            stored->second.mergeWith(speaker, speaker.name, *clock_);
        } else if (mode == SpeakerInitializationMode::overwrite ||
                   mode == SpeakerInitializationMode::reset) {
            // Reset mode shares this branch for two cases: a permanent speaker that survived the
            // clearing above, and an id that occurs twice in the list, where the later entry
            // replaces the earlier one unless that one is permanent and preserved.
            if (stored->second.isPermanent && preserveIfPermanent) {
                logger_.warning("Failed to overwrite Speaker " + speaker.id +
                                " because it is permanent. Skipping");
                continue;
            }
            logger_.warning("Speaker " + speaker.id +
                            " is already initialized. Overwriting old speaker.");
            // The whole record is replaced, including creation time and permanence flag, unlike an
            // upsert, which keeps both the creation time and a flag already set.
            stored->second = speaker;
        } else {
            logger_.warning("Speaker " + speaker.id +
                            " is already initialized. Skipping new speaker.");
            continue;
        }
        // An id that is not a number is stored like the others but does not move the counters.
        if (const std::optional<std::int64_t> number = IntegerText::signedDecimal(speaker.id)) {
            highestAccepted = std::max(highestAccepted, *number);
        }
        logger_.info("Initialized known speaker: " + speaker.id + " with " +
                     std::to_string(speaker.rawEmbeddings.size()) + " raw embeddings");
    }
    highestSpeakerId_ = highestAccepted;
    nextSpeakerId_ = successor(highestAccepted);
    logger_.info("Initialized with " + std::to_string(speakers_.size()) +
                 " known speakers, next ID will be: " + std::to_string(nextSpeakerId_));
}

// With `keepIfPermanent` the counters are worked out afresh from the survivors, so they can go
// down: if permanent "2" stays and ordinary "7" goes, the highest id becomes 2 and the next one 3.
// Without it the counters return to their initial values.
void SpeakerManager::reset(bool keepIfPermanent) {
    if (keepIfPermanent) {
        std::erase_if(speakers_, [](const auto& entry) { return !entry.second.isPermanent; });
        std::int64_t highest = 0;
        for (const auto& entry : speakers_) {
            if (const std::optional<std::int64_t> number =
                    IntegerText::signedDecimal(entry.first)) {
                highest = std::max(highest, *number);
            }
        }
        highestSpeakerId_ = highest;
        nextSpeakerId_ = successor(highest);
    } else {
        speakers_.clear();
        nextSpeakerId_ = 1;
        highestSpeakerId_ = 0;
    }
    logger_.info("Speaker database reset");
}

// Hands the record's fields to the other overload so that both follow the same rules. Name and
// times are present here, so a stored speaker takes over the name and update time, while its
// creation time still stays.
void SpeakerManager::upsertSpeaker(const Speaker& speaker) {
    upsertSpeaker(speaker.id, speaker.name, speaker.currentEmbedding, speaker.duration,
                  speaker.rawEmbeddings, speaker.updateCount, speaker.createdAt, speaker.updatedAt,
                  speaker.isPermanent);
}

void SpeakerManager::upsertSpeaker(const std::string& id, const std::optional<std::string>& name,
                                   const std::vector<float>& currentEmbedding, float duration,
                                   const std::vector<RawEmbedding>& rawEmbeddings,
                                   std::int64_t updateCount, std::optional<TimePoint> createdAt,
                                   std::optional<TimePoint> updatedAt, bool isPermanent) {
    // A stored speaker is changed in place. The embedding, history and count are taken as given,
    // `createdAt` is not used, and a missing `updatedAt` becomes the current time. The counters
    // need no change, since no id is added.
    if (const auto stored = speakers_.find(id); stored != speakers_.end()) {
        Speaker& speaker = stored->second;
        speaker.currentEmbedding = currentEmbedding;
        speaker.duration = duration;
        speaker.rawEmbeddings = rawEmbeddings;
        speaker.updateCount = updateCount;
        speaker.updatedAt = updatedAt.value_or(clock_->now());
        if (name) {
            speaker.name = *name;
        }
        // The flag can only be raised here. Passing false leaves a protected speaker protected;
        // revokePermanence and resetPermanentFlags are the ways to clear it.
        if (isPermanent) {
            speaker.isPermanent = true;
        }
        logger_.info("Updated existing speaker: " + id);
        return;
    }
    // The clock is read once, so that a new speaker without given times gets identical creation
    // and update times.
    const TimePoint now = clock_->now();
    Speaker speaker(id, name.value_or(id), currentEmbedding, duration, createdAt.value_or(now),
                    updatedAt.value_or(now), isPermanent, *clock_);
    // The constructor call takes neither count nor history, so both are set afterwards and before
    // the record is moved into the map.
    speaker.updateCount = updateCount;
    speaker.rawEmbeddings = rawEmbeddings;
    speakers_.emplace(id, std::move(speaker));
    // Inserting only raises the counters. With a highest id of 5 and a next id of 6, inserting "3"
    // changes neither, while inserting "9" makes them 9 and 10.
    if (const std::optional<std::int64_t> number = IntegerText::signedDecimal(id)) {
        highestSpeakerId_ = std::max(highestSpeakerId_, *number);
        nextSpeakerId_ = std::max(nextSpeakerId_, successor(*number));
    }
    logger_.info("Inserted new speaker: " + id);
}

void SpeakerManager::makeSpeakerPermanent(const std::string& id) {
    const auto stored = speakers_.find(id);
    if (stored == speakers_.end()) {
        logger_.warning("Failed to mark speaker " + id + " as permanent (speaker not found).");
        return;
    }
    logger_.info("Marking speaker " + id + " as permanent.");
    stored->second.isPermanent = true;
}

void SpeakerManager::revokePermanence(const std::string& id) {
    const auto stored = speakers_.find(id);
    if (stored == speakers_.end()) {
        logger_.warning("Failed to revoke permanence from speaker " + id + " (speaker not found).");
        return;
    }
    logger_.info("Revoking permanence from speaker " + id + ".");
    stored->second.isPermanent = false;
}

void SpeakerManager::resetPermanentFlags() {
    for (auto& entry : speakers_) {
        entry.second.isPermanent = false;
    }
}

std::vector<std::string> SpeakerManager::permanentSpeakerIds() const {
    return findSpeakers([](const Speaker& speaker) { return speaker.isPermanent; });
}

// All refusals come before the first change, so a refused merge leaves both speakers as they were.
// Only the source's permanence is tested: a permanent destination may take in others, because it
// is the source that disappears.
void SpeakerManager::mergeSpeaker(const std::string& sourceId, const std::string& destinationId,
                                  const std::optional<std::string>& mergedName,
                                  bool stopIfPermanent) {
    // Without this test a speaker would be merged with itself and then erased.
    if (sourceId == destinationId) {
        return;
    }
    const auto source = speakers_.find(sourceId);
    const auto destination = speakers_.find(destinationId);
    if (source == speakers_.end() || destination == speakers_.end()) {
        return;
    }
    if (stopIfPermanent && source->second.isPermanent) {
        return;
    }
    destination->second.mergeWith(source->second, mergedName, *clock_);
    // The source goes last because the merge reads from it. Erasing one map entry does not disturb
    // the destination.
    speakers_.erase(source);
}

// Compares each speaker with those after it in id order and only reports; nothing is merged. Pairs
// can overlap: if "1", "2" and "3" are all close, the result is 2 into 1, 3 into 1 and 3 into 2.
// Once 3 has been merged into 1 the last pair names a missing speaker, which mergeSpeaker ignores.
std::vector<SpeakerManager::MergePair>
SpeakerManager::findMergeablePairs(std::optional<float> speakerThreshold,
                                   bool excludeIfBothPermanent) const {
    const float threshold = thresholdOrDefault(speakerThreshold);
    std::vector<const Speaker*> speakers;
    speakers.reserve(speakers_.size());
    // Pointers avoid copying the embeddings and stay valid because the map does not change during
    // this call.
    for (const auto& entry : speakers_) {
        speakers.push_back(&entry.second);
    }
    std::vector<MergePair> pairs;
    for (std::size_t i = 0; i < speakers.size(); ++i) {
        for (std::size_t j = i + 1; j < speakers.size(); ++j) {
            const Speaker& first = *speakers[i];
            const Speaker& second = *speakers[j];
            if (excludeIfBothPermanent && first.isPermanent && second.isPermanent) {
                logger_.info("findMergeablePairs: Skipping " + first.id + " and " + second.id +
                             " as both are permanent");
                continue;
            }
            const float distance =
                SpeakerUtilities::cosineDistance(first.currentEmbedding, second.currentEmbedding);
            // Embeddings that cannot be compared have an infinite distance, which is below no
            // threshold, so they never form a pair.
            if (distance < threshold) {
                // A permanent second speaker becomes the destination, so it outlives an ordinary
                // first one. If both are permanent and such pairs are not excluded, the first is
                // likewise to be folded into the second.
                pairs.push_back(second.isPermanent ? MergePair{first.id, second.id}
                                                   : MergePair{second.id, first.id});
            }
        }
    }
    return pairs;
}

void SpeakerManager::removeSpeaker(const std::string& id, bool keepIfPermanent) {
    const auto stored = speakers_.find(id);
    if (stored == speakers_.end()) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker not found)");
        return;
    }
    if (keepIfPermanent && stored->second.isPermanent) {
        logger_.warning("Failed to remove speaker: " + id + " (Speaker is permanent)");
        return;
    }
    // The id counters stay as they are, so removing a speaker does not by itself free its number.
    speakers_.erase(stored);
    logger_.info("Removing speaker: " + id);
}

// A speaker updated exactly at the cut-off stays.
void SpeakerManager::removeSpeakersInactive(TimePoint cutoff, bool keepIfPermanent) {
    removeEach([cutoff](const Speaker& speaker) { return speaker.updatedAt < cutoff; },
               keepIfPermanent, " due to inactivity");
}

// Turns the age into a cut-off of now minus `seconds` and passes it to the other overload. At
// 12:00:00 an age of 90 gives 11:58:30. A negative age puts the cut-off in the future.
void SpeakerManager::removeSpeakersInactive(double seconds, bool keepIfPermanent) {
    // NaN has to leave here: it would fail both range tests below and reach the conversion to
    // whole ticks, which has no defined result for it.
    if (std::isnan(seconds)) {
        // No time is that long ago.
        return;
    }
    // Beyond about 285 years either way the cut-off lies before every
    // stored time (nothing is removed) or after it (everything is).
    constexpr double longestSpan = 9.0e9;
    const TimePoint now = clock_->now();
    TimePoint cutoff;
    // The range is limited before rounding, because converting a floating value too large for the
    // tick type is undefined.
    if (seconds >= longestSpan) {
        cutoff = TimePoint::min();
    } else if (seconds <= -longestSpan) {
        cutoff = TimePoint::max();
    } else {
        const std::chrono::duration<double> span(seconds);
        const auto ticks = std::chrono::round<TimePoint::duration>(span).count();
        TimePoint::rep cutoffTicks = 0;
        // Even a span within the limit can carry the subtraction out of range when the clock's own
        // time is far from the epoch. A positive span then runs off the early end and a negative
        // one off the late end, hence the choice by sign.
        if (__builtin_sub_overflow(now.time_since_epoch().count(), ticks, &cutoffTicks)) {
            cutoff = ticks > 0 ? TimePoint::min() : TimePoint::max();
        } else {
            cutoff = TimePoint(TimePoint::duration(cutoffTicks));
        }
    }
    removeSpeakersInactive(cutoff, keepIfPermanent);
}

void SpeakerManager::removeSpeakers(const Predicate& predicate, bool keepIfPermanent) {
    removeEach(predicate, keepIfPermanent, " based on predicate");
}

// Walks a copy of the database, so erasing from the live map cannot invalidate the loop. The price
// is one copy of every speaker and history per call.
void SpeakerManager::removeEach(const Predicate& shouldRemove, bool keepIfPermanent,
                                const std::string& reason) {
    const std::map<std::string, Speaker> snapshot = speakers_;
    for (const auto& [id, speaker] : snapshot) {
        // The predicate stands first so that it is also called for protected speakers; swapping
        // the operands would hide them from it.
        if (!shouldRemove(speaker) || (keepIfPermanent && speaker.isPermanent)) {
            continue;
        }
        // `id` belongs to the copy and is therefore still valid for the log line after the erase.
        speakers_.erase(id);
        logger_.info("Removing speaker " + id + reason);
    }
}

} // namespace kestrune
