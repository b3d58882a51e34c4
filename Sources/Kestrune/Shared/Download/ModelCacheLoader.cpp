/*
 * Loads a repository's models from a cache folder, with one repair attempt when the first load
 * fails. loadModels calls loadModelsOnce; if that throws, prepareRetry either rethrows (offline)
 * or deletes the repository folder, and loadModelsOnce runs again and finds the names missing,
 * which triggers a fresh download. Progress is split in two halves: up to 0.5 for fetching, from
 * 0.5 to 1.0 for opening the models.
 */
#include "ModelCacheLoader.h"

#include "DownloadUtils.h"
#include "Kestrune/ModelNames.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/SystemInfo.h"
#include "OfflineError.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

namespace kestrune {

namespace {

constexpr const char* fileErrorDomain = "NSCocoaErrorDomain";
constexpr int fileNoSuchFile = 4;
constexpr int fileReadCorruptFile = 259;

// Calling an empty std::function throws std::bad_function_call, so a caller who wants no progress
// may pass an empty handler.
void report(const DownloadProgressHandler& handler, double fraction, DownloadPhase phase) {
    if (handler) {
        handler(DownloadProgress{fraction, std::move(phase)});
    }
}

std::string millisecondsText(double milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", milliseconds);
    return text;
}

} // namespace

ModelCacheLoader::ModelCacheLoader(RepositoryFetcher fetcher, ModelOpener opener)
    : fetcher_(std::move(fetcher)), opener_(std::move(opener)) {}

// The second attempt stands outside the try block, so its exception goes straight to the caller
// and there is no third attempt. Progress starts over with it and can therefore jump back.
std::map<std::string, ml::MLModel> ModelCacheLoader::loadModels(
    Repo repo, const std::vector<std::string>& modelNames, const std::filesystem::path& directory,
    ml::MLComputeUnits computeUnits, std::optional<std::string_view> variant,
    const DownloadProgressHandler& progressHandler) const {
    const AppLogger& logger = DownloadUtils::logger();
    SystemInfo::logOnce(logger);
    try {
        // Only exceptions derived from std::exception lead to the retry; anything else leaves
        // without the cache being touched.
        return loadModelsOnce(repo, modelNames, directory, computeUnits, variant, progressHandler);
    } catch (const std::exception&) {
        prepareRetry(logger, std::current_exception(), directory / folderName(repo));
    }
    return loadModelsOnce(repo, modelNames, directory, computeUnits, variant, progressHandler);
}

void ModelCacheLoader::prepareRetry(const AppLogger& logger, const std::exception_ptr& firstError,
                                    const std::filesystem::path& repositoryFolder) {
    std::string description;
    try {
        // Needs a non-null firstError, since rethrowing a null exception_ptr is undefined. The
        // rethrow serves only to read the text for the log.
        std::rethrow_exception(firstError);
    } catch (const std::exception& error) {
        description = error.what();
    } catch (...) {
    }
    // This has to come before the removal: offline, a deleted folder could not be downloaded
    // again.
    if (DownloadUtils::enforceOffline) {
        logger.warning("Offline mode: load failed and re-download blocked. " + description);
        std::rethrow_exception(firstError);
    }
    logger.warning("First load failed: " + description);
    logger.info("Deleting cache and re-downloading\u2026");
    std::error_code removal;
    // Taken before the removal, because afterwards nothing tells a deleted folder from one that
    // was not there. remove_all reports no error for a missing folder.
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(repositoryFolder));
    std::filesystem::remove_all(repositoryFolder, removal);
    if (!removal && existed) {
        logger.info("Successfully deleted corrupted cache at " + repositoryFolder.string());
    } else if (removal && removal != std::errc::no_such_file_or_directory) {
        logger.warning("Failed to delete cache: " + removal.message());
        logger.info("Will attempt to overwrite during re-download");
    }
}

