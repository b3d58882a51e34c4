#pragma once

#include "Kestrune/Diarizer/Core/DiarizationResult.h"
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizerConfig.h"
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizerModels.h"
#include "Kestrune/Diarizer/Offline/Extraction/PLDATransform.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/Shared/Audio/AudioSampleSource.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace kestrune {

// Who spoke when in a whole recording, in one call: segmentation and
// embedding extraction run side by side on two threads joined by a stream
// of windows, then the embeddings are clustered (agglomerative clustering,
// VBx under the optional speaker-count limits), each embedding is assigned
// to a global speaker and the segments are rebuilt.
//
// The configuration never changes; the models are filled by initialize()
// or prepareModels() and only ever replaced. Concurrent process() calls are
// fine once the models are present; preparing the models concurrently with
// anything else on the same manager is not.
class OfflineDiarizerManager {
public:
    // Chunks done and the estimated chunk total; called on the segmentation
    // thread, once per window, in window order.
    using ProgressCallback = std::function<void(std::int64_t, std::int64_t)>;
    // The loader prepareModels() uses: the models root in, a loaded set out.
    using ModelLoader = std::function<OfflineDiarizerModels(const std::filesystem::path&)>;

    // Loads with OfflineDiarizerModels::load; category "OfflineDiarizer".
    explicit OfflineDiarizerManager(OfflineDiarizerConfig config);
    OfflineDiarizerManager(OfflineDiarizerConfig config, ModelLoader loader);

    // Replaces the models with a loaded set, without warming them up.
    void initialize(OfflineDiarizerModels models);

    // Loads the models from `directory` (standardised; the package's models
    // root when absent) and warms them up. Skips everything when models are
    // present unless `forceRedownload`, which first deletes the diarizer's
    // model folder. A failed load is answered once by deleting the folder
    // and loading again; that second error is thrown, leaving the models as
    // they were. `configuration` has no effect. Warm-up failures are logged
    // and never fail the call.
    void prepareModels(const std::optional<std::filesystem::path>& directory = std::nullopt,
                       const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt,
                       bool forceRedownload = false);

    // Mono samples at the configured rate.
    DiarizationResult process(std::vector<float> audio,
                              const ProgressCallback& progressCallback = {},
                              const std::stop_token& stopToken = {});
    // Any audio file the decoder reads, converted once into a temporary
    // mapped sample file that is deleted again however the call ends.
    DiarizationResult process(const std::filesystem::path& url,
                              const ProgressCallback& progressCallback = {},
                              const std::stop_token& stopToken = {});
    // The pipeline. Throws the configuration's, the preparation's and the
    // stages' errors unchanged, OfflineDiarizationError (modelNotLoaded,
    // noSpeechDetected), the export's errors, and CancellationError once a
    // stop is requested. Both worker threads have ended before it returns
    // or throws.
    DiarizationResult process(const AudioSampleSource& audioSource, double audioLoadingSeconds,
                              const ProgressCallback& progressCallback = {},
                              const std::stop_token& stopToken = {});

    const OfflineDiarizerConfig& config() const { return config_; }
    const std::optional<OfflineDiarizerModels>& models() const { return models_; }

    // max(1, ⌈sampleCount / samplesPerStep⌉).
    static std::int64_t estimatedChunkTotal(std::int64_t sampleCount, std::int64_t samplesPerStep);
    // The diarizer's model folder under a models root.
    static std::filesystem::path diarizerFolder(const std::filesystem::path& baseDirectory);

private:
    static PLDATransform makePLDATransform(const OfflineDiarizerModels& models);
    void purgeDiarizerRepo(const std::filesystem::path& baseDirectory) const;
    void prewarmModelsIfNeeded(const OfflineDiarizerModels& models) const;
    void prewarmSegmentationModel(const ml::MLModel& model) const;
    void prewarmEmbeddingStack(const OfflineDiarizerModels& models) const;

    AppLogger logger_;
    OfflineDiarizerConfig config_;
    std::optional<OfflineDiarizerModels> models_;
    ModelLoader loader_;
};

} // namespace kestrune
