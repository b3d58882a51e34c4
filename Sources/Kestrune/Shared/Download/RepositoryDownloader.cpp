#include "RepositoryDownloader.h"

#include "DownloadUtils.h"
#include "HubFolderWalk.h"
#include "HubListingEntry.h"
#include "HubPath.h"
#include "HuggingFaceDownloadError.h"
#include "Kestrune/ModelNames.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Errors/ExceptionText.h"
#include "OfflineError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string_view>

namespace kestrune {

namespace {

constexpr int fileAttempts = 4;
constexpr double fileMinimumBackoff = 1.0;

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}

bool startsWithAny(std::string_view path, const std::vector<std::string>& prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const std::string& prefix) { return path.starts_with(prefix); });
}

std::string lastComponent(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

void report(const DownloadProgressHandler& handler, double fraction, DownloadPhase phase) {
    if (handler) {
        handler(DownloadProgress{fraction, std::move(phase)});
    }
}

// The listing of the repository folder `path` ("" for the root).
std::vector<HubListingEntry> fetchListing(const HubSession& session, Repo repo,
                                          const std::string& path,
                                          const std::string& rateLimitMessage,
                                          const std::stop_token& stopToken) {
    const std::string tail = path.empty() ? "tree/main" : "tree/main/" + HubPath::escaped(path);
    const HubRequest request =
        DownloadUtils::authenticatedRequest(ModelRegistry::apiModels(remotePath(repo), tail));
    const HubResponse response = session.fetch(request, stopToken);
    if (response.statusCode == 429 || response.statusCode == 503) {
        throw HuggingFaceDownloadError::rateLimited(response.statusCode, rateLimitMessage);
    }
    DownloadUtils::validateJSONResponse(response.body, path);
    return HubListingEntry::parseListing(response.body);
}

} // namespace

RepositoryDownloader::RepositoryDownloader(const HubSession& session, BackoffSleeper sleeper)
    : session_(session), sleeper_(std::move(sleeper)) {}

void RepositoryDownloader::listDirectory(Repo repo, const std::string& path,
                                         const std::vector<std::string>& prefixes,
                                         std::vector<ListedFile>& files, HubFolderWalk& walk,
                                         const std::stop_token& stopToken) const {
    const std::optional<std::string> sub = subPath(repo);
    for (const HubListingEntry& entry :
         fetchListing(session_, repo, path, "Rate limited while listing files", stopToken)) {
        const bool matched = prefixes.empty() || startsWithAny(entry.path, prefixes);
        if (entry.type == HubListingEntry::Type::directory) {
            const bool leadsToPrefix =
                std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
                    return prefix.starts_with(entry.path + "/");
                });
            const bool inSubPath =
                sub && (entry.path == *sub || entry.path.starts_with(*sub + "/"));
            if ((inSubPath || matched || leadsToPrefix) && walk.enter(path, entry.path)) {
                listDirectory(repo, entry.path, prefixes, files, walk, stopToken);
            }
            continue;
        }
        bool keep = false;
        if (!sub) {
            keep = matched || endsWith(entry.path, ".json") || endsWith(entry.path, ".txt");
        } else if (entry.path.starts_with(*sub + "/")) {
            keep = endsWith(entry.path, ".json") || endsWith(entry.path, ".model") || matched ||
                   endsWith(entry.path, ".bin");
        }
        if (keep && walk.take(path, entry.path)) {
            files.push_back({entry.path, entry.size});
        }
    }
}

std::vector<RepositoryDownloader::ListedFile>
RepositoryDownloader::listRootFiles(Repo repo, const ModelNameSet& names,
                                    const std::stop_token& stopToken) const {
    std::vector<ListedFile> files;
    for (const HubListingEntry& entry :
         fetchListing(session_, repo, "", "Rate limited while listing root files", stopToken)) {
        if (entry.type == HubListingEntry::Type::file &&
            names.contains(lastComponent(entry.path))) {
            files.push_back({entry.path, entry.size});
        }
    }
    return files;
}

