#pragma once

#include "Kestrune/Shared/Download/DownloadProgress.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kestrune {

// Makes sure the StyleTTS2 engine's files are on disk, fetching what is
// missing from the model hub: the eight default bundles, a length bucket's
// two bundles, the English grapheme-to-phoneme assets and the pronunciation
// lexicon. A file or bundle of the expected name counts as present; nothing
// is sized, hashed, replaced or removed. Every hub failure is reported as
// StyleTTS2Error::downloadFailed. The operations share no state.
//
// The root is the caller's directory when one is given, else the
// speech-synthesis cache root + "Models" (created when missing; its
// file-system error passes through unwrapped).
class StyleTTS2ResourceDownloader {
public:
    StyleTTS2ResourceDownloader() = delete;

    // <root>/styletts2 holding the eight default bundles; the whole default
    // set is downloaded as a repository when one is missing.
    static std::filesystem::path
    ensureDefaultModels(const std::optional<std::filesystem::path>& directory,
                        const DownloadProgressHandler& progressHandler);

    // The two bundles of the bucket of `t` tokens (64, 128 or 256) in
    // `modelFolder`, each missing one fetched as its own hub folder. Throws
    // StyleTTS2Error::noBucketAvailable for any other size, before touching
    // the disk. Bundles fetched before a failure stay.
    static void ensureBucket(std::int64_t t, const std::filesystem::path& modelFolder);

    // The folder "kokoro" under the default root, holding
    // "us_lexicon_cache.json" (fetched when missing). Always the default root.
    static std::filesystem::path ensureLexiconCache();

    // The three grapheme-to-phoneme assets in <root>/kokoro, downloaded as
    // the "g2p-only" variant of the Kokoro repository when one is missing.
    static void ensureG2PAssets(const std::optional<std::filesystem::path>& directory,
                                const DownloadProgressHandler& progressHandler);

    // The speech-synthesis cache root + "Models", created when missing.
    static std::filesystem::path defaultCacheRoot();
};

} // namespace kestrune
