#pragma once

#include "Kestrune/Diarizer/DiarizerSpeaker.h"
#include "Kestrune/Diarizer/DiarizerTimeline.h"
#include "Kestrune/Diarizer/DiarizerTimelineUpdate.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kestrune {

// What a streaming end-to-end diarizer offers its callers: audio in, piece
// by piece or as a whole recording, and out a timeline of per-frame speaker
// probabilities and segments plus, per processing call, what that call
// added. A diarizer is held by reference and called by one caller at a
// time; its timeline guards itself.
class Diarizer {
public:
    // Called after each model step with (samples processed so far, samples
    // of all the steps that were ready when the run began, model steps done
    // so far); samples are counted at targetSampleRate(). An empty function
    // means no progress is wanted.
    using ProgressCallback = std::function<void(std::int64_t, std::int64_t, std::int64_t)>;

    virtual ~Diarizer() = default;

    // A model is loaded and a feature session exists.
    virtual bool isAvailable() const = 0;
    // Model output frames finalized on the timeline.
    virtual std::int64_t numFramesProcessed() const = 0;
    // The rate at which the model consumes audio; absent without a model.
    virtual std::optional<int> targetSampleRate() const = 0;
    // Model output frames per second; absent without a model.
    virtual std::optional<double> modelFrameHz() const = 0;
    // Speaker slots the model reports per frame; absent without a model.
    virtual std::optional<int> numSpeakers() const = 0;
    // The timeline every processing call writes into.
    virtual DiarizerTimeline& timeline() = 0;
    // Queues audio (converted to targetSampleRate() when a source rate is
    // given) without running the model; empty samples do nothing.
    virtual void addAudio(std::span<const float> samples,
                          std::optional<double> sourceSampleRate) = 0;
    // Runs the model on every complete step of queued audio; absent when no
    // step was ready.
    virtual std::optional<DiarizerTimelineUpdate> process() = 0;
    // addAudio followed by process().
    virtual std::optional<DiarizerTimelineUpdate>
    process(std::span<const float> samples, std::optional<double> sourceSampleRate) = 0;
    // Diarizes a whole recording as one fresh session and returns the
    // diarizer's own timeline. Absent keepingEnrolledSpeakers keeps the
    // speakers exactly when the timeline has no segments yet.
    virtual DiarizerTimeline& processComplete(std::span<const float> samples,
                                              std::optional<double> sourceSampleRate,
                                              std::optional<bool> keepingEnrolledSpeakers,
                                              bool finalizeOnCompletion,
                                              const ProgressCallback& progressCallback) = 0;
    // The same, reading and converting the samples of an audio file.
    virtual DiarizerTimeline& processComplete(const std::filesystem::path& audioFileURL,
                                              std::optional<bool> keepingEnrolledSpeakers,
                                              bool finalizeOnCompletion,
                                              const ProgressCallback& progressCallback) = 0;
    // A new session with the same model; the timeline drops its speakers.
    virtual void reset() = 0;
    // Releases the model and the feature session.
    virtual void cleanup() = 0;
    // Binds the slot that dominates a voice sample to the name and returns
    // that speaker; none when no slot could be bound.
    virtual std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> samples,
                                                           std::optional<double> sourceSampleRate,
                                                           std::optional<std::string> named,
                                                           bool overwritingAssignedSpeakerName) = 0;
    // Flushes the audio held back for look-ahead, processes it and finalizes
    // the timeline; absent when already finalized or nothing was left.
    virtual std::optional<DiarizerTimelineUpdate> finalizeSession() = 0;

protected:
    Diarizer() = default;
    Diarizer(const Diarizer&) = default;
    Diarizer& operator=(const Diarizer&) = default;
};

} // namespace kestrune