std::vector<RepositoryDownloader::ListedFile>
RepositoryDownloader::listRepository(Repo repo, const std::vector<std::string>& prefixes,
                                     const ModelNameSet& required,
                                     const std::stop_token& stopToken) const {
    const std::optional<std::string> sub = subPath(repo);
    std::vector<ListedFile> files;
    HubFolderWalk walk(sub.value_or(""));
    listDirectory(repo, sub.value_or(""), prefixes, files, walk, stopToken);
    if (!sub) {
        return files;
    }
    ModelNameSet missingRootNames;
    for (const std::string& name : required) {
        if (endsWith(name, ".mlmodelc") || endsWith(name, ".mlpackage")) {
            continue;
        }
        const std::string last = lastComponent(name);
        const bool listed = std::any_of(files.begin(), files.end(), [&](const ListedFile& file) {
            return lastComponent(file.path) == last;
        });
        if (!listed) {
            missingRootNames.insert(name);
        }
    }
    if (!missingRootNames.empty()) {
        const std::vector<ListedFile> rootFiles = listRootFiles(repo, missingRootNames, stopToken);
        files.insert(files.end(), rootFiles.begin(), rootFiles.end());
    }
    return files;
}

void RepositoryDownloader::downloadRepo(Repo repo, const std::filesystem::path& directory,
                                        std::optional<std::string_view> variant,
                                        const ModelNameSet& additionalModelNames,
                                        const DownloadProgressHandler& progressHandler,
                                        const std::stop_token& stopToken) const {
    const std::string folder = folderName(repo);
    if (DownloadUtils::enforceOffline) {
        throw OfflineError::networkDisabled("downloadRepo(" + folder + ")");
    }
    const AppLogger& logger = DownloadUtils::logger();
    logger.info("Downloading " + folder + " from HuggingFace...");
    const std::filesystem::path repositoryFolder = directory / folder;
    std::filesystem::create_directories(repositoryFolder);

    ModelNameSet required = ModelNames::getRequiredModelNames(repo, variant);
    required.insert(additionalModelNames.begin(), additionalModelNames.end());
    const std::optional<std::string> sub = subPath(repo);
    std::vector<std::string> prefixes;
    for (const std::string& name : required) {
        prefixes.push_back(sub ? *sub + "/" + name + "/" : name + "/");
    }

    report(progressHandler, 0.0, DownloadPhase::listing());
    const std::vector<ListedFile> files = listRepository(repo, prefixes, required, stopToken);
    logger.info("Found " + std::to_string(files.size()) + " files to download");

    long long byteTotal = 0;
    for (const ListedFile& file : files) {
        byteTotal += std::max(file.size, 0LL);
    }
    long long bytesDone = 0;
    const int count = static_cast<int>(files.size());
    for (int index = 0; index < count; ++index) {
        const ListedFile& file = files[static_cast<std::size_t>(index)];
        std::string relative = file.path;
        if (sub && relative.starts_with(*sub + "/")) {
            relative = relative.substr(sub->size() + 1);
        }
        const std::filesystem::path destination = repositoryFolder / relative;
        if (std::filesystem::exists(std::filesystem::symlink_status(destination))) {
            bytesDone += std::max(file.size, 0LL);
            continue;
        }
        DownloadUtils::createDirectoryRobustly(destination.parent_path(), repositoryFolder);
        if (file.size == 0) {
            std::ofstream(destination, std::ios::binary);
            if (!std::filesystem::exists(destination)) {
                throw std::filesystem::filesystem_error("Could not create the empty file",
                                                        destination,
                                                        std::make_error_code(std::errc::io_error));
            }
            continue;
        }
        HubSession::ByteProgress onBytes;
        if (progressHandler && byteTotal >= 1) {
            const long long doneBefore = bytesDone;
            onBytes = [progressHandler, doneBefore, index, count, byteTotal](std::int64_t written,
                                                                             std::int64_t) {
                const double fraction = std::min(0.5 * static_cast<double>(doneBefore + written) /
                                                     static_cast<double>(byteTotal),
                                                 0.5);
                progressHandler(
                    DownloadProgress{fraction, DownloadPhase::downloading(index, count)});
            };
        }
        const std::string url =
            ModelRegistry::resolveModel(remotePath(repo), HubPath::escaped(file.path));
        TemporaryDownloadFile downloaded = downloadFileWithRetry(
            url, file.path, repositoryFolder, onBytes, fileAttempts, fileMinimumBackoff, stopToken);
        downloaded.moveTo(destination);
        bytesDone += std::max(file.size, 0LL);
        const int done = index + 1;
        if (done % 10 == 0 || done == count) {
            logger.info("Downloaded " + std::to_string(done) + "/" + std::to_string(count) +
                        " files");
        }
        const double fraction =
            byteTotal >= 1 ? 0.5 * static_cast<double>(bytesDone) / static_cast<double>(byteTotal)
                           : 0.5 * done / count;
        report(progressHandler, fraction, DownloadPhase::downloading(done, count));
    }

    for (const std::string& name : required) {
        if (!std::filesystem::exists(std::filesystem::symlink_status(repositoryFolder / name))) {
            throw HuggingFaceDownloadError::modelNotFound(name);
        }
    }
    logger.info("Downloaded all required models for " + folder);
}

