/*
 * Turns per-frame speaker probabilities into speech segments, with separate state for each slot. A
 * chunk goes through two passes: finalized frames advance the stored scratches and then the
 * cursor, while tentative frames run on copies of the scratches, so their segments can be
 * discarded and rebuilt with the next chunk. walkFrames finds the runs of speech, updateSegments
 * decides what is settled or still pending, and emitSegment stores and reports the result. Methods
 * working on the shared state take the timeline's lock first, and speaker locks are taken inside
 * it.
 */
#include "DiarizerTimeline.h"

#include "DiarizerTimelineError.h"

#include <cmath>
#include <utility>

namespace kestrune {

// Where one segment-building pass sends the segments it emits.
struct DiarizerTimeline::Emission {
    std::vector<DiarizerSegment>& finalized;
    std::vector<DiarizerSegment>& tentative;
};

namespace {

// Marks a frame or slot that is not held, so it cannot be mistaken for a real probability of 0.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

DiarizerTimelineConfig validated(DiarizerTimelineConfig config) {
    config.validate();
    return config;
}

} // namespace

// scratches_ is sized from config_, so config_ must stay declared ahead of it; members initialize
// in declaration order.
DiarizerTimeline::DiarizerTimeline(DiarizerTimelineConfig config)
    : config_(validated(std::move(config)))
    , scratches_(static_cast<std::size_t>(config_.numSpeakers)) {}

// Resumes from the saved cursor and open runs, so the next chunk continues where the snapshot
// ended. Speakers are rebuilt as new objects with new ids.
DiarizerTimeline::DiarizerTimeline(const Snapshot& snapshot, DiarizerTimelineConfig config)
    : config_(validated(std::move(config)))
    , finalizedPredictions_(snapshot.finalizedPredictions.begin(),
                            snapshot.finalizedPredictions.end())
    , tentativePredictions_(snapshot.tentativePredictions)
    , finalizedCursorFrame_(snapshot.numFinalizedFrames)
    , scratches_(snapshot.scratches) {
    // A snapshot from a timeline with other slots still gives one scratch per slot.
    scratches_.resize(static_cast<std::size_t>(config_.numSpeakers));
    if (config_.storeSegments) {
        for (const auto& [slot, speaker] : snapshot.speakers) {
            speakers_.emplace(slot, std::make_shared<DiarizerSpeaker>(speaker));
        }
    }
}

DiarizerTimeline::DiarizerTimeline(const ConfiguredSnapshot& configured)
    : DiarizerTimeline(configured.snapshot, configured.config) {}

// Delegating first leaves config_ and scratches_ ready for the rebuild. Predictions that do not
// fill whole frames make the constructor throw.
DiarizerTimeline::DiarizerTimeline(std::vector<float> finalizedPredictions,
                                   std::vector<float> tentativePredictions,
                                   DiarizerTimelineConfig config, bool isComplete)
    : DiarizerTimeline(std::move(config)) {
    const std::lock_guard lock(mutex_);
    rebuildUnlocked(std::move(finalizedPredictions), std::move(tentativePredictions), false,
                    isComplete);
}

DiarizerTimeline::DiarizerTimeline(std::vector<float> allPredictions, DiarizerTimelineConfig config,
                                   bool isComplete)
    : DiarizerTimeline(std::move(allPredictions), {}, std::move(config), isComplete) {}

std::vector<float> DiarizerTimeline::finalizedPredictions() const {
    const std::lock_guard lock(mutex_);
    return {finalizedPredictions_.begin(), finalizedPredictions_.end()};
}

std::vector<float> DiarizerTimeline::tentativePredictions() const {
    const std::lock_guard lock(mutex_);
    return tentativePredictions_;
}

std::int64_t DiarizerTimeline::numFinalizedFrames() const {
    const std::lock_guard lock(mutex_);
    // The cursor also counts frames already trimmed from storage, so this can exceed the number of
    // frames finalizedPredictions() returns.
    return finalizedCursorFrame_;
}

std::int64_t DiarizerTimeline::numTentativeFrames() const {
    const std::lock_guard lock(mutex_);
    return frameCount(tentativePredictions_.size());
}

std::int64_t DiarizerTimeline::numFrames() const {
    const std::lock_guard lock(mutex_);
    return finalizedCursorFrame_ + frameCount(tentativePredictions_.size());
}

DiarizerTimeline::SpeakerMap DiarizerTimeline::speakers() const {
    const std::lock_guard lock(mutex_);
    // The map is a copy, but its pointers lead to the live speakers, so changes made through them
    // show in the timeline.
    return speakers_;
}

bool DiarizerTimeline::hasSegments() const {
    const std::lock_guard lock(mutex_);
    for (const auto& [slot, speaker] : speakers_) {
        if (speaker->hasSegments()) {
            return true;
        }
    }
    return false;
}

float DiarizerTimeline::finalizedDuration() const {
    const std::lock_guard lock(mutex_);
    return secondsForFrames(finalizedCursorFrame_);
}

float DiarizerTimeline::tentativeDuration() const {
    const std::lock_guard lock(mutex_);
    return secondsForFrames(frameCount(tentativePredictions_.size()));
}

float DiarizerTimeline::duration() const {
    const std::lock_guard lock(mutex_);
    return secondsForFrames(finalizedCursorFrame_ + frameCount(tentativePredictions_.size()));
}

int DiarizerTimeline::speakerCapacity() const {
    // Needs no lock, because no method here changes config_ after construction.
    return config_.numSpeakers;
}

DiarizerTimelineUpdate DiarizerTimeline::addPredictions(std::vector<float> finalizedPredictions,
                                                        std::vector<float> tentativePredictions) {
    const std::lock_guard lock(mutex_);
    // The sizes are read before the vectors are moved from. Rounding down here does no harm to
    // misaligned input, which _addChunkUnlocked rejects.
    const std::int64_t finalizedFrames = frameCount(finalizedPredictions.size());
    const std::int64_t tentativeFrames = frameCount(tentativePredictions.size());
    const DiarizerChunkResult chunk(finalizedCursorFrame_, std::move(finalizedPredictions),
                                    finalizedFrames, std::move(tentativePredictions),
                                    tentativeFrames);
    return _addChunkUnlocked(chunk);
}

DiarizerTimelineUpdate DiarizerTimeline::addChunk(const DiarizerChunkResult& chunk) {
    const std::lock_guard lock(mutex_);
    return _addChunkUnlocked(chunk);
}

DiarizerTimelineUpdate DiarizerTimeline::_addChunkUnlocked(const DiarizerChunkResult& chunk) {
    const std::span<const float> finalized = chunk.finalizedPredictions();
    const std::span<const float> tentative = chunk.tentativePredictions();
    // Comes before any change, so a throw leaves the timeline as it was.
    verifyPredictionCounts(finalized, tentative);

    // An unset limit also compares unequal to 0 and so stores everything. With a limit of 0
    // nothing is stored, yet segments are still built, since they are made from the chunk's own
    // values.
    if (config_.maxStoredFrames != 0) {
        finalizedPredictions_.insert(finalizedPredictions_.end(), finalized.begin(),
                                     finalized.end());
        trimPredictions();
    }
    tentativePredictions_.assign(tentative.begin(), tentative.end());
    // The last chunk's tentative segments were provisional and are built again below; leaving them
    // would duplicate them.
    for (const auto& [slot, speaker] : speakers_) {
        speaker->clearTentative(true);
    }

    DiarizerTimelineUpdate update{{}, {}, chunk};
    // Frames are numbered from the cursor, so it must advance between the two passes. With the
    // cursor at 100 and 10 finalized frames, the first pass covers 100 to 109 and the tentative
    // one starts at 110.
    updateSegments(finalized, true, false, update.finalizedSegments, update.tentativeSegments);
    finalizedCursorFrame_ += chunk.finalizedFrameCount();
    updateSegments(tentative, false, true, update.finalizedSegments, update.tentativeSegments);
    return update;
}

void DiarizerTimeline::finalize() {
    const std::lock_guard lock(mutex_);
    _finalizeUnlocked();
}

void DiarizerTimeline::_finalizeUnlocked() {
    finalizedPredictions_.insert(finalizedPredictions_.end(), tentativePredictions_.begin(),
                                 tentativePredictions_.end());
    // The count must be taken before the tentative values are cleared.
    finalizedCursorFrame_ += frameCount(tentativePredictions_.size());
    tentativePredictions_.clear();
    for (const auto& [slot, speaker] : speakers_) {
        speaker->finalize();
    }
    // The append above ignores the storage limit, so trimming follows it; a limit of 0 empties the
    // store again.
    trimPredictions();
}

void DiarizerTimeline::resetKeepingSpeakersWhere(const SpeakerPredicate& predicate) {
    const std::lock_guard lock(mutex_);
    // The predicate runs with the timeline's lock held. Speakers it rejects leave the map, and the
    // reset then empties the segment lists of those that stay.
    std::erase_if(speakers_, [&predicate](const auto& entry) { return !predicate(*entry.second); });
    _resetUnlocked(true);
}

void DiarizerTimeline::reset(bool keepingSpeakers) {
    const std::lock_guard lock(mutex_);
    _resetUnlocked(keepingSpeakers);
}

void DiarizerTimeline::_resetUnlocked(bool keepingSpeakers) {
    finalizedPredictions_.clear();
    tentativePredictions_.clear();
    finalizedCursorFrame_ = 0;
    // Open runs hold absolute frame numbers, so they cannot carry over once the cursor restarts at
    // 0.
    scratches_.assign(static_cast<std::size_t>(config_.numSpeakers), SegmentScratch{});
    if (!keepingSpeakers) {
        speakers_.clear();
        return;
    }
    for (const auto& [slot, speaker] : speakers_) {
        speaker->reset();
    }
}

DiarizerTimelineUpdate DiarizerTimeline::rebuild(std::vector<float> finalizedPredictions,
                                                 std::vector<float> tentativePredictions,
                                                 bool keepingSpeakers, bool isComplete) {
    const std::lock_guard lock(mutex_);
    return rebuildUnlocked(std::move(finalizedPredictions), std::move(tentativePredictions),
                           keepingSpeakers, isComplete);
}

DiarizerTimelineUpdate DiarizerTimeline::rebuildUnlocked(std::vector<float> finalizedPredictions,
                                                         std::vector<float> tentativePredictions,
                                                         bool keepingSpeakers, bool isComplete) {
    // Checked before the reset, so misaligned input throws while the old contents are still whole.
    verifyPredictionCounts(finalizedPredictions, tentativePredictions);
    _resetUnlocked(keepingSpeakers);
    finalizedPredictions_.assign(finalizedPredictions.begin(), finalizedPredictions.end());
    // Copied rather than moved, because the passes below and the returned chunk still need the
    // arguments.
    tentativePredictions_ = tentativePredictions;

    const std::int64_t finalizedFrames = frameCount(finalizedPredictions.size());
    const std::int64_t tentativeFrames = frameCount(tentativePredictions.size());
    std::vector<DiarizerSegment> finalizedSegments;
    std::vector<DiarizerSegment> tentativeSegments;
    // Works on the full argument, not on the store, so a small storage limit does not cost any
    // segments. The reset left the cursor at 0, which is this pass's first frame.
    updateSegments(finalizedPredictions, true, false, finalizedSegments, tentativeSegments);
    finalizedCursorFrame_ = finalizedFrames;
    updateSegments(tentativePredictions, false, true, finalizedSegments, tentativeSegments);

    // Completing changes the timeline, not the lists gathered above: segments found in the
    // tentative pass are still returned as tentative.
    if (isComplete) {
        _finalizeUnlocked();
    } else {
        trimPredictions();
    }
    return DiarizerTimelineUpdate{
        std::move(finalizedSegments), std::move(tentativeSegments),
        DiarizerChunkResult(0, std::move(finalizedPredictions), finalizedFrames,
                            std::move(tentativePredictions), tentativeFrames)};
}

void DiarizerTimeline::rollback(const Snapshot& snapshot, bool keepingSpeakers) {
    const std::lock_guard lock(mutex_);
    finalizedPredictions_.assign(snapshot.finalizedPredictions.begin(),
                                 snapshot.finalizedPredictions.end());
    tentativePredictions_ = snapshot.tentativePredictions;
    finalizedCursorFrame_ = snapshot.numFinalizedFrames;
    scratches_ = snapshot.scratches;
    // The snapshot may come from a timeline with another slot count, while updateSegments indexes
    // one scratch per configured slot.
    scratches_.resize(static_cast<std::size_t>(config_.numSpeakers));
    for (auto entry = speakers_.begin(); entry != speakers_.end();) {
        const auto saved = snapshot.speakers.find(entry->first);
        if (saved != snapshot.speakers.end()) {
            // Speakers are restored in place, so pointers held by callers stay attached to the
            // timeline. keepingSpeakers is passed on as keepingName, which leaves the current name
            // alone.
            entry->second->rollback(saved->second, keepingSpeakers);
            ++entry;
        } else if (!keepingSpeakers) {
            // erase() returns the next entry, which is why the loop header does not advance the
            // iterator.
            entry = speakers_.erase(entry);
        } else {
            ++entry;
        }
    }
}

DiarizerTimeline::Snapshot DiarizerTimeline::takeSnapshot() const {
    const std::lock_guard lock(mutex_);
    Snapshot snapshot{{},
                      {finalizedPredictions_.begin(), finalizedPredictions_.end()},
                      tentativePredictions_,
                      finalizedCursorFrame_,
                      scratches_};
    // Each speaker is copied under its own lock while the timeline's lock is held, so no chunk can
    // be added midway.
    for (const auto& [slot, speaker] : speakers_) {
        snapshot.speakers.emplace(slot, speaker->takeSnapshot());
    }
    return snapshot;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::upsertSpeaker(std::optional<std::string> name,
                                                                 std::optional<int> atIndex) {
    const std::lock_guard lock(mutex_);
    // Without stored segments the timeline keeps no speakers, so there is nothing to create or
    // name.
    if (!config_.storeSegments) {
        return nullptr;
    }
    const std::optional<int> slot = chooseSlotUnlocked(atIndex);
    if (!slot) {
        return nullptr;
    }
    // Reached only with an explicit index, since the automatic choice picks a free slot. The name
    // is replaced even when none is given, which clears the old one.
    if (const auto existing = speakers_.find(*slot); existing != speakers_.end()) {
        existing->second->rename(std::move(name));
        return existing->second;
    }
    auto speaker = std::make_shared<DiarizerSpeaker>(*slot, std::move(name));
    speakers_.emplace(*slot, speaker);
    return speaker;
}

std::shared_ptr<DiarizerSpeaker>
DiarizerTimeline::upsertSpeaker(std::shared_ptr<DiarizerSpeaker> speaker,
                                std::optional<int> atIndex, bool transferCurrentSegment) {
    const std::lock_guard lock(mutex_);
    if (!config_.storeSegments || !speaker) {
        return nullptr;
    }
    const std::optional<int> slot = chooseSlotUnlocked(atIndex);
    if (!slot) {
        return nullptr;
    }
    SegmentScratch& scratch = scratches_[static_cast<std::size_t>(*slot)];
    if (transferCurrentSegment) {
        const auto existing = speakers_.find(*slot);
        // Only an open run has a current segment to hand over. The scratch itself is left alone,
        // so the rest of the run goes to the new speaker.
        if (scratch.speaking && existing != speakers_.end()) {
            const std::int64_t openStart = scratch.startFrame;
            // A segment belonging to the open run starts no earlier than the run. With the run
            // open since frame 40, a last segment [40, 55) moves over, while [10, 30) stays with
            // the old speaker.
            const std::optional<DiarizerSegment> current = existing->second->popLastIf(
                [openStart](const DiarizerSegment& last) { return last.startFrame >= openStart; });
            if (current) {
                speaker->append(*current);
            }
        }
    } else {
        // Forgets the open run and any held-back segment, so speech from before the change is not
        // credited to the new speaker.
        scratch = SegmentScratch{};
    }
    // Replaces whoever held the slot; the old speaker lives on only through pointers held
    // elsewhere. Reassigning then makes the speaker's own index agree with its map key.
    speakers_.insert_or_assign(*slot, speaker);
    speaker->reassign(*slot);
    return speaker;
}

std::shared_ptr<DiarizerSpeaker> DiarizerTimeline::removeSpeaker(int atIndex,
                                                                 bool clearCurrentSegment) {
    const std::lock_guard lock(mutex_);
    if (atIndex < 0 || atIndex >= config_.numSpeakers) {
        return nullptr;
    }
    // Done even when the slot has no speaker yet, as a run may be open before its first segment is
    // emitted. If the scratch is kept, the run's segment later creates a new speaker in this slot.
    if (clearCurrentSegment) {
        scratches_[static_cast<std::size_t>(atIndex)] = SegmentScratch{};
    }
    const auto existing = speakers_.find(atIndex);
    if (existing == speakers_.end()) {
        return nullptr;
    }
    std::shared_ptr<DiarizerSpeaker> removed = std::move(existing->second);
    speakers_.erase(existing);
    return removed;
}

float DiarizerTimeline::probability(int speaker, std::int64_t frame) const {
    const std::lock_guard lock(mutex_);
    const std::int64_t storedFrames = frameCount(finalizedPredictions_.size());
    // Only the newest stored frames can be read. With the cursor at 1000 and 300 frames stored,
    // the valid range is 700 to 999.
    if (speaker < 0 || speaker >= config_.numSpeakers || frame >= finalizedCursorFrame_ ||
        frame < finalizedCursorFrame_ - storedFrames) {
        return notANumber;
    }
    // Shifts the absolute frame to the first stored one: in that example frame 750 is stored frame
    // 50, and slot 2 of 4 reads value 202.
    const auto storedIndex =
        static_cast<std::size_t>(frame - (finalizedCursorFrame_ - storedFrames));
    return finalizedPredictions_[storedIndex * static_cast<std::size_t>(config_.numSpeakers) +
                                 static_cast<std::size_t>(speaker)];
}

float DiarizerTimeline::tentativeProbability(int speaker, std::int64_t frame) const {
    const std::lock_guard lock(mutex_);
    // Tentative frames start at the cursor: with the cursor at 1000 and 10 tentative frames, 1000
    // to 1009 are valid.
    if (speaker < 0 || speaker >= config_.numSpeakers || frame < finalizedCursorFrame_ ||
        frame - finalizedCursorFrame_ >= frameCount(tentativePredictions_.size())) {
        return notANumber;
    }
    const auto index = static_cast<std::size_t>(frame - finalizedCursorFrame_);
    return tentativePredictions_[index * static_cast<std::size_t>(config_.numSpeakers) +
                                 static_cast<std::size_t>(speaker)];
}

// Both buffers must hold whole frames, or later slots would read values of the wrong speaker. The
// slot count is a divisor here and must not be 0.
void DiarizerTimeline::verifyPredictionCounts(std::span<const float> finalized,
                                              std::span<const float> tentative) const {
    const auto n = static_cast<std::size_t>(config_.numSpeakers);
    if (finalized.size() % n != 0) {
        throw DiarizerTimelineError(DiarizerTimelineError::Case::misalignedFinalizedPredictions,
                                    static_cast<std::int64_t>(finalized.size()),
                                    config_.numSpeakers);
    }
    if (tentative.size() % n != 0) {
        throw DiarizerTimelineError(DiarizerTimelineError::Case::misalignedTentativePredictions,
                                    static_cast<std::int64_t>(tentative.size()),
                                    config_.numSpeakers);
    }
}

void DiarizerTimeline::updateSegments(std::span<const float> predictions, bool isFinalized,
                                      bool addTrailingTentative,
                                      std::vector<DiarizerSegment>& finalizedOut,
                                      std::vector<DiarizerSegment>& tentativeOut) {
    // An empty tentative batch still goes on, because a held-back segment or an open run from the
    // finalized frames has to be reported.
    if (predictions.empty() && !addTrailingTentative) {
        return;
    }
    Emission emission{finalizedOut, tentativeOut};
    const std::int64_t base = finalizedCursorFrame_;
    const std::int64_t batchEnd = base + frameCount(predictions.size());
    const std::int64_t pads = config_.onsetPadFrames + config_.offsetPadFrames;
    // A segment is settled once no later run can merge with it. With the batch ending at 100, pads
    // of 2 and 2 and minFramesOff 5, the limit is 91: a segment ending at 90 reaches 95 at most,
    // while a run starting at frame 100 begins at 98 after padding.
    const std::int64_t finalizeLimit =
        isFinalized ? batchEnd - config_.minFramesOff - pads : minimumFrame;

    for (int slot = 0; slot < config_.numSpeakers; ++slot) {
        SegmentScratch& stored = scratches_[static_cast<std::size_t>(slot)];
        // The walk changes a copy, which is written back only for finalized frames. Tentative
        // frames are walked again once they arrive as finalized, and must not count twice.
        SegmentScratch scratch = stored;
        walkFrames(slot, predictions, base, isFinalized, scratch, emission);

        if (isFinalized) {
            if (scratch.hasSegment && scratch.endFrame < finalizeLimit) {
                emitSegment(slot, scratch.startFrame, scratch.endFrame, scratch.activitySum,
                            scratch.activeFrameCount, true, emission);
                // The sums restart at 0 because the next accepted run adds to them.
                scratch.hasSegment = false;
                scratch.activitySum = 0.0f;
                scratch.activeFrameCount = 0;
            }
            stored = scratch;
            continue;
        }

        // A tentative batch reports what is pending and leaves the scratch alone.
        if (scratch.hasSegment) {
            // Still mergeable with later speech, so it is reported as tentative even if it ended
            // within finalized frames.
            emitSegment(slot, scratch.startFrame, scratch.endFrame, scratch.activitySum,
                        scratch.activeFrameCount, false, emission);
        }
        if (!addTrailingTentative || !scratch.speaking) {
            continue;
        }
        // Treats the open run as if it stopped at the end of the batch, with the usual offset
        // padding.
        const std::int64_t tailEnd = batchEnd + config_.offsetPadFrames;
        // Too short even when counted from the start of the segment it continues, so nothing is
        // reported yet.
        if (tailEnd < scratch.startFrame + pads + config_.minFramesOn) {
            continue;
        }
        // The open run is long enough by itself, so it is joined with the segment it continues, if
        // there is one, and both sums enter the mean.
        if (tailEnd >= scratch.unmergedStartFrame + pads + config_.minFramesOn) {
            emitSegment(slot, scratch.startFrame, tailEnd,
                        scratch.activitySum + scratch.unmergedActivitySum,
                        scratch.activeFrameCount + scratch.unmergedActiveFrameCount, false,
                        emission);
        } else {
            // The run only reached the minimum through the earlier segment it continues. That
            // segment is reported with its old end and without the run's frames.
            emitSegment(slot, scratch.startFrame, scratch.endFrame, scratch.activitySum,
                        scratch.activeFrameCount, false, emission);
        }
    }
}

// Steps one slot through the batch, starting a run above the onset threshold and keeping it open
// down to the offset threshold. A finished run is held back as a segment rather than emitted,
// since a run that soon follows may extend it.
void DiarizerTimeline::walkFrames(int slot, std::span<const float> predictions, std::int64_t base,
                                  bool isFinalized, SegmentScratch& scratch, Emission& emission) {
    const auto n = static_cast<std::size_t>(config_.numSpeakers);
    const std::int64_t pads = config_.onsetPadFrames + config_.offsetPadFrames;
    const std::size_t frames = predictions.size() / n;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::int64_t frame = base + static_cast<std::int64_t>(i);
        const float p = predictions[i * n + static_cast<std::size_t>(slot)];

        if (scratch.speaking) {
            if (p >= config_.offsetThreshold) {
                // The run's sums stay apart from the segment's until it proves long enough, so
                // dropping it needs no subtraction.
                scratch.unmergedActivitySum += evaluateActivity(config_.activityType, p);
                scratch.unmergedActiveFrameCount += 1;
                continue;
            }
            // Below the offset threshold, or not a number: the run ends.
            const std::int64_t end = frame + config_.offsetPadFrames;
            scratch.speaking = false;
            // The pads cancel out, so this asks for at least minFramesOn frames of speech. With
            // onset at 10, silence at 14, pads of 1 and 2 and minFramesOn 4, end is 16 and the
            // bound is 9 + 3 + 4 = 16: kept as [9, 16).
            if (end >= scratch.unmergedStartFrame + pads + config_.minFramesOn) {
                scratch.endFrame = end;
                // Adds rather than assigns, because the run may continue an earlier segment.
                // Silent frames in the gap are not counted.
                scratch.activitySum += scratch.unmergedActivitySum;
                scratch.activeFrameCount += scratch.unmergedActiveFrameCount;
                scratch.hasSegment = true;
            } else {
                // Too short: dropped; a held-back segment it continued comes back.
                scratch.hasSegment =
                    scratch.endFrame >= scratch.startFrame + pads + config_.minFramesOn;
            }
            continue;
        }

        // Written as a negation so that a NaN probability does not start a run.
        if (!(p > config_.onsetThreshold)) {
            continue;
        }
        // The padded start can reach back before this batch, and before frame 0 at the start of
        // the timeline.
        scratch.unmergedStartFrame = frame - config_.onsetPadFrames;
        scratch.unmergedActivitySum = evaluateActivity(config_.activityType, p);
        scratch.unmergedActiveFrameCount = 1;
        scratch.speaking = true;
        // With nothing held back the segment starts with this run. Every branch leaves hasSegment
        // false, so an open run and a held-back segment never coexist.
        if (!scratch.hasSegment) {
            scratch.startFrame = scratch.unmergedStartFrame;
        } else if (scratch.endFrame + config_.minFramesOff >= scratch.unmergedStartFrame) {
            // Close enough: the run continues the held-back segment.
            scratch.hasSegment = false;
        } else {
            // The gap is too wide to bridge, so the held-back segment is complete. It must be
            // emitted before its start and sums are overwritten for the new run.
            emitSegment(slot, scratch.startFrame, scratch.endFrame, scratch.activitySum,
                        scratch.activeFrameCount, isFinalized, emission);
            scratch.startFrame = scratch.unmergedStartFrame;
            scratch.activitySum = 0.0f;
            scratch.activeFrameCount = 0;
            scratch.hasSegment = false;
        }
    }
}

void DiarizerTimeline::emitSegment(int slot, std::int64_t startFrame, std::int64_t endFrame,
                                   float activitySum, std::int64_t activeFrameCount,
                                   bool isFinalized, Emission& emission) {
    // The mean covers speech frames only, not the padding; the count check avoids dividing by
    // zero.
    const float activity =
        activeFrameCount >= 1 ? activitySum / static_cast<float>(activeFrameCount) : 0.0f;
    const DiarizerSegment segment(slot, startFrame, endFrame, isFinalized,
                                  config_.frameDurationSeconds, activity);
    // Storing is optional, but the segment is reported to the caller's list below in either case.
    if (config_.storeSegments) {
        if (const auto existing = speakers_.find(slot); existing != speakers_.end()) {
            existing->second->append(segment);
        } else {
            // A slot gets its speaker with its first segment, unnamed until someone names it.
            auto speaker = std::make_shared<DiarizerSpeaker>(slot);
            speaker->append(segment);
            speakers_.emplace(slot, std::move(speaker));
        }
    }
    (isFinalized ? emission.finalized : emission.tentative).push_back(segment);
}

void DiarizerTimeline::trimPredictions() {
    // An unset limit means unlimited storage.
    if (!config_.maxStoredFrames) {
        return;
    }
    const auto kept = static_cast<std::size_t>(*config_.maxStoredFrames) *
                      static_cast<std::size_t>(config_.numSpeakers);
    // Drops the oldest values and leaves the cursor alone. With a limit of 100 frames and 4 slots,
    // 440 values lose the first 40, which is 10 whole frames.
    if (finalizedPredictions_.size() > kept) {
        finalizedPredictions_.erase(finalizedPredictions_.begin(),
                                    finalizedPredictions_.end() -
                                        static_cast<std::ptrdiff_t>(kept));
    }
}

// An explicit index is checked for range only and may name an occupied slot, so the caller decides
// whether to rename or replace.
std::optional<int> DiarizerTimeline::chooseSlotUnlocked(std::optional<int> atIndex) const {
    if (atIndex) {
        if (*atIndex < 0 || *atIndex >= config_.numSpeakers) {
            return std::nullopt;
        }
        return atIndex;
    }
    // Picks the lowest free slot, which may be one a removed speaker left; with no slot free the
    // result is empty.
    for (int slot = 0; slot < config_.numSpeakers; ++slot) {
        if (!speakers_.contains(slot)) {
            return slot;
        }
    }
    return std::nullopt;
}

// Rounds down, so the result is exact only for sizes that pass verifyPredictionCounts.
std::int64_t DiarizerTimeline::frameCount(std::size_t valueCount) const noexcept {
    return static_cast<std::int64_t>(valueCount / static_cast<std::size_t>(config_.numSpeakers));
}

float DiarizerTimeline::secondsForFrames(std::int64_t frames) const noexcept {
    return config_.frameDurationSeconds * static_cast<float>(frames);
}

} // namespace kestrune
