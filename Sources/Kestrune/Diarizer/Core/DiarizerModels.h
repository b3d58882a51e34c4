#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/ModelNameSet.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"

#include <filesystem>
#include <optional>

namespace kestrune {

// The online diarizer's two models: powerset segmentation and speaker
// embedding, from the diarizer repository. The models are shared handles,
// so copies share them.
struct DiarizerModels {
    ml::MLModel segmentationModel;
    ml::MLModel embeddingModel;
    // Seconds spent fetching and loading.
    double compilationDuration = 0;

    // "pyannote_segmentation.mlmodelc" and "wespeaker_v2.mlmodelc".
    static const ModelNameSet& requiredModelNames();
    // The diarizer repository's folder in the package's models folder.
    static std::filesystem::path defaultModelsDirectory();
    // CPU and Neural Engine when the environment holds "CI" (any value, even
    // empty), else all units; low-precision accumulation allowed. The units
    // are recorded only: every model runs on the CPU.
    static ml::MLModelConfiguration defaultConfiguration();

    // Loads both models from "speaker-diarization" beside `to` (inside the
    // parent of `to`, the default folder when absent), fetching what is
    // missing from the model hub. A failed load is followed, unless offline,
    // by the removal of that folder and one more attempt, whose error is
    // the one thrown; offline, the first error is thrown and nothing is
    // removed. Throws DiarizerError(modelDownloadFailed) when a model is
    // missing from the loaded set.
    static DiarizerModels
    download(const std::optional<std::filesystem::path>& to = std::nullopt,
             const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt,
             const DownloadProgressHandler& progressHandler = {});
    // The same as download.
    static DiarizerModels
    downloadIfNeeded(const std::optional<std::filesystem::path>& to = std::nullopt,
                     const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt,
                     const DownloadProgressHandler& progressHandler = {});
    // download with `from`, or with defaultModelsDirectory() when absent.
    static DiarizerModels
    load(const std::optional<std::filesystem::path>& from = std::nullopt,
         const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt,
         const DownloadProgressHandler& progressHandler = {});
    // Two model folders on disk, no cache and no download; the model
    // layer's load error is thrown as it comes, and the embedding model is
    // not tried after the segmentation model failed.
    static DiarizerModels
    load(const std::filesystem::path& localSegmentationModel,
         const std::filesystem::path& localEmbeddingModel,
         const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt);
};

} // namespace kestrune