TemporaryDownloadFile
RepositoryDownloader::downloadFileOnce(const HubRequest& request, const std::string& path,
                                       const std::filesystem::path& temporaryFolder,
                                       const HubSession::ByteProgress& onProgress,
                                       const std::stop_token& stopToken) const {
    TemporaryDownloadFile file(temporaryFolder);
    const int status = session_.download(request, file.path(), onProgress, stopToken);
    if (status == 429 || status == 503) {
        throw HuggingFaceDownloadError::rateLimited(status,
                                                    "Rate limited while downloading " + path);
    }
    if (status < 200 || status > 299) {
        throw HuggingFaceDownloadError::downloadFailed(
            path, std::make_exception_ptr(
                      PlatformError("HTTP", status, "HTTP status " + std::to_string(status))));
    }
    return file;
}

void RepositoryDownloader::waitBeforeRetry(int attempt, const std::string& subject,
                                           const std::exception_ptr& failure, double minBackoff,
                                           const std::stop_token& stopToken) const {
    const double wait = minBackoff * std::pow(2.0, attempt - 1);
    DownloadUtils::logger().warning("Download attempt " + std::to_string(attempt) + " for " +
                                    subject +
                                    " failed: " + exceptionText(failure, "Unknown error") +
                                    ". Retrying in " + secondsText(wait) + "s.");
    sleeper_(std::chrono::duration<double>(wait), stopToken);
}

TemporaryDownloadFile RepositoryDownloader::downloadFileWithRetry(
    const std::string& url, const std::string& path, const std::filesystem::path& temporaryFolder,
    const HubSession::ByteProgress& onProgress, int maxAttempts, double minBackoff,
    const std::stop_token& stopToken) const {
    const HubRequest request = DownloadUtils::authenticatedRequest(url);
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            return downloadFileOnce(request, path, temporaryFolder, onProgress, stopToken);
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt >= maxAttempts || !DownloadUtils::isRetryableDownloadError(failure)) {
            std::rethrow_exception(failure);
        }
        waitBeforeRetry(attempt, path, failure, minBackoff, stopToken);
    }
}

