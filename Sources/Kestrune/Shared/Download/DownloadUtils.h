#pragma once

#include "DownloadProgress.h"
#include "HubRequest.h"
#include "HubResponse.h"
#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ModelNameSet.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "ModelCacheLoader.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The package's gateway to the model hub: authenticated requests, the checks
// on their answers, the retry rule of file downloads and offline mode. A
// namespace of static members.
class DownloadUtils {
public:
    DownloadUtils() = delete;

    // Offline mode: no network access, missing models are an error. Read at
    // the moment an operation needs it.
    static inline std::atomic<bool> enforceOffline{false};

    // Category "DownloadUtils".
    static const AppLogger& logger();

    // One authenticated GET; the status is left to the caller. Throws
    // OfflineError "fetchWithAuth(<url>)" in offline mode, without sending.
    static HubResponse fetchWithAuth(const std::string& url, const std::stop_token& stopToken = {});

    // Lists the repository and fetches every required file missing from
    // <directory>/<folderName(repo)>, on the shared session with real waits
    // between attempts (see RepositoryDownloader).
    static void downloadRepo(Repo repo, const std::filesystem::path& directory,
                             std::optional<std::string_view> variant,
                             const ModelNameSet& additionalModelNames,
                             const DownloadProgressHandler& progressHandler,
                             const std::stop_token& stopToken = {});

    // Copies one folder of a repository below `directory`, each listed path
    // kept as it is (see RepositoryDownloader).
    static void downloadSubdirectory(Repo repo, const std::string& subdirectory,
                                     const std::filesystem::path& directory,
                                     const DownloadProgressHandler& progressHandler,
                                     const std::function<bool(const std::string&)>& shouldSkip,
                                     const std::stop_token& stopToken = {});

    // Exactly `files` of the hub repository `remoteRepository`, each checked
    // against the hub's listing, into `folder`, on the shared session with
    // real waits between attempts (see RepositoryDownloader).
    static void downloadFiles(const std::string& remoteRepository,
                              const std::vector<std::string>& files,
                              const std::filesystem::path& folder, const std::string& operation,
                              const DownloadProgressHandler& progressHandler,
                              const std::stop_token& stopToken = {});

    // One hub file in memory, with retries (see RepositoryDownloader).
    static std::string fetchHuggingFaceFile(const std::string& url, const std::string& description,
                                            int maxAttempts, double minBackoff,
                                            const std::stop_token& stopToken = {});

    // The repository's models loaded from <directory>/<folderName(repo)>,
    // downloaded when a required name is missing, with one delete-and-retry
    // after a failed load unless offline (see ModelCacheLoader). Loads of
    // one repository folder run one at a time.
    static std::map<std::string, ml::MLModel>
    loadModels(Repo repo, const std::vector<std::string>& modelNames,
               const std::filesystem::path& directory, ml::MLComputeUnits computeUnits,
               std::optional<std::string_view> variant,
               const DownloadProgressHandler& progressHandler);
    // The same for a repository whose folder is filled by `fetchRepository`
    // instead of downloadRepo, on the first load and on the retry alike.
    static std::map<std::string, ml::MLModel>
    loadModels(Repo repo, const std::vector<std::string>& modelNames,
               const std::filesystem::path& directory, ml::MLComputeUnits computeUnits,
               std::optional<std::string_view> variant,
               const DownloadProgressHandler& progressHandler,
               const ModelCacheLoader::RepositoryFetcher& fetchRepository);

    // One attempt of loadModels: the same download and load, without the
    // delete-and-retry, for callers that recover in their own way.
    static std::map<std::string, ml::MLModel>
    loadModelsOnce(Repo repo, const std::vector<std::string>& modelNames,
                   const std::filesystem::path& directory, ml::MLComputeUnits computeUnits,
                   std::optional<std::string_view> variant,
                   const DownloadProgressHandler& progressHandler);

    // Removes <directory>/<folderName(repo)>; never fails.
    static void clearModelCache(Repo repo, const std::filesystem::path& directory);
    // Removes the package's models folder and its asset cache; never fails.
    static void clearAllModelCaches();

    // A GET for `url` carrying the hub token, which only the hub's own host
    // receives.
    static HubRequest authenticatedRequest(std::string url);

    // HF_TOKEN, else HUGGING_FACE_HUB_TOKEN, else HUGGINGFACEHUB_API_TOKEN:
    // the first present wins, even empty. Read anew at every request.
    static std::optional<std::string> huggingFaceToken();

    // Throws HuggingFaceDownloadError::htmlErrorResponse when the body is
    // HTML (trimmed, it starts with "<" or holds "<!doctype html" in any
    // case); the snippet is its first 100 user-perceived characters. A body
    // that is not UTF-8 passes.
    static void validateJSONResponse(std::string_view body, const std::string& path);

    // Whether a failed file download is worth another attempt: transport
    // failures of a passing kind, rate limiting and HTTP 5xx.
    static bool isRetryableDownloadError(const std::exception_ptr& error);

    // Creates `folder` with its parents. A file standing where a folder must
    // be is removed and replaced by a folder, but only at or below
    // `repositoryFolder`; elsewhere the creation fails with the file-system
    // error and the file stays.
    static void createDirectoryRobustly(const std::filesystem::path& folder,
                                        const std::filesystem::path& repositoryFolder);
};

} // namespace kestrune
