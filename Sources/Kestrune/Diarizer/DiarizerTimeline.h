#pragma once

#include "DiarizerChunkResult.h"
#include "DiarizerSpeaker.h"
#include "DiarizerTimelineConfig.h"
#include "DiarizerTimelineUpdate.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrune {

// The bookkeeping half of a streaming diarizer. It stores per-frame speaker
// probabilities (frame-major, frames numbered from 0 at the first finalized
// frame), turns them incrementally into segments per slot with onset/offset
// hysteresis, padding and minimum on/off lengths, keeps one speaker per
// occupied slot and answers each call with the segments it closed and the
// complete current tentative set.
//
// Every public operation except config() and speakerCapacity() holds the
// timeline's lock for its whole duration; while holding it the timeline
// takes a speaker's lock for each speaker access, never the reverse. The
// protected operations whose names start with an underscore expect the lock
// to be held. Operations are virtual so a diarizer can extend the timeline.
class DiarizerTimeline {
public:
    static constexpr std::int64_t minimumFrame = std::numeric_limits<std::int64_t>::min();

    // Segment-building state of one slot, carried from one finalized batch
    // to the next.
    struct SegmentScratch {
        // A speech run is open.
        bool speaking = false;
        // A complete segment is held back because later speech may merge with it.
        bool hasSegment = false;
        // Start of the held-back segment, or of the open run when nothing is held back.
        std::int64_t startFrame = minimumFrame;
        // End (exclusive, padded) of the held-back segment.
        std::int64_t endFrame = minimumFrame;
        float activitySum = 0.0f;
        std::int64_t activeFrameCount = 0;
        // Padded start of the open run alone, and its own sums.
        std::int64_t unmergedStartFrame = minimumFrame;
        float unmergedActivitySum = 0.0f;
        std::int64_t unmergedActiveFrameCount = 0;

        friend bool operator==(const SegmentScratch&, const SegmentScratch&) = default;
    };

    using SpeakerMap = std::map<int, std::shared_ptr<DiarizerSpeaker>>;
    using SpeakerPredicate = std::function<bool(const DiarizerSpeaker&)>;

    struct Snapshot {
        std::map<int, DiarizerSpeaker::Snapshot> speakers;
        std::vector<float> finalizedPredictions;
        std::vector<float> tentativePredictions;
        std::int64_t numFinalizedFrames = 0;
        std::vector<SegmentScratch> scratches;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    struct ConfiguredSnapshot {
        DiarizerTimelineConfig config;
        Snapshot snapshot;
    };

    // Which speakers a caller may choose to keep across a reset; the reset
    // operations themselves take a flag or a predicate.
    enum class KeptOnReset {
        nothing,
        namedSpeakers,
        allSpeakers,
        speakersWithoutSegments,
        speakersWithSegments,
    };

    // An empty timeline. Throws std::invalid_argument when config has been
    // changed into an invalid one since it was made.
    explicit DiarizerTimeline(DiarizerTimelineConfig config);
    // A timeline restored from a snapshot; speakers (only when config stores
    // segments) are new objects with new ids.
    DiarizerTimeline(const Snapshot& snapshot, DiarizerTimelineConfig config);
    explicit DiarizerTimeline(const ConfiguredSnapshot& configured);
    // A timeline built from predictions as rebuild() builds it without kept
    // speakers. Throws DiarizerTimelineError for misaligned arrays.
    DiarizerTimeline(std::vector<float> finalizedPredictions,
                     std::vector<float> tentativePredictions, DiarizerTimelineConfig config,
                     bool isComplete);
    // The same with every frame finalized.
    DiarizerTimeline(std::vector<float> allPredictions, DiarizerTimelineConfig config,
                     bool isComplete);
    virtual ~DiarizerTimeline() = default;

    DiarizerTimeline(const DiarizerTimeline&) = delete;
    DiarizerTimeline& operator=(const DiarizerTimeline&) = delete;

    const DiarizerTimelineConfig& config() const noexcept { return config_; }

    virtual std::vector<float> finalizedPredictions() const;
    virtual std::vector<float> tentativePredictions() const;
    // Finalized frames received so far (not reduced by trimming).
    virtual std::int64_t numFinalizedFrames() const;
    virtual std::int64_t numTentativeFrames() const;
    virtual std::int64_t numFrames() const;
    virtual SpeakerMap speakers() const;
    virtual bool hasSegments() const;
    virtual float finalizedDuration() const;
    virtual float tentativeDuration() const;
    virtual float duration() const;
    virtual int speakerCapacity() const;

