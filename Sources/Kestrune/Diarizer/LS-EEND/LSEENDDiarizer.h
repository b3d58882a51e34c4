#pragma once

#include "Diarizer.h"
#include "Kestrune/Diarizer/DiarizerTimelineConfig.h"
#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/ModelNamesDiarization.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "LSEENDFeatureProvider.h"
#include "LSEENDModel.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace kestrune {

// The streaming end-to-end diarizer: one LS-EEND model, one feature session
// for it and one timeline into which every model step writes its frames as
// finalized predictions. Called by one caller at a time; the session and the
// timeline guard themselves.
class LSEENDDiarizer final : public Diarizer {
public:
    // Unloaded; the timeline is built from the configuration (one slot of
    // 0.1 s frames when none is given).
    explicit LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);
    // Loaded with the model; slots and frame duration come from its
    // configuration, the caller's other settings stay.
    LSEENDDiarizer(std::shared_ptr<const LSEENDModel> model,
                   std::optional<DiarizerTimelineConfig> timelineConfig);
    // Loads the variant's model for the step from the models folder (CPU only).
    LSEENDDiarizer(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                   std::optional<DiarizerTimelineConfig> timelineConfig);

    // Installs a model: a new session (whose failure changes nothing), a new
    // timeline, a fresh session state.
    void initialize(std::shared_ptr<const LSEENDModel> model);
    void initialize(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                    const std::optional<std::filesystem::path>& cacheDirectory,
                    ml::MLComputeUnits computeUnits,
                    const DownloadProgressHandler& progressHandler);

    bool isAvailable() const override { return isAvailable_; }
    std::int64_t numFramesProcessed() const override { return timeline_->numFinalizedFrames(); }
    std::optional<int> targetSampleRate() const override { return targetSampleRate_; }
    std::optional<double> modelFrameHz() const override { return modelFrameHz_; }
    std::optional<int> numSpeakers() const override { return numSpeakers_; }
    DiarizerTimeline& timeline() override { return *timeline_; }
    void setTimeline(std::unique_ptr<DiarizerTimeline> timeline);

    void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) override;
    std::optional<DiarizerTimelineUpdate> process() override;
    std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                  std::optional<double> sourceSampleRate) override;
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
    std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> samples,
                                                   std::optional<double> sourceSampleRate,
                                                   std::optional<std::string> named,
                                                   bool overwritingAssignedSpeakerName) override;
    std::optional<DiarizerTimelineUpdate> finalizeSession() override;

private:
    std::optional<DiarizerTimelineUpdate> flush(bool recordFrames,
                                                const ProgressCallback& progressCallback);
    void flush(bool recordFrames, bool finalizeOnCompletion,
               const ProgressCallback& progressCallback);
    // Starts a whole-recording run: checks the model, resets the session
    // and the timeline.
    void beginCompleteRun(std::optional<bool> keepingEnrolledSpeakers);
    void install(std::shared_ptr<const LSEENDModel> model,
                 std::unique_ptr<LSEENDFeatureProvider> session);

    std::shared_ptr<const LSEENDModel> model_;
    std::unique_ptr<LSEENDFeatureProvider> session_;
    std::unique_ptr<DiarizerTimeline> timeline_;
    bool isAvailable_ = false;
    std::optional<int> targetSampleRate_;
    std::optional<double> modelFrameHz_;
    std::optional<int> numSpeakers_;
    std::int64_t framesFedToModel_ = 0;
    DiarizerTimelineConfig timelineConfig_;
    bool finalized_ = false;
    AppLogger logger_;
};

} // namespace kestrune
