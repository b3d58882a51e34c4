#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace kestrune {

// The offline diarizer's loaded model set: four models and the PLDA psi
// vector, all from the diarizer repository's "offline" variant. The models
// are shared handles, so copies share them; the set never changes.
struct OfflineDiarizerModels {
    // A window of audio to powerset speaker classes per frame.
    ml::MLModel segmentationModel;
    // Audio samples to filter-bank features; runs on the CPU.
    ml::MLModel fbankModel;
    // Filter-bank features and per-frame speaker weights to a 256-value embedding.
    ml::MLModel embeddingModel;
    // A 256-value embedding to its 128-value PLDA representation.
    ml::MLModel pldaRhoModel;
    std::vector<double> pldaPsi;
    // Seconds the whole load took.
    double compilationDuration = 0;

    // The package's models root, without a repository folder.
    static std::filesystem::path defaultModelsDirectory();

    // Loads the set from the repository folder inside `directory` (the
    // models root; the default root when absent), downloading what is
    // missing. `configuration` is accepted for callers' convenience and has
    // no effect: segmentation, embedding and PLDA use all compute units, the
    // filter bank the CPU only. Throws the download layer's and the model
    // layer's errors, file and JSON errors unchanged, and
    // OfflineDiarizationError (modelNotLoaded, processingFailed).
    static OfflineDiarizerModels
    load(const std::optional<std::filesystem::path>& directory = std::nullopt,
         const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt,
         const DownloadProgressHandler& progressHandler = {});

    // Category "OfflineDiarizerModels".
    static const AppLogger& logger();

private:
    // The psi vector of the first "plda-parameters.json" found among the
    // places a models root may hold it.
    static std::vector<double> loadPLDAPsi(const std::filesystem::path& directory);
};

} // namespace kestrune
