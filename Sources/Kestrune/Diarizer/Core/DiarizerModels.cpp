/*
 * Obtains the two loaded diarizer models, either through the cached repository folder or from two
 * model folders named by the caller. downloadIfNeeded and the load overload taking one optional
 * folder both end in download, which settles folder, configuration and model names, then leaves
 * the loading to DownloadUtils with one retry. The load overload taking two paths goes straight to
 * the model layer and has no retry. Both routes measure their time and fill in the same struct.
 */
#include "DiarizerModels.h"

#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/ModelNamesDiarization.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/ModelCacheLoader.h"
#include "Kestrune/Shared/Errors/DiarizerError.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// The default folder, the load call and the retry preparation all take this constant. They have to
// agree, or the retry would be prepared for another folder than the one that failed to load.
constexpr Repo repository = Repo::diarizer;

AppLogger modelsLogger() {
    return AppLogger("DiarizerModels");
}

// A steady clock does not follow changes of the system time, so the result cannot turn negative.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The folder holding `folder`: its last component dropped, a trailing
// separator not counting as one; "." for a bare name.
std::filesystem::path baseFolder(const std::filesystem::path& folder) {
    std::filesystem::path trimmed = folder;
    // A path such as "models/diarizer/" has an empty file name, and parent_path() first gives only
    // "models/diarizer"; without this loop the parent taken below would be the folder itself.
    // has_relative_path() ends the loop at a root such as "/", which is its own parent.
    while (!trimmed.has_filename() && trimmed.has_relative_path()) {
        trimmed = trimmed.parent_path();
    }
    const std::filesystem::path parent = trimmed.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

} // namespace

const ModelNameSet& DiarizerModels::requiredModelNames() {
    return ModelNames::Diarizer::requiredModels();
}

std::filesystem::path DiarizerModels::defaultModelsDirectory() {
    return ml::MLModelConfigurationUtils::defaultModelsDirectory(repository);
}

ml::MLModelConfiguration DiarizerModels::defaultConfiguration() {
    const bool continuousIntegration = std::getenv("CI") != nullptr;
    return ml::MLModelConfigurationUtils::defaultConfiguration(
        continuousIntegration ? ml::MLComputeUnits::cpuAndNeuralEngine : ml::MLComputeUnits::all);
}

DiarizerModels
DiarizerModels::download(const std::optional<std::filesystem::path>& to,
                         const std::optional<ml::MLModelConfiguration>& configuration,
                         const DownloadProgressHandler& progressHandler) {
    const AppLogger logger = modelsLogger();
    logger.info("Checking for diarizer models...");
    const auto start = std::chrono::steady_clock::now();

    const std::filesystem::path folder = to ? *to : defaultModelsDirectory();
    const ml::MLModelConfiguration chosen = configuration ? *configuration : defaultConfiguration();
    const ModelNameSet& names = requiredModelNames();
    const std::vector<std::string> modelNames(names.begin(), names.end());
    // The last component of the folder is dropped, not used: "cache/a" and "cache/b" both give
    // "cache" and so share one repository folder.
    const std::filesystem::path base = baseFolder(folder);

    // Both attempts run with the same names, base and progress handler. Of the configuration only
    // the compute units are handed on here, while the two-path load passes all of it.
    const auto attempt = [&] {
        return DownloadUtils::loadModelsOnce(repository, modelNames, base, chosen.computeUnits,
                                             std::nullopt, progressHandler);
    };
    std::map<std::string, ml::MLModel> models;
    try {
        models = attempt();
    } catch (const std::exception&) {
        // current_exception() is only set inside the handler, so this call must stay here. An
        // error thrown by it skips the second attempt, and the second attempt's own error goes
        // straight to the caller.
        ModelCacheLoader::prepareRetry(logger, std::current_exception(),
                                       base / folderName(repository));
        models = attempt();
    }

    const auto segmentation = models.find(std::string(ModelNames::Diarizer::segmentationFile));
    const auto embedding = models.find(std::string(ModelNames::Diarizer::embeddingFile));
    // Both lookups are checked before either is used, so a partly filled set never yields a struct
    // with one model.
    if (segmentation == models.end() || embedding == models.end()) {
        throw DiarizerError(DiarizerError::Case::modelDownloadFailed);
    }
    // The clock has been running since before the first attempt, so the figure includes a failed
    // load and its retry.
    return DiarizerModels{segmentation->second, embedding->second, secondsSince(start)};
}

DiarizerModels
DiarizerModels::downloadIfNeeded(const std::optional<std::filesystem::path>& to,
                                 const std::optional<ml::MLModelConfiguration>& configuration,
                                 const DownloadProgressHandler& progressHandler) {
    return download(to, configuration, progressHandler);
}

DiarizerModels DiarizerModels::load(const std::optional<std::filesystem::path>& from,
                                    const std::optional<ml::MLModelConfiguration>& configuration,
                                    const DownloadProgressHandler& progressHandler) {
    return download(from ? *from : defaultModelsDirectory(), configuration, progressHandler);
}

DiarizerModels DiarizerModels::load(const std::filesystem::path& localSegmentationModel,
                                    const std::filesystem::path& localEmbeddingModel,
                                    const std::optional<ml::MLModelConfiguration>& configuration) {
    modelsLogger().info("Loading predownloaded models");
    const ml::MLModelConfiguration chosen = configuration ? *configuration : defaultConfiguration();
    // Started after the configuration is settled, so the duration covers the two loads alone.
    const auto start = std::chrono::steady_clock::now();
    ml::MLModel segmentation = ml::MLModel::load(localSegmentationModel, chosen);
    ml::MLModel embedding = ml::MLModel::load(localEmbeddingModel, chosen);
    return DiarizerModels{std::move(segmentation), std::move(embedding), secondsSince(start)};
}

} // namespace kestrune
