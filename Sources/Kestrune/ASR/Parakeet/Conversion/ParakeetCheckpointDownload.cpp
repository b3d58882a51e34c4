#include "ParakeetCheckpointDownload.h"

#include "ConvertedModelWatch.h"
#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/HuggingFaceDownloadError.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "ParakeetCheckpointConverter.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace kestrune {

namespace {

constexpr const char* checkpointFolderName = "checkpoint";
constexpr const char* convertedFolderName = "converted";
constexpr const char* replacedFolderName = "replaced";
constexpr std::string_view tokenizerFile = "tokenizer.json";

const AppLogger& checkpointLogger() {
    static const AppLogger instance("ParakeetCheckpointDownload");
    return instance;
}

// What the conversion of a family writes into its model folder.
ModelNameSet namesConversionMakes(ml::CheckpointFamily family) {
    if (family == ml::CheckpointFamily::parakeetTdt) {
        return makeModelNameSet({ModelNames::ASR::preprocessorFile, ModelNames::ASR::encoderFile,
                                 ModelNames::ASR::decoderFile, ModelNames::ASR::jointV3File,
                                 ModelNames::ASR::vocabularyFile, tokenizerFile});
    }
    return makeModelNameSet({ModelNames::CTC::melSpectrogramPath, ModelNames::CTC::audioEncoderPath,
                             ModelNames::CTC::vocabularyPath, tokenizerFile});
}

bool existsAt(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

bool holdsAll(const std::filesystem::path& folder, const ModelNameSet& names) {
    for (const std::string& name : names) {
        if (!existsAt(folder / name)) {
            return false;
        }
    }
    return true;
}

// One lock per staging folder, so two loads never fetch into or convert in
// the same one at once.
std::shared_ptr<std::mutex> installLock(const std::filesystem::path& staging) {
    static std::mutex locksMutex;
    static std::map<std::filesystem::path, std::shared_ptr<std::mutex>> locks;
    const std::lock_guard guard(locksMutex);
    std::shared_ptr<std::mutex>& slot = locks[staging.lexically_normal()];
    if (!slot) {
        slot = std::make_shared<std::mutex>();
    }
    return slot;
}

void removeStaging(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error) {
        checkpointLogger().warning("Could not remove " + folder.string() + ": " + error.message());
    }
}

// Converts the checkpoint into a fresh `converted` folder, naming each model
// as it is written, and checks that every file the conversion makes is
// there. A failure removes everything staged.
void convertStaged(const ParakeetCheckpoint& checkpoint, const std::filesystem::path& staging,
                   const std::filesystem::path& converted,
                   const DownloadProgressHandler& progressHandler) {
    try {
        std::filesystem::remove_all(converted);
        std::filesystem::create_directories(converted);
        ConvertedModelWatch watch(converted, progressHandler, 0.5);
        ParakeetCheckpointConverter::convert(checkpoint, staging / checkpointFolderName, converted);
        watch.finish();
        for (const std::string& name : namesConversionMakes(checkpoint.family)) {
            if (!existsAt(converted / name)) {
                throw AsrModelsError::modelCompilationFailed("the conversion made no " + name);
            }
        }
    } catch (const std::exception& failure) {
        checkpointLogger().error("Converting " + std::string(checkpoint.hubRepository) +
                                 " failed: " + failure.what());
        removeStaging(staging);
        throw;
    }
}

// Renames `converted` to `target` in one step; a folder already at `target`
// (one that lacked a required name) is set aside first and removed after.
void moveIntoPlace(const std::filesystem::path& converted, const std::filesystem::path& target,
                   const std::filesystem::path& staging) {
    const std::filesystem::path replaced = staging / replacedFolderName;
    const bool replacing = existsAt(target);
    if (replacing) {
        std::filesystem::remove_all(replaced);
        std::filesystem::rename(target, replaced);
    }
    try {
        std::filesystem::rename(converted, target);
    } catch (const std::filesystem::filesystem_error&) {
        if (replacing) {
            std::error_code ignored;
            std::filesystem::rename(replaced, target, ignored);
        }
        throw;
    }
}

} // namespace

std::filesystem::path
ParakeetCheckpointDownload::stagingFolder(Repo repo, const std::filesystem::path& directory) {
    return directory / ("." + folderName(repo) + ".download");
}

void ParakeetCheckpointDownload::install(Repo repo, const ParakeetCheckpoint& checkpoint,
                                         const std::filesystem::path& directory,
                                         const ModelNameSet& requiredNames,
                                         const DownloadProgressHandler& progressHandler,
                                         const std::stop_token& stopToken) {
    const std::string folder = folderName(repo);
    const ModelNameSet made = namesConversionMakes(checkpoint.family);
    for (const std::string& name : requiredNames) {
        if (!made.contains(name)) {
            throw HuggingFaceDownloadError::modelNotFound(name);
        }
    }
    const std::filesystem::path target = directory / folder;
    const std::filesystem::path staging = stagingFolder(repo, directory);
    const std::shared_ptr<std::mutex> lock = installLock(staging);
    const std::lock_guard guard(*lock);
    // Every file the conversion makes, not only the models asked for: a
    // folder whose vocabulary alone is gone is made again too.
    if (holdsAll(target, made)) {
        return;
    }

    const std::string hubRepository(checkpoint.hubRepository);
    checkpointLogger().info("Making " + folder + " from " + hubRepository);
    const std::vector<std::string> files(checkpoint.files.begin(), checkpoint.files.end());
    DownloadUtils::downloadFiles(hubRepository, files, staging / checkpointFolderName,
                                 "downloadRepo(" + folder + ")", progressHandler, stopToken);

    const std::filesystem::path converted = staging / convertedFolderName;
    convertStaged(checkpoint, staging, converted, progressHandler);
    moveIntoPlace(converted, target, staging);
    // The checkpoint is of no further use once converted: gigabytes the
    // user would otherwise keep without knowing.
    removeStaging(staging);
    checkpointLogger().info("Made " + folder + " from " + hubRepository);
}

} // namespace kestrune
