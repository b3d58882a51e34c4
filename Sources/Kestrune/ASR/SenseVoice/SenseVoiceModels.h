#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/Shared/Text/ParakeetVocabulary.h"
#include "SenseVoiceEncoderPrecision.h"

#include <filesystem>

namespace kestrune {

// The loaded SenseVoice model set. Copies share the two models.
struct SenseVoiceModels {
    ml::MLModel preprocessor;
    ml::MLModel encoder;
    ParakeetVocabulary vocabulary;

    // The model folder: "sensevoice-small" in the package's models folder.
    static std::filesystem::path modelFolder();

    // Fetches the repository with the precision as variant, unless the
    // three compiled files are already there; `force` deletes the folder
    // first and always fetches. Returns the model folder; download errors
    // pass through.
    static std::filesystem::path download(SenseVoiceEncoderPrecision precision, bool force,
                                          const DownloadProgressHandler& progressHandler);

    // The preprocessor (CPU only), the precision's encoder and "vocab.json"
    // of the folder. A model missing in both forms throws
    // ASRError::processingFailed("SenseVoice model not found: <name>").
    static SenseVoiceModels load(const std::filesystem::path& folder,
                                 SenseVoiceEncoderPrecision precision);

    // download() without forcing, then load().
    static SenseVoiceModels downloadAndLoad(SenseVoiceEncoderPrecision precision,
                                            const DownloadProgressHandler& progressHandler);

    // Whether the compiled preprocessor, the compiled encoder of the
    // precision and "vocab.json" are all in the folder. Packages do not
    // count, although load() takes them.
    static bool modelsExist(const std::filesystem::path& folder,
                            SenseVoiceEncoderPrecision precision);
};

} // namespace kestrune