std::map<std::string, ml::MLModel> ModelCacheLoader::loadModelsOnce(
    Repo repo, const std::vector<std::string>& modelNames, const std::filesystem::path& directory,
    ml::MLComputeUnits computeUnits, std::optional<std::string_view> variant,
    const DownloadProgressHandler& progressHandler) const {
    const AppLogger& logger = DownloadUtils::logger();
    SystemInfo::logOnce(logger);
    std::filesystem::create_directories(directory);
    const std::string folder = folderName(repo);
    const std::filesystem::path repositoryFolder = directory / folder;

    // The check covers the repository's required names plus the requested ones. With required {A,
    // B} and modelNames {B, C}, additional becomes {C} and check {A, B, C}, so a missing A starts
    // a download although nobody asked to load it.
    const ModelNameSet required = ModelNames::getRequiredModelNames(repo, variant);
    ModelNameSet additional;
    for (const std::string& name : modelNames) {
        if (!required.contains(name)) {
            additional.insert(name);
        }
    }
    ModelNameSet check = required;
    check.insert(additional.begin(), additional.end());
    std::vector<std::string> missing;
    for (const std::string& name : check) {
        // symlink_status does not follow links, so a link counts as present even when its target
        // is gone. The loading loop below does follow it and then fails.
        if (!std::filesystem::exists(std::filesystem::symlink_status(repositoryFolder / name))) {
            missing.push_back(name);
        }
    }

    if (missing.empty()) {
        logger.info("Found " + folder + " locally, no download needed");
        report(progressHandler, 0.5, DownloadPhase::downloading(0, 0));
    } else if (DownloadUtils::enforceOffline) {
        // Sorting gives the message and the exception the same order of names, however the set
        // iterates.
        std::sort(missing.begin(), missing.end());
        std::string list;
        for (const std::string& name : missing) {
            list += (list.empty() ? "\"" : ", \"") + name + "\"";
        }
        logger.error("Offline mode: required models missing at " + repositoryFolder.string() +
                     ": [" + list + "]");
        throw OfflineError::modelMissing(folder, missing);
    } else {
        logger.info("Models not found in cache at " + repositoryFolder.string());
        // Only the additional names are handed over; the fetcher can work out the required ones
        // from repo and variant.
        fetcher_(repo, directory, variant, additional, progressHandler);
    }

    const ml::MLModelConfiguration configuration{computeUnits, true};
    std::map<std::string, ml::MLModel> models;
    const std::size_t count = modelNames.size();
    for (std::size_t index = 0; index < count; ++index) {
        const std::string& name = modelNames[index];
        const std::filesystem::path modelFolder = repositoryFolder / name;
        const std::filesystem::file_status status = std::filesystem::status(modelFolder);
        // These three checks throw before the opener is called, and through loadModels each of
        // them leads to the delete and retry.
        if (!std::filesystem::exists(status)) {
            throw PlatformError(fileErrorDomain, fileNoSuchFile, "Model file not found: " + name);
        }
        if (!std::filesystem::is_directory(status)) {
            throw PlatformError(fileErrorDomain, fileReadCorruptFile,
                                "Model path is not a directory: " + name);
        }
        if (!std::filesystem::exists(modelFolder / ml::MLModel::modelFileName)) {
            logger.error("Missing model.pt in " + name);
            throw PlatformError(fileErrorDomain, fileReadCorruptFile,
                                "Missing model.pt in model: " + name);
        }
        // Reported before the model is opened, so the fraction counts finished models: for index 2
        // of 4 it is 0.5 + 0.5 * 2 / 4 = 0.75.
        report(progressHandler, 0.5 + 0.5 * static_cast<double>(index) / static_cast<double>(count),
               DownloadPhase::compiling(name));
        const auto start = std::chrono::steady_clock::now();
        ml::MLModel model = opener_(modelFolder, configuration);
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        // emplace keeps the first entry for a key, so a name listed twice is opened twice and the
        // second model is dropped.
        models.emplace(name, std::move(model));
        logger.info("Compiled model " + name + " in " + millisecondsText(elapsed.count()) +
                    " ms :: " + SystemInfo::summary());
    }
    // Also reached with no model names, in which case the result is an empty map.
    report(progressHandler, 1.0, DownloadPhase::compiling(""));
    return models;
}

} // namespace kestrune
