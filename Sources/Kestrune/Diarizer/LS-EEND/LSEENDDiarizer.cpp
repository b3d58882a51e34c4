/*
 * Streams audio through an LS-EEND model into a diarizer timeline. Audio is queued in the feature
 * session, which hands out model inputs chunk by chunk; flush runs them and passes the
 * probabilities to the timeline in one batch. Session, model and timeline are set up together by
 * install and need a model before audio can be processed. Finalizing first drains the session with
 * silence, and enrollment uses the same path but works from snapshots so that it can be undone.
 */
#include "LSEENDDiarizer.h"

#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "LSEENDError.h"

#include <algorithm>
#include <map>
#include <set>

namespace kestrune {

namespace {

DiarizerTimelineConfig configOrDefault(const std::optional<DiarizerTimelineConfig>& config) {
    return config.value_or(DiarizerTimelineConfig::defaultConfig(1, 0.1f));
}

// Slots and frame duration come from the model whatever the caller set. Pads and minimum lengths
// are stored in frames and stay as they are, so a pad of 2 frames lasts 0.16 s at 0.08 s per frame
// but 0.2 s at 0.1 s.
DiarizerTimelineConfig configForModel(DiarizerTimelineConfig config,
                                      const LSEENDMetadata& metadata) {
    config.numSpeakers = static_cast<int>(metadata.maxSpeakers);
    config.frameDurationSeconds = metadata.frameDurationSeconds;
    return config;
}

} // namespace

LSEENDDiarizer::LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig)
    : timeline_(std::make_unique<DiarizerTimeline>(configOrDefault(timelineConfig)))
    , timelineConfig_(configOrDefault(timelineConfig))
    , logger_(std::string(LoggerCategories::lseendDiarizer)) {}

LSEENDDiarizer::LSEENDDiarizer(std::shared_ptr<const LSEENDModel> model,
                               std::optional<DiarizerTimelineConfig> timelineConfig)
    : timelineConfig_(configForModel(configOrDefault(timelineConfig), model->metadata()))
    , logger_(std::string(LoggerCategories::lseendDiarizer)) {
    // Made in its own statement because the model is moved in the next one; the order in which
    // arguments of a single call are evaluated is not fixed. The model must not be null.
    auto session = std::make_unique<LSEENDFeatureProvider>(model->metadata(), std::nullopt);
    install(std::move(model), std::move(session));
}

LSEENDDiarizer::LSEENDDiarizer(ModelNames::LSEEND::Variant variant,
                               ModelNames::LSEEND::StepSize stepSize,
                               std::optional<DiarizerTimelineConfig> timelineConfig)
    : LSEENDDiarizer(LSEENDModel::loadFromHuggingFace(variant, stepSize, std::nullopt,
                                                      ml::MLComputeUnits::cpuOnly, {}),
                     std::move(timelineConfig)) {}

// Replaces the timeline, so segments and speakers of an earlier model are gone, and a timeline
// given through setTimeline is replaced too.
void LSEENDDiarizer::install(std::shared_ptr<const LSEENDModel> model,
                             std::unique_ptr<LSEENDFeatureProvider> session) {
    const LSEENDMetadata& metadata = model->metadata();
    timelineConfig_ = configForModel(timelineConfig_, metadata);
    timeline_ = std::make_unique<DiarizerTimeline>(timelineConfig_);
    session_ = std::move(session);
    // The metadata reference stays usable after this move, since the model object itself lives on
    // in model_.
    model_ = std::move(model);
    targetSampleRate_ = static_cast<int>(metadata.sampleRate);
    // A frame of 0.1 s gives 10 frames per second.
    modelFrameHz_ = 1.0 / static_cast<double>(metadata.frameDurationSeconds);
    numSpeakers_ = static_cast<int>(metadata.maxSpeakers);
    isAvailable_ = true;
    session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
}

void LSEENDDiarizer::initialize(std::shared_ptr<const LSEENDModel> model) {
    // The session is built before any member changes, so an exception here leaves the present
    // model and timeline in place.
    auto session = std::make_unique<LSEENDFeatureProvider>(model->metadata(), std::nullopt);
    install(std::move(model), std::move(session));
}

void LSEENDDiarizer::initialize(ModelNames::LSEEND::Variant variant,
                                ModelNames::LSEEND::StepSize stepSize,
                                const std::optional<std::filesystem::path>& cacheDirectory,
                                ml::MLComputeUnits computeUnits,
                                const DownloadProgressHandler& progressHandler) {
    std::shared_ptr<const LSEENDModel> model = LSEENDModel::loadFromHuggingFace(
        variant, stepSize, cacheDirectory, computeUnits, progressHandler);
    initialize(std::move(model));
}

