#pragma once

#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Voice.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3VoiceStyle.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kestrune {

// Keeps the Supertonic-3 files in a local cache, fetching what is missing
// from the hub repository "Brevanta/supertonic-3-coreml". A file or folder
// of the expected name counts as present; nothing is compared, refreshed or
// deleted. The operations share no state and may run at the same time (two
// that both find a file missing both download).
//
// `directory` is the cache root; none means the speech-synthesis cache root
// + "Models". The model folder is the cache root + "supertonic-3".
class Supertonic3ResourceDownloader {
public:
    static constexpr const char* modelsSubdirectory = "Models";
    static constexpr const char* voiceStylesSubdirectory = "voice_styles";

    Supertonic3ResourceDownloader() = delete;

    // The model folder once the five shared files and the vector estimators
    // of `veVariant` ("dyn-..." one, "ane-..." three, anything else
    // "VectorEstimator.mlmodelc") are there, downloading the repository when
    // one is missing. Hub and offline errors become
    // Supertonic3Error::downloadFailed; a cache root that cannot be created
    // throws the file-system error.
    static std::filesystem::path ensureModels(const std::optional<std::filesystem::path>& directory,
                                              const std::optional<std::string>& veVariant,
                                              const DownloadProgressHandler& progressHandler);

    // The voice's style file, fetched alone from the repository's
    // "voice_styles" folder when missing. Failures are
    // Supertonic3Error::downloadFailed "voice <F1>: ..." or "voice <F1>
    // missing after download".
    static std::filesystem::path
    downloadVoiceStyle(Supertonic3Voice voice,
                       const std::optional<std::filesystem::path>& directory,
                       const DownloadProgressHandler& progressHandler);

    // downloadVoiceStyle, then Supertonic3VoiceStyle::load of the file.
    static Supertonic3VoiceStyle
    loadVoiceStyle(Supertonic3Voice voice, const std::optional<std::filesystem::path>& directory,
                   const DownloadProgressHandler& progressHandler);
};

} // namespace kestrune
