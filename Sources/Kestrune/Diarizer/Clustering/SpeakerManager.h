#pragma once

#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Time/WallClock.h"
#include "Kestrune/Shared/Uuid.h"
#include "Speaker.h"
#include "SpeakerInitializationMode.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The speaker database of the online diarizer: every known speaker by id,
// matched by cosine distance. assignSpeaker maps a chunk's embedding onto a
// stored speaker or creates one ("1", "2", ...); the other operations load,
// protect, merge, prune and inspect speakers.
//
// A value: a copy carries the whole database, and an operation changes only
// the instance it is called on. Not locked; one caller at a time. Speakers
// are kept in id order (plain string order), which decides ties between
// equally distant speakers, so results are reproducible. Nothing throws:
// refusals are logged under "SpeakerManager" and answered with an empty
// result.
class SpeakerManager {
public:
    using TimePoint = WallClock::TimePoint;
    using Predicate = std::function<bool(const Speaker&)>;

    // The only embedding length assignSpeaker accepts.
    static constexpr std::size_t embeddingSize = 256;

    struct SpeakerMatch {
        std::optional<std::string> id;
        float distance;
    };

    struct SpeakerDistance {
        std::string id;
        float distance;

        friend bool operator==(const SpeakerDistance&, const SpeakerDistance&) = default;
    };

    // `speakerToMerge` is to be folded into `destination`.
    struct MergePair {
        std::string speakerToMerge;
        std::string destination;

        friend bool operator==(const MergePair&, const MergePair&) = default;
    };

    struct GlobalSpeakerStats {
        std::int64_t totalSpeakers = 0;
        // Seconds.
        float totalDuration = 0;
        // Mean update count over 10, at most 1.
        float averageConfidence = 0;
        std::int64_t speakersWithHistory = 0;

        friend bool operator==(const GlobalSpeakerStats&, const GlobalSpeakerStats&) = default;
    };

    // Largest cosine distance (exclusive) at which an embedding joins a
    // stored speaker, unless a call gives its own.
    float speakerThreshold;
    // Cosine distance below which a matched speaker's embedding is refined.
    float embeddingThreshold;
    // Seconds: least speech that may create a speaker.
    float minSpeechDuration;
    // Seconds; kept for callers, read by no operation here.
    float minEmbeddingUpdateDuration;

    // An empty database whose records are stamped with `clock`'s time.
    SpeakerManager(float speakerThreshold, float embeddingThreshold, float minSpeechDuration,
                   float minEmbeddingUpdateDuration,
                   std::shared_ptr<const WallClock> clock = WallClock::systemShared());

    // Assignment and lookups.

    // The stored speaker strictly closer than the threshold, refined with
    // the embedding; else a new speaker when the speech is long enough; else
    // nothing. `confidence` and `newName` change nothing. The result is the
    // speaker as stored after the call.
    std::optional<Speaker> assignSpeaker(const std::vector<float>& embedding, float speechDuration,
                                         float confidence = 1.0f,
                                         std::optional<float> speakerThreshold = std::nullopt,
                                         const std::optional<std::string>& newName = std::nullopt);
    // The closest speaker at or within the threshold, the embedding used as
    // given; (nothing, infinity) when none.
    SpeakerMatch findSpeaker(const std::vector<float>& embedding,
                             std::optional<float> speakerThreshold = std::nullopt) const;
    // Every speaker at or within the threshold, nearest first.
    std::vector<SpeakerDistance>
    findMatchingSpeakers(const std::vector<float>& embedding,
                         std::optional<float> speakerThreshold = std::nullopt) const;
    std::vector<std::string> findSpeakers(const Predicate& predicate) const;
    bool hasSpeaker(const std::string& id) const;
    std::size_t speakerCount() const { return speakers_.size(); }
    // Sorted by plain string order ("10" before "2").
    std::vector<std::string> speakerIds() const;
    std::map<std::string, Speaker> getAllSpeakers() const { return speakers_; }
    std::vector<Speaker> getSpeakerList() const;
    std::optional<Speaker> getSpeaker(const std::string& id) const;