void LSEENDDiarizer::setTimeline(std::unique_ptr<DiarizerTimeline> timeline) {
    // A null timeline is ignored, because the other methods use timeline_ without checking it.
    if (timeline) {
        timeline_ = std::move(timeline);
    }
}

void LSEENDDiarizer::addAudio(std::span<const float> samples,
                              std::optional<double> sourceSampleRate) {
    // Checked before the session, so empty input is accepted even when no model is loaded.
    if (samples.empty()) {
        return;
    }
    if (!session_) {
        throw LSEENDError::notInitialized();
    }
    session_->enqueueAudio(samples, sourceSampleRate, true);
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::process() {
    return flush(true, {});
}

std::optional<DiarizerTimelineUpdate>
LSEENDDiarizer::process(std::span<const float> samples, std::optional<double> sourceSampleRate) {
    addAudio(samples, sourceSampleRate);
    return flush(true, {});
}

// Runs all the ready chunks and gathers their rows first, so that one call yields a single
// timeline update. recordFrames is false only for the enrollment sample, which neither sets
// warm-up frames nor counts towards the frames fed.
std::optional<DiarizerTimelineUpdate>
LSEENDDiarizer::flush(bool recordFrames, const ProgressCallback& progressCallback) {
    if (!session_ || !model_) {
        throw LSEENDError::notInitialized();
    }
    const LSEENDMetadata& metadata = model_->metadata();
    // Samples by which one model step advances: hop length times subsampling gives one output
    // frame, times the frames per chunk.
    const std::int64_t samplesPerStep =
        metadata.hopLength * metadata.subsampling * metadata.chunkSize;
    const std::int64_t readySteps = session_->readyChunks();
    const std::int64_t total = readySteps * samplesPerStep;
    std::vector<float> predictions;
    predictions.reserve(
        static_cast<std::size_t>(readySteps * metadata.chunkSize * metadata.maxSpeakers));
    std::int64_t steps = 0;
    while (LSEENDInput* input = session_->emitNextChunk()) {
        if (recordFrames) {
            // Marks how much of this chunk still falls within the convolution delay. With a delay
            // of 9 and chunks of 4, successive chunks get 4, 4, 1 and then 0.
            input->setWarmupFrames(std::max<std::int64_t>(
                0, std::min(metadata.chunkSize, metadata.convDelay - framesFedToModel_)));
            framesFedToModel_ += metadata.chunkSize;
        }
        const std::vector<float> rows = model_->predict(*input);
        predictions.insert(predictions.end(), rows.begin(), rows.end());
        ++steps;
        if (progressCallback) {
            progressCallback(steps * samplesPerStep, total, steps);
        }
    }
    if (predictions.empty()) {
        return std::nullopt;
    }
    return timeline_->addPredictions(std::move(predictions), {});
}

void LSEENDDiarizer::flush(bool recordFrames, bool finalizeOnCompletion,
                           const ProgressCallback& progressCallback) {
    if (!session_) {
        throw LSEENDError::notInitialized();
    }
    if (finalizeOnCompletion) {
        // Draining must come before the flush, or the last real frames would still be waiting for
        // their look-ahead.
        session_->drainRightContextWithSilence(true);
    }
    flush(recordFrames, progressCallback);
    if (finalizeOnCompletion) {
        timeline_->finalize();
        finalized_ = true;
    }
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::finalizeSession() {
    // Tested before the session, so a repeated call is harmless and the silence is not fed twice.
    if (finalized_) {
        return std::nullopt;
    }
    if (!session_) {
        throw LSEENDError::notInitialized();
    }
    session_->drainRightContextWithSilence(true);
    std::optional<DiarizerTimelineUpdate> update = flush(true, {});
    timeline_->finalize();
    finalized_ = true;
    return update;
}

void LSEENDDiarizer::beginCompleteRun(std::optional<bool> keepingEnrolledSpeakers) {
    if (!session_ || !model_) {
        throw LSEENDError::notInitialized();
    }
    // Must be read before the timeline is reset below, which would clear the segments it asks
    // about. Speakers enrolled before any audio are thus kept by default, while a second recording
    // starts without the old ones.
    const bool keep = keepingEnrolledSpeakers.value_or(!timeline_->hasSegments());
    session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    timeline_->reset(keep);
}

DiarizerTimeline& LSEENDDiarizer::processComplete(std::span<const float> samples,
                                                  std::optional<double> sourceSampleRate,
                                                  std::optional<bool> keepingEnrolledSpeakers,
                                                  bool finalizeOnCompletion,
                                                  const ProgressCallback& progressCallback) {
    beginCompleteRun(keepingEnrolledSpeakers);
    addAudio(samples, sourceSampleRate);
    flush(true, finalizeOnCompletion, progressCallback);
    return *timeline_;
}

DiarizerTimeline& LSEENDDiarizer::processComplete(const std::filesystem::path& audioFileURL,
                                                  std::optional<bool> keepingEnrolledSpeakers,
                                                  bool finalizeOnCompletion,
                                                  const ProgressCallback& progressCallback) {
    beginCompleteRun(keepingEnrolledSpeakers);
    // The previous run has already been cleared here, so an error while reading the file does not
    // bring it back.
    session_->enqueueAudioFile(audioFileURL);
    flush(true, finalizeOnCompletion, progressCallback);
    return *timeline_;
}

// Works without a model as well, clearing just the counters and the timeline.
void LSEENDDiarizer::reset() {
    if (session_) {
        session_->reset();
    }
    framesFedToModel_ = 0;
    finalized_ = false;
    timeline_->reset(false);
}

// The timeline is left as it is and can still be read; processing throws notInitialized until a
// model is installed again.
void LSEENDDiarizer::cleanup() {
    if (session_) {
        session_->reset();
    }
    framesFedToModel_ = 0;
    finalized_ = false;
    model_.reset();
    session_.reset();
    modelFrameHz_.reset();
    numSpeakers_.reset();
    targetSampleRate_.reset();
    isAvailable_ = false;
}

// Flushes pending audio, runs the voice sample alone, then names the slot with the most speech in
// it. Failure to find a slot returns null after a rollback; success keeps the speakers and resets
// the rest of the timeline.
std::shared_ptr<DiarizerSpeaker> LSEENDDiarizer::enrollSpeaker(
    std::span<const float> samples, std::optional<double> sourceSampleRate,
    std::optional<std::string> named, bool overwritingAssignedSpeakerName) {
    if (!session_) {
        throw LSEENDError::notInitialized();
    }
    // Taken before the pending audio is flushed, so a rollback returns session and timeline to the
    // state the caller left them in.
    LSEENDFeatureProvider::Snapshot sessionSnapshot = session_->takeSnapshot();
    const DiarizerTimeline::Snapshot timelineSnapshot = timeline_->takeSnapshot();
    if (timeline_->hasSegments()) {
        logger_.warning("Enrolling speaker mid session. The timeline will be reset if successful.");
    }
    // Pushes earlier audio out first; otherwise its frames would be scored as part of the voice
    // sample.
    session_->drainRightContextWithSilence(true);
    flush(true, {});

    // Collected before the sample runs, so slots that the sample itself opens do not count as
    // taken. With a name given, only slots that already have a name are taken; without one, every
    // existing speaker is.
    std::set<int> taken;
    for (const auto& [slot, speaker] : timeline_->speakers()) {
        if (!named || speaker->name()) {
            taken.insert(slot);
        }
    }

    session_->enqueueAudio(samples, sourceSampleRate, false);
    session_->drainRightContextWithSilence(true);
    const std::optional<DiarizerTimelineUpdate> update = flush(false, {});

    // Moves the session snapshot away, so it may run only once; each use returns at once.
    const auto rollBack = [&] {
        session_->rollback(std::move(sessionSnapshot), false);
        timeline_->rollback(timelineSnapshot, false);
        return std::shared_ptr<DiarizerSpeaker>();
    };
    if (!update || update->finalizedSegments.empty()) {
        return rollBack();
    }
    std::map<int, float> scores;
    // Weighs segments by length: activity 0.8 over 50 frames and 0.6 over 10 add up to 40 + 6 = 46
    // for that slot.
    for (const DiarizerSegment& segment : update->finalizedSegments) {
        scores[segment.speakerIndex] +=
            segment.activity * static_cast<float>(segment.endFrame - segment.startFrame);
    }
    std::optional<int> best;
    // A free slot beats a taken one whatever the scores: free slot 2 with 12 wins over taken slot
    // 0 with 90. Between slots of the same kind the higher score wins, and a tie stays with the
    // lower slot, as the map is in ascending order.
    for (const auto& [slot, score] : scores) {
        if (!best) {
            best = slot;
            continue;
        }
        const bool candidateTaken = taken.contains(slot);
        const bool bestTaken = taken.contains(*best);
        if ((!candidateTaken && bestTaken) ||
            (candidateTaken == bestTaken && score > scores.at(*best))) {
            best = slot;
        }
    }
    // Without a name, a taken slot is acceptable.
    const bool overwrite = named ? overwritingAssignedSpeakerName : true;
    const DiarizerTimeline::SpeakerMap speakers = timeline_->speakers();
    const auto found = speakers.find(*best);
    // The slot can be absent from the map, as when storeSegments is false and the timeline holds
    // no speakers.
    if (found == speakers.end() || (!overwrite && taken.contains(*best))) {
        return rollBack();
    }
    found->second->setName(named);
    // Runs after naming and keeps speakers, so the new name survives while the sample's segments
    // do not remain. The local map still holds the speaker returned below.
    timeline_->reset(true);
    return found->second;
}

} // namespace kestrune
