#pragma once

#include "Kestrune/Diarizer/DiarizerChunkResult.h"
#include "Kestrune/Diarizer/DiarizerTimelineConfig.h"
#include "Kestrune/Diarizer/LS-EEND/Diarizer.h"
#include "Kestrune/Shared/Audio/AudioMelSpectrogram.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "SortformerConfig.h"
#include "SortformerModels.h"
#include "SortformerStateUpdater.h"
#include "SortformerStreamingState.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace kestrune {

// The streaming Sortformer diarizer: 16 kHz audio (resampled from any rate)
// becomes 128-band log-mel frames, which are cut into model chunks with left
// and right context; each chunk runs through the combined model together
// with the FIFO and speaker cache, and the per-frame probabilities of the
// speaker slots go to the timeline as finalized and tentative frames.
// One mutex guards every mutable member; locks are taken in the order
// diarizer, timeline, timeline speaker.
class SortformerDiarizer final : public Diarizer {
public:
    explicit SortformerDiarizer(
        SortformerConfig config = SortformerConfig::defaultPreset(),
        DiarizerTimelineConfig timelineConfig = DiarizerTimelineConfig::sortformerDefault());

    // Loads the combined model without holding the lock; a load failure
    // leaves the diarizer unchanged. Starts a new session.
    void initialize(const std::filesystem::path& mainModelPath);
    // Installs loaded models and starts a new session.
    void initialize(SortformerModels models);

    bool isAvailable() const override;
    std::int64_t numFramesProcessed() const override;
    std::optional<int> targetSampleRate() const override { return config_.sampleRate; }
    std::optional<double> modelFrameHz() const override {
        return 1.0 / static_cast<double>(config_.frameDurationSeconds());
    }
    std::optional<int> numSpeakers() const override { return config_.numSpeakers; }
    DiarizerTimeline& timeline() override;
    const SortformerConfig& config() const { return config_; }
    // A copy of the FIFO and speaker cache.
    SortformerStreamingState state() const;

    // Appends samples already at 16 kHz and computes the features the next
    // chunk needs. Needs no models.
    void addAudio(std::span<const float> samples);
    // The same after resampling from sourceSampleRate (under the lock).
    void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) override;
    // Runs every chunk the buffered features allow; nothing when none is
    // ready (the timeline is then untouched).
    std::optional<DiarizerTimelineUpdate> process() override;
    std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                  std::optional<double> sourceSampleRate) override;
    // Runs what is left, turns the last tentative frames into finalized ones
    // and finalizes the timeline; a tail too short for a chunk with full
    // right context is dropped. Nothing on a second call.
    std::optional<DiarizerTimelineUpdate> finalizeSession() override;

    // Diarizes a whole recording. The progress callback runs on the calling
    // thread while the diarizer's lock is held, so it must not call back
    // into this diarizer.
    DiarizerTimeline& processComplete(std::span<const float> samples,
                                      std::optional<double> sourceSampleRate,
                                      std::optional<bool> keepingEnrolledSpeakers,
                                      bool finalizeOnCompletion,
                                      const ProgressCallback& progressCallback) override;
    DiarizerTimeline& processComplete(const std::filesystem::path& audioFileURL,
                                      std::optional<bool> keepingEnrolledSpeakers,
                                      bool finalizeOnCompletion,
                                      const ProgressCallback& progressCallback) override;

    void reset() override;
    void cleanup() override;

    // Runs a voice sample through the model so that it enters the speaker
    // cache and names the slot that received most of its speech. The
    // streaming state is kept; the timeline and buffers are left empty.
    std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> samples,
                                                   std::optional<double> sourceSampleRate,
                                                   std::optional<std::string> named,
                                                   bool overwritingAssignedSpeakerName) override;

    // Buffered 16 kHz samples and features, open to tests.
    std::size_t bufferedSampleCount() const;
    std::size_t bufferedFeatureFrameCount() const;
    float lastAudioSample() const;

private:
    std::vector<float> normalized(std::span<const float> samples,
                                  std::optional<double> sourceSampleRate) const;
    void installLocked(SortformerModels models);
    void addAudioLocked(std::span<const float> samples);
    void produceFeaturesLocked(int targetFrames);
    int nextChunkTarget() const;
    struct FeatureChunk {
        std::vector<float> features;
        int length = 0;
    };
    std::optional<FeatureChunk> cutChunkLocked();
    std::vector<float> embeddingsOf(const SortformerModels::MainModelOutput& output) const;
    std::optional<DiarizerChunkResult> runReadyChunksLocked();
    // Runs the ready chunks and adds them to the timeline.
    std::optional<DiarizerTimelineUpdate> processLocked();
    void resetBuffersLocked(bool keepingSpeakers);
    void clearSessionLocked();
    DiarizerTimeline& processCompleteLocked(std::span<const float> samples,
                                            std::optional<bool> keepingEnrolledSpeakers,
                                            bool finalizeOnCompletion,
                                            const ProgressCallback& progressCallback);

    mutable std::mutex lock_;
    const SortformerConfig config_;
    AppLogger logger_;
    SortformerStateUpdater stateUpdater_;
    std::unique_ptr<DiarizerTimeline> timeline_;
    SortformerStreamingState state_;
    std::int64_t numFramesProcessed_ = 0;
    bool finalized_ = false;
    std::optional<SortformerModels> models_;
    AudioMelSpectrogram melSpectrogram_;
    std::vector<float> audioBuffer_;
    float lastAudioSample_ = 0.0F;
    std::vector<float> featureBuffer_;
    int startFeat_ = 0;
    int diarizerChunkIndex_ = 0;
};

} // namespace kestrune
