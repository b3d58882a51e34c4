// Choosing, fetching and preloading the multilingual variant of a language.

#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "StreamingNemotronMultilingualAsrManager.h"

#include <algorithm>
#include <array>
#include <string>

namespace kestrune {
namespace {

// Languages written in the Latin script, served by the "latin" variants.
constexpr std::array<std::string_view, 6> latinPrefixes{"en", "es", "fr", "it", "pt", "de"};

bool existsAt(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

} // namespace

std::string
StreamingNemotronMultilingualAsrManager::languageDirectory(std::string_view languageCode) {
    const std::string lowered = UnicodeText::lowercased(languageCode);
    const bool latin =
        std::any_of(latinPrefixes.begin(), latinPrefixes.end(),
                    [&lowered](std::string_view prefix) { return lowered.starts_with(prefix); });
    return latin ? "latin" : "multilingual";
}

std::filesystem::path StreamingNemotronMultilingualAsrManager::downloadVariant(
    std::string_view languageCode, std::int64_t chunkMs,
    const std::optional<std::filesystem::path>& root,
    const DownloadProgressHandler& progressHandler) {
    const AppLogger logger(std::string(LoggerCategories::streamingNemotronMultilingualAsrManager));
    const Repo repo = Repo::nemotronMultilingual;
    const std::string variant =
        languageDirectory(languageCode) + "/" + std::to_string(chunkMs) + "ms";
    const std::filesystem::path repositoryFolder =
        root.value_or(ml::MLModelConfigurationUtils::defaultModelsDirectory()) / folderName(repo);
    const std::filesystem::path variantFolder = repositoryFolder / variant;
    const std::string_view metadata = ModelNames::NemotronMultilingualStreaming::metadata;
    if (existsAt(variantFolder / metadata)) {
        logger.info("Using cached multilingual variant at " + variantFolder.string());
        return variantFolder;
    }

    logger.info("Downloading multilingual variant " + variant + " (.mlmodelc only)...");
    // "metadata.json" alone marks a variant as present, so it is fetched
    // after everything else: a download cut off part-way is fetched again by
    // the next call instead of passing for complete.
    const std::string presenceMark = variant + "/" + std::string(metadata);
    bool presenceMarkListed = false;
    const auto skipPackagesAndMark = [&presenceMark, &presenceMarkListed](const std::string& path) {
        if (path == presenceMark) {
            presenceMarkListed = true;
            return true;
        }
        return path.find(".mlpackage") != std::string::npos;
    };
    DownloadUtils::downloadSubdirectory(repo, variant, repositoryFolder, progressHandler,
                                        skipPackagesAndMark);
    if (presenceMarkListed) {
        const auto skipAllButMark = [&presenceMark](const std::string& path) {
            return path != presenceMark;
        };
        DownloadUtils::downloadSubdirectory(repo, variant, repositoryFolder, {}, skipAllButMark);
    }
    return variantFolder;
}

SharedNemotronMultilingualModels StreamingNemotronMultilingualAsrManager::downloadAndPreloadShared(
    std::string_view languageCode, std::int64_t chunkMs,
    const std::optional<std::filesystem::path>& root,
    const std::optional<ml::MLModelConfiguration>& configuration,
    const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path folder =
        downloadVariant(languageCode, chunkMs, root, progressHandler);
    return preloadShared(folder, configuration);
}

} // namespace kestrune