    // Appends finalized predictions that start at the finalized-frame
    // cursor and replaces the tentative ones. Throws DiarizerTimelineError
    // for misaligned arrays, leaving the timeline unchanged.
    virtual DiarizerTimelineUpdate addPredictions(std::vector<float> finalizedPredictions,
                                                  std::vector<float> tentativePredictions);
    virtual DiarizerTimelineUpdate addChunk(const DiarizerChunkResult& chunk);
    // Promotes all tentative frames and segments to finalized.
    virtual void finalize();
    // Clears predictions, cursor and scratches, keeping exactly the
    // speakers the predicate accepts (with emptied lists). The predicate
    // runs under the timeline's lock and must not call the timeline.
    virtual void resetKeepingSpeakersWhere(const SpeakerPredicate& predicate);
    // Clears predictions, cursor and scratches; keeps every speaker (with
    // emptied lists) or drops them all.
    virtual void reset(bool keepingSpeakers);
    // Recomputes everything from the given predictions. Throws
    // DiarizerTimelineError for misaligned arrays, leaving the timeline unchanged.
    virtual DiarizerTimelineUpdate rebuild(std::vector<float> finalizedPredictions,
                                           std::vector<float> tentativePredictions,
                                           bool keepingSpeakers, bool isComplete);
    // Restores predictions, cursor and scratches, and the lists of the
    // speakers present both now and in the snapshot (same objects). Without
    // keepingSpeakers also their names, and speakers added since are removed.
    virtual void rollback(const Snapshot& snapshot, bool keepingSpeakers);
    virtual Snapshot takeSnapshot() const;
    // Names the speaker at the slot (the lowest free slot when none is
    // given), creating it when needed; none for an invalid or unavailable
    // slot or when the timeline stores no segments.
    virtual std::shared_ptr<DiarizerSpeaker> upsertSpeaker(std::optional<std::string> name,
                                                           std::optional<int> atIndex);
    // Places a speaker object at the slot, replacing any speaker there. With
    // transferCurrentSegment the open segment passes from the replaced
    // speaker to the new one; otherwise the slot's scratch starts afresh.
    virtual std::shared_ptr<DiarizerSpeaker> upsertSpeaker(std::shared_ptr<DiarizerSpeaker> speaker,
                                                           std::optional<int> atIndex,
                                                           bool transferCurrentSegment);
    virtual std::shared_ptr<DiarizerSpeaker> removeSpeaker(int atIndex, bool clearCurrentSegment);
    // The stored finalized probability, or NaN outside the stored frames or slots.
    virtual float probability(int speaker, std::int64_t frame) const;
    // The current tentative probability, or NaN outside the tentative frames or slots.
    virtual float tentativeProbability(int speaker, std::int64_t frame) const;

protected:
    virtual DiarizerTimelineUpdate _addChunkUnlocked(const DiarizerChunkResult& chunk);
    virtual void _finalizeUnlocked();
    virtual void _resetUnlocked(bool keepingSpeakers);

private:
    struct Emission;

    void verifyPredictionCounts(std::span<const float> finalized,
                                std::span<const float> tentative) const;
    void updateSegments(std::span<const float> predictions, bool isFinalized,
                        bool addTrailingTentative, std::vector<DiarizerSegment>& finalizedOut,
                        std::vector<DiarizerSegment>& tentativeOut);
    void walkFrames(int slot, std::span<const float> predictions, std::int64_t base,
                    bool isFinalized, SegmentScratch& scratch, Emission& emission);
    void emitSegment(int slot, std::int64_t startFrame, std::int64_t endFrame, float activitySum,
                     std::int64_t activeFrameCount, bool isFinalized, Emission& emission);
    void trimPredictions();
    DiarizerTimelineUpdate rebuildUnlocked(std::vector<float> finalizedPredictions,
                                           std::vector<float> tentativePredictions,
                                           bool keepingSpeakers, bool isComplete);
    std::optional<int> chooseSlotUnlocked(std::optional<int> atIndex) const;
    std::int64_t frameCount(std::size_t valueCount) const noexcept;
    float secondsForFrames(std::int64_t frames) const noexcept;

    mutable std::mutex mutex_;
    const DiarizerTimelineConfig config_;
    SpeakerMap speakers_;
    // A deque: it grows without moving what it holds, and trimming drops
    // only the oldest values, so neither costs more as the stream grows.
    std::deque<float> finalizedPredictions_;
    std::vector<float> tentativePredictions_;
    std::int64_t finalizedCursorFrame_ = 0;
    std::vector<SegmentScratch> scratches_;
};

} // namespace kestrune
