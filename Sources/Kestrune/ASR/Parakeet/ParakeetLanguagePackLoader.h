#pragma once

#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "ParakeetLanguageModelSet.h"
#include "ParakeetLanguagePack.h"

#include <filesystem>
#include <optional>

namespace kestrune {

class AppLogger;

// The operations of ParakeetLanguageModels, for a pack given as data. Models
// are fetched and loaded through DownloadUtils::loadModels from the folder
// named after the pack's repository beside the folder a caller names.
class ParakeetLanguagePackLoader {
public:
    ParakeetLanguagePackLoader() = delete;

    // Loads the preprocessor, the chosen encoder, the decoder and the joint
    // (when declared), fetching what is missing; then the vocabulary from
    // `from` itself. Throws AsrModelsError, the hub's error, or the
    // vocabulary's read or parse error unchanged.
    static ParakeetLanguageModelSet
    load(const ParakeetLanguagePack& pack, const std::filesystem::path& from, bool useInt8Encoder,
         const std::optional<ml::MLModelConfiguration>& configuration,
         const DownloadProgressHandler& progressHandler);

    // Fetches the pack's models (both encoders when asked and offered) and
    // proves that they load, unless modelsExist(target) already holds. With
    // `force`, the pack's folder the files land in is removed first. Returns
    // `to`, or the pack's default folder.
    static std::filesystem::path download(const ParakeetLanguagePack& pack,
                                          const std::optional<std::filesystem::path>& to,
                                          bool useInt8Encoder, bool downloadBothEncoders,
                                          bool force,
                                          const DownloadProgressHandler& progressHandler);

    // download() without force and with one encoder, then load().
    static ParakeetLanguageModelSet
    downloadAndLoad(const ParakeetLanguagePack& pack,
                    const std::optional<std::filesystem::path>& to, bool useInt8Encoder,
                    const std::optional<ml::MLModelConfiguration>& configuration,
                    const DownloadProgressHandler& progressHandler);

    // Whether `folder` itself holds the preprocessor, the decoder, an encoder
    // (either one when the pack offers fp32), the joint when declared and the
    // vocabulary. Existence only.
    static bool modelsExist(const ParakeetLanguagePack& pack, const std::filesystem::path& folder);

    static std::filesystem::path defaultCacheDirectory(const ParakeetLanguagePack& pack);
    // cpuAndNeuralEngine with low-precision accumulation on the GPU allowed.
    static ml::MLModelConfiguration defaultConfiguration();

    // The vocabulary file of `folder`. Throws AsrModelsError modelNotFound
    // ("vocab.json") when it is absent, loadingFailed when it is JSON of
    // another shape, and the read or parse error as it is.
    static ParakeetVocabulary loadVocabulary(const ParakeetLanguagePack& pack,
                                             const std::filesystem::path& folder);

private:
    static AppLogger logger(const ParakeetLanguagePack& pack);
    static const std::string& chosenEncoder(const ParakeetLanguagePack& pack, bool useInt8Encoder);
};

} // namespace kestrune
