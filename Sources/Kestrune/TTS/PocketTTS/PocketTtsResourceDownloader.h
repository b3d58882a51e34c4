#pragma once

#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "PocketTtsLanguage.h"
#include "PocketTtsModelPlacement.h"
#include "PocketTtsPrecision.h"
#include "PocketTtsVoiceData.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kestrune {

// Makes sure the files of the PocketTTS engine are on disk, fetching what is
// missing from the "pocket-tts-coreml" repository of the model hub, and
// tells where they are. Below the cache root (the given folder, else the
// speech-synthesis cache folder) everything lives in
// "Models/pocket-tts": the shared Mimi encoder and one "v2.1/<language>"
// folder per language pack. Keeps no state; calls may overlap.
class PocketTtsResourceDownloader {
public:
    PocketTtsResourceDownloader() = delete;

    // The language-pack folder, downloaded (all but the skipped entries)
    // unless every entry the precision and placement need is present. A
    // cached pack gets "bos_before_voice.bin" when it lacks it; a failure
    // there is only logged. After a download the other precision's flow-LM
    // model is removed. The progress handler goes to the download unchanged.
    static std::filesystem::path ensureModels(PocketTtsLanguage language,
                                              const std::optional<std::filesystem::path>& directory,
                                              PocketTtsPrecision precision,
                                              PocketTtsModelPlacement placement,
                                              const DownloadProgressHandler& progressHandler = {});

    // The shipped voice `voice` of the pack, its file fetched into the
    // pack's "constants_bin" when missing.
    static PocketTtsVoiceData ensureVoice(const std::string& voice, PocketTtsLanguage language,
                                          const std::filesystem::path& languageRoot);

    // The Mimi encoder folder, downloaded when missing.
    static std::filesystem::path
    ensureMimiEncoder(const std::optional<std::filesystem::path>& directory = std::nullopt);

    // Whether a listed repository entry (file or folder, by its path inside
    // the repository) stays off the disk.
    static bool shouldSkipAsset(const std::string& path);

private:
    static void ensureBosBeforeVoice(PocketTtsLanguage language,
                                     const std::filesystem::path& languageRoot);
    static void removeUnusedFlowlmVariant(const std::filesystem::path& languageRoot,
                                          PocketTtsPrecision keeping);
};

} // namespace kestrune