void RepositoryDownloader::listFiles(Repo repo, const std::string& path,
                                     const std::function<bool(const std::string&)>& shouldSkip,
                                     std::vector<ListedFile>& files, HubFolderWalk& walk,
                                     const std::stop_token& stopToken) const {
    for (const HubListingEntry& entry : fetchListing(
             session_, repo, path, "Rate limited while listing files in " + path, stopToken)) {
        if (shouldSkip && shouldSkip(entry.path)) {
            continue;
        }
        if (entry.type == HubListingEntry::Type::directory) {
            if (walk.enter(path, entry.path)) {
                listFiles(repo, entry.path, shouldSkip, files, walk, stopToken);
            }
        } else if (walk.take(path, entry.path)) {
            files.push_back({entry.path, entry.size});
        }
    }
}

void RepositoryDownloader::downloadSubdirectory(
    Repo repo, const std::string& subdirectory, const std::filesystem::path& directory,
    const DownloadProgressHandler& progressHandler,
    const std::function<bool(const std::string&)>& shouldSkip,
    const std::stop_token& stopToken) const {
    const std::string folder = folderName(repo);
    if (DownloadUtils::enforceOffline) {
        throw OfflineError::networkDisabled("downloadSubdirectory(" + folder + "/" + subdirectory +
                                            ")");
    }
    report(progressHandler, 0.0, DownloadPhase::listing());
    std::vector<ListedFile> files;
    HubFolderWalk walk(subdirectory);
    listFiles(repo, subdirectory, shouldSkip, files, walk, stopToken);
    const int count = static_cast<int>(files.size());
    const AppLogger& logger = DownloadUtils::logger();
    logger.info("Found " + std::to_string(count) + " files in " + subdirectory);
    report(progressHandler, count == 0 ? 1.0 : 0.0, DownloadPhase::downloading(0, count));
    for (int index = 0; index < count; ++index) {
        const ListedFile& file = files[static_cast<std::size_t>(index)];
        const int done = index + 1;
        const std::filesystem::path destination = directory / file.path;
        if (!std::filesystem::exists(std::filesystem::symlink_status(destination))) {
            std::filesystem::create_directories(destination.parent_path());
            if (file.size == 0) {
                std::ofstream(destination, std::ios::binary);
            } else {
                const std::string url =
                    ModelRegistry::resolveModel(remotePath(repo), HubPath::escaped(file.path));
                const HubRequest request = DownloadUtils::authenticatedRequest(url);
                downloadFileOnce(request, file.path, destination.parent_path(), {}, stopToken)
                    .moveTo(destination);
            }
            if (done % 5 == 0 || done == count) {
                logger.info("Downloaded " + std::to_string(done) + "/" + std::to_string(count) +
                            " " + subdirectory + " files");
            }
        }
        report(progressHandler, static_cast<double>(done) / count,
               DownloadPhase::downloading(done, count));
    }
    logger.info("Downloaded " + subdirectory + " from " + folder);
}

std::string RepositoryDownloader::fetchHuggingFaceFile(const std::string& url,
                                                       const std::string& description,
                                                       int maxAttempts, double minBackoff,
                                                       const std::stop_token& stopToken) const {
    if (DownloadUtils::enforceOffline) {
        throw OfflineError::networkDisabled("fetchHuggingFaceFile(" + description + ")");
    }
    const HubRequest request = DownloadUtils::authenticatedRequest(url);
    for (int attempt = 1;; ++attempt) {
        std::exception_ptr failure;
        try {
            HubResponse response = session_.fetch(request, stopToken);
            if (response.statusCode >= 200 && response.statusCode <= 299) {
                return std::move(response.body);
            }
            if (response.statusCode == 429 || response.statusCode == 503) {
                throw HuggingFaceDownloadError::rateLimited(
                    response.statusCode, "HTTP " + std::to_string(response.statusCode));
            }
            throw HuggingFaceDownloadError::invalidResponse();
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        if (attempt >= maxAttempts) {
            std::rethrow_exception(failure);
        }
        waitBeforeRetry(attempt, description, failure, minBackoff, stopToken);
    }
}

} // namespace kestrune
