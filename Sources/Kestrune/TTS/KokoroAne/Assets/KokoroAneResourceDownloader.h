#pragma once

#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneVariant.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kestrune {

// Makes sure the Kokoro engine's files are on disk, fetching what is missing
// from the hub repository "Brevanta/kokoro-82m-coreml". A file or folder of
// the expected name counts as installed; nothing is compared, refreshed or
// deleted. Single files are written whole or not at all. The operations
// share no state and may run at the same time.
//
// Where an operation takes an optional `directory`, it is the models
// directory itself; without one the models directory is the speech-synthesis
// cache root + "Models".
class KokoroAneResourceDownloader {
public:
    static constexpr const char* modelsSubdirectory = "Models";
    static constexpr const char* repositoryId = "Brevanta/kokoro-82m-coreml";

    KokoroAneResourceDownloader() = delete;

    // The variant folder (models directory + the repository's folder name),
    // downloading the variant's repository when a required file is missing.
    // Cache-root, hub and offline errors propagate.
    static std::filesystem::path ensureModels(KokoroAneVariant variant,
                                              const std::optional<std::filesystem::path>& directory,
                                              const DownloadProgressHandler& progressHandler);

    // The voice file of `voice` (letters, numbers and "_" kept) in
    // `repoDirectory`, fetched when missing. Throws
    // KokoroAneError::downloadFailed "Invalid voice name: <voice>" when
    // nothing of the name is left, AssetDownloaderError for a status outside
    // 2xx, and the network, URL and file errors.
    static std::filesystem::path ensureVoicePack(const std::string& voice,
                                                 const std::filesystem::path& repoDirectory,
                                                 KokoroAneVariant variant);

    // The English grapheme-to-phoneme files in the shared folder "kokoro",
    // downloaded as a repository when one is missing; errors propagate.
    static void ensureG2PAssets(const std::optional<std::filesystem::path>& directory,
                                const DownloadProgressHandler& progressHandler);

    // The folder "kokoro" holding "us_lexicon_cache.json", fetched when
    // missing; nothing (after a warning) when it cannot be had. Never throws.
    static std::optional<std::filesystem::path>
    ensureEnglishLexicon(const std::optional<std::filesystem::path>& directory);

    // The folder "g2p" of `repoDirectory` holding the two pinyin
    // dictionaries, each fetched when missing. The progress handler is not
    // called. Every error propagates; files fetched before it stay.
    static std::filesystem::path ensureMandarinG2P(const std::filesystem::path& repoDirectory,
                                                   const DownloadProgressHandler& progressHandler);

    // The folder "g2p" holding the three Jieba tables; nothing (after a
    // warning) when one cannot be had, the tables fetched before it staying.
    // Never throws.
    static std::optional<std::filesystem::path>
    ensureMandarinJiebaHmm(const std::filesystem::path& repoDirectory);

    // The folder "g2pw" holding the polyphone model's side files and bundle;
    // nothing (after an info message) when a side file cannot be had or the
    // bundle is missing (it is not fetched here). Never throws.
    static std::optional<std::filesystem::path>
    ensureMandarinG2pw(const std::filesystem::path& repoDirectory);
};

} // namespace kestrune
