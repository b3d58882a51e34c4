#pragma once

#include "DownloadProgress.h"
#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/ModelNameSet.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Gets a repository's models into memory: checks the cache folder
// <directory>/<folderName>, downloads the repository when a required name is
// missing (unless offline), loads each model folder (which must hold
// model.pt) and, when that fails, deletes the repository folder and tries
// exactly once more. The download and the model loading are injected.
class ModelCacheLoader {
public:
    using RepositoryFetcher = std::function<void(
        Repo repo, const std::filesystem::path& directory, std::optional<std::string_view> variant,
        const ModelNameSet& additionalModelNames, const DownloadProgressHandler& progressHandler)>;
    using ModelOpener = std::function<ml::MLModel(const std::filesystem::path& folder,
                                                  const ml::MLModelConfiguration& configuration)>;

    ModelCacheLoader(RepositoryFetcher fetcher, ModelOpener opener);

    std::map<std::string, ml::MLModel>
    loadModels(Repo repo, const std::vector<std::string>& modelNames,
               const std::filesystem::path& directory, ml::MLComputeUnits computeUnits,
               std::optional<std::string_view> variant,
               const DownloadProgressHandler& progressHandler) const;

    // One attempt of the above: no deletion, no second try.
    std::map<std::string, ml::MLModel>
    loadModelsOnce(Repo repo, const std::vector<std::string>& modelNames,
                   const std::filesystem::path& directory, ml::MLComputeUnits computeUnits,
                   std::optional<std::string_view> variant,
                   const DownloadProgressHandler& progressHandler) const;

    // What follows a failed first load, logged with `logger`: in offline
    // mode the refusal is logged and `firstError` rethrown; otherwise the
    // failure is logged and `repositoryFolder` removed (a missing folder is
    // not an error, any other removal failure is logged and passed over),
    // so the caller may try once more.
    static void prepareRetry(const AppLogger& logger, const std::exception_ptr& firstError,
                             const std::filesystem::path& repositoryFolder);

private:
    RepositoryFetcher fetcher_;
    ModelOpener opener_;
};

} // namespace kestrune
