#include "Supertonic3ResourceDownloader.h"

#include "Kestrune/ModelNames.h"
#include "Kestrune/ModelNamesTTS.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/TtsCacheDirectory.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Error.h"

#include <exception>

namespace kestrune {

namespace {

using std::filesystem::path;

const AppLogger& downloaderLogger() {
    static const AppLogger instance(std::string(LoggerCategories::supertonic3ResourceDownloader));
    return instance;
}

path supertonic3CacheRoot(const std::optional<path>& directory) {
    return directory
               ? *directory
               : TtsCacheDirectory::ensure() / Supertonic3ResourceDownloader::modelsSubdirectory;
}

path supertonic3ModelFolder(const path& root) {
    return root / folderName(Repo::supertonic3);
}

bool assetPresent(const path& file) {
    return std::filesystem::exists(std::filesystem::symlink_status(file));
}

std::string downloadErrorText(const std::exception& error) {
    return error.what();
}

} // namespace

path Supertonic3ResourceDownloader::ensureModels(const std::optional<path>& directory,
                                                 const std::optional<std::string>& veVariant,
                                                 const DownloadProgressHandler& progressHandler) {
    const path root = supertonic3CacheRoot(directory);
    const path folder = supertonic3ModelFolder(root);
    const std::optional<std::string_view> variant =
        veVariant ? std::optional<std::string_view>(*veVariant) : std::nullopt;
    bool complete = true;
    for (const std::string& name : ModelNames::Supertonic3::requiredFiles(variant)) {
        if (!assetPresent(folder / name)) {
            complete = false;
            break;
        }
    }
    if (complete) {
        downloaderLogger().info("Supertonic-3 assets found in cache at " + folder.string());
        return folder;
    }
    downloaderLogger().info("Downloading Supertonic-3 TorchScript assets from HuggingFace\u2026");
    try {
        DownloadUtils::downloadRepo(Repo::supertonic3, root, variant, {}, progressHandler);
    } catch (const std::exception& error) {
        throw Supertonic3Error::downloadFailed(downloadErrorText(error));
    }
    return folder;
}

path Supertonic3ResourceDownloader::downloadVoiceStyle(
    Supertonic3Voice voice, const std::optional<path>& directory,
    const DownloadProgressHandler& progressHandler) {
    const path folder = supertonic3ModelFolder(supertonic3CacheRoot(directory));
    const std::string relative = fileName(voice);
    const path file = folder / relative;
    const std::string name(toRawValue(voice));
    if (assetPresent(file)) {
        downloaderLogger().info("Supertonic-3 voice " + name + " found in cache");
        return file;
    }
    downloaderLogger().info("Downloading Supertonic-3 voice " + name + " from HuggingFace\u2026");
    try {
        DownloadUtils::downloadSubdirectory(
            Repo::supertonic3, voiceStylesSubdirectory, folder, progressHandler,
            [relative](const std::string& repositoryPath) { return repositoryPath != relative; });
    } catch (const std::exception& error) {
        throw Supertonic3Error::downloadFailed("voice " + name + ": " + downloadErrorText(error));
    }
    if (!assetPresent(file)) {
        throw Supertonic3Error::downloadFailed("voice " + name + " missing after download");
    }
    return file;
}

Supertonic3VoiceStyle
Supertonic3ResourceDownloader::loadVoiceStyle(Supertonic3Voice voice,
                                              const std::optional<path>& directory,
                                              const DownloadProgressHandler& progressHandler) {
    return Supertonic3VoiceStyle::load(downloadVoiceStyle(voice, directory, progressHandler));
}

} // namespace kestrune
