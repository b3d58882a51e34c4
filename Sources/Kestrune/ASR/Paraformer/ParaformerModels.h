#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/Shared/Text/ParakeetVocabulary.h"
#include "ParaformerPrecision.h"

#include <filesystem>

namespace kestrune {

// One loaded Paraformer model set. Copies share the models.
struct ParaformerModels {
    ml::MLModel preprocessor;
    ml::MLModel encoder;
    ml::MLModel cifAlphas;
    ml::MLModel decoder;
    ParakeetVocabulary vocabulary;

    // The model folder: "paraformer-large-zh" in the package's models folder.
    static std::filesystem::path modelFolder();

    // Fetches the whole repository (both precisions), unless every file the
    // precision needs is already compiled in the folder; `force` deletes the
    // folder first and always fetches. Returns the model folder; download
    // errors pass through.
    static std::filesystem::path download(ParaformerPrecision precision, bool force,
                                          const DownloadProgressHandler& progressHandler);

    // download() without forcing, then load().
    static ParaformerModels downloadAndLoad(ParaformerPrecision precision,
                                            const DownloadProgressHandler& progressHandler);

    // The preprocessor (CPU only), the encoder, the CIF predictor and the
    // decoder (CPU and Neural Engine), then "vocab.json"; the first failure
    // is passed on. A model missing in both forms throws
    // ASRError::processingFailed("Paraformer model not found: <name>").
    static ParaformerModels load(const std::filesystem::path& folder,
                                 ParaformerPrecision precision);

    // Whether the four compiled models of the precision and "vocab.json"
    // are in the folder. Packages do not count, although load() takes them.
    static bool modelsExist(const std::filesystem::path& folder, ParaformerPrecision precision);
};

} // namespace kestrune