    // The number the next created speaker gets, and the largest numeric id
    // handed out or loaded.
    std::int64_t nextSpeakerId() const { return nextSpeakerId_; }
    std::int64_t highestSpeakerId() const { return highestSpeakerId_; }

    // Maintenance.

    // Stores the listed speakers (each must have a 256-value embedding); an
    // id already stored is handled as `mode` says, sparing permanent
    // speakers when `preserveIfPermanent`. The id counters then follow the
    // accepted speakers' numeric ids.
    void initializeKnownSpeakers(const std::vector<Speaker>& speakers,
                                 SpeakerInitializationMode mode = SpeakerInitializationMode::skip,
                                 bool preserveIfPermanent = true);
    // Empties the database, or keeps only the permanent speakers.
    void reset(bool keepIfPermanent = false);
    void upsertSpeaker(const Speaker& speaker);
    // Updates the speaker stored under `id` (keeping its creation time and
    // never clearing its permanence) or inserts a new one (its embedding
    // unit-normalised, named after its id when no name is given).
    void upsertSpeaker(const std::string& id, const std::optional<std::string>& name,
                       const std::vector<float>& currentEmbedding, float duration,
                       const std::vector<RawEmbedding>& rawEmbeddings, std::int64_t updateCount,
                       std::optional<TimePoint> createdAt, std::optional<TimePoint> updatedAt,
                       bool isPermanent);
    void makeSpeakerPermanent(const std::string& id);
    void revokePermanence(const std::string& id);
    void resetPermanentFlags();
    // Sorted by plain string order.
    std::vector<std::string> permanentSpeakerIds() const;
    // Folds the source into the destination and removes the source; nothing
    // when either is missing, they are the same, or the source is permanent
    // and `stopIfPermanent`.
    void mergeSpeaker(const std::string& sourceId, const std::string& destinationId,
                      const std::optional<std::string>& mergedName = std::nullopt,
                      bool stopIfPermanent = true);
    // Every pair of speakers strictly closer than the threshold; the later
    // speaker of a pair is to be folded into the earlier one unless the
    // later one is permanent.
    std::vector<MergePair> findMergeablePairs(std::optional<float> speakerThreshold = std::nullopt,
                                              bool excludeIfBothPermanent = true) const;
    void removeSpeaker(const std::string& id, bool keepIfPermanent = true);
    // Removes every speaker last updated strictly before `cutoff`.
    void removeSpeakersInactive(TimePoint cutoff, bool keepIfPermanent = true);
    // Removes every speaker last updated more than `seconds` ago.
    void removeSpeakersInactive(double seconds, bool keepIfPermanent = true);
    // Removes every speaker the predicate holds for; the predicate sees
    // every speaker, protected ones too.
    void removeSpeakers(const Predicate& predicate, bool keepIfPermanent = true);

    // Reassignment and statistics.

    // Moves the observation of `segmentId` from one speaker's history to the
    // end of another's, changing nothing else; false (and no change) when a
    // speaker or the segment is missing, or both ids are the same.
    bool reassignSegment(Uuid segmentId, const std::string& sourceId, const std::string& targetId);
    // The ids (not the display names) in plain string order.
    std::vector<std::string> getCurrentSpeakerNames() const;
    GlobalSpeakerStats getGlobalSpeakerStats() const;

private:
    SpeakerMatch findClosestSpeaker(const std::vector<float>& embedding) const;
    void updateExistingSpeaker(const std::string& speakerId, const std::vector<float>& embedding,
                               float duration, float distance);
    std::optional<Speaker> createSpeaker(const std::vector<float>& normalizedEmbedding,
                                         float speechDuration, float closestDistance);
    float thresholdOrDefault(std::optional<float> threshold) const;
    void removeEach(const Predicate& shouldRemove, bool keepIfPermanent, const std::string& reason);

    AppLogger logger_;
    std::map<std::string, Speaker> speakers_;
    std::int64_t nextSpeakerId_ = 1;
    std::int64_t highestSpeakerId_ = 0;
    std::shared_ptr<const WallClock> clock_;
};

} // namespace kestrune
