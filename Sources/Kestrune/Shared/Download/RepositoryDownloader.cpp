/*
 * Downloads files from hub repositories into local folders: a whole model repository, one
 * subdirectory, a fixed list of files, or a single file returned in memory. The three folder
 * downloads share one path: list the remote folders, skip what is already in place, fetch each
 * remaining file into a temporary file and move it to its destination only once it is complete.
 * Rate limiting (429 or 503) becomes its own error kind wherever it is met. The public entry
 * points refuse to run in offline mode before they touch the network or the disk. Fetches with
 * retry wait twice as long after each failed attempt.
 */
#include "RepositoryDownloader.h"

#include "DownloadUtils.h"
#include "FileSha256.h"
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
#include <map>
#include <optional>
#include <string_view>

namespace kestrune {

namespace {

// With four attempts and a first wait of 1 second, a file that keeps failing is tried after waits
// of 1, 2 and 4 seconds, then given up.
constexpr int fileAttempts = 4;
constexpr double fileMinimumBackoff = 1.0;
// How the file system's errors name a file whose content is not what it
// should be.
constexpr const char* damagedFileDomain = "NSCocoaErrorDomain";
constexpr int damagedFileCode = 259;

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}

// An empty list gives false here; listDirectory tests for it separately, because there it means no
// filter.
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

// The answer to the listing of the folder `path` ("" for the root) of the
// hub repository `remote` ("owner/name"); rate limiting is thrown.
HubResponse fetchListingResponse(const HubSession& session, const std::string& remote,
                                 const std::string& path, const std::string& rateLimitMessage,
                                 const std::stop_token& stopToken) {
    // The path is escaped before it enters the URL, and the root has no trailing part at all.
    const std::string tail = path.empty() ? "tree/main" : "tree/main/" + HubPath::escaped(path);
    const HubRequest request =
        DownloadUtils::authenticatedRequest(ModelRegistry::apiModels(remote, tail));
    HubResponse response = session.fetch(request, stopToken);
    // Other status codes are returned with the response, and downloadFiles tests for them itself.
    if (response.statusCode == 429 || response.statusCode == 503) {
        throw HuggingFaceDownloadError::rateLimited(response.statusCode, rateLimitMessage);
    }
    return response;
}

// The listing of the repository folder `path` ("" for the root).
std::vector<HubListingEntry> fetchListing(const HubSession& session, Repo repo,
                                          const std::string& path,
                                          const std::string& rateLimitMessage,
                                          const std::stop_token& stopToken) {
    const HubResponse response =
        fetchListingResponse(session, remotePath(repo), path, rateLimitMessage, stopToken);
    DownloadUtils::validateJSONResponse(response.body, path);
    return HubListingEntry::parseListing(response.body);
}

// The failure of a request the hub answered with `status`, in the form the
// retry rule reads.
HuggingFaceDownloadError httpStatusFailure(const std::string& path, int status) {
    // The status travels as the code of a nested PlatformError in the "HTTP" domain, so code
    // holding only the exception can still read it through underlying().
    return HuggingFaceDownloadError::downloadFailed(
        path, std::make_exception_ptr(
                  PlatformError("HTTP", status, "HTTP status " + std::to_string(status))));
}

// The byte callback of file `index` of `count`: the fraction of the whole
// download's bytes, never past 0.5.
HubSession::ByteProgress byteProgress(const DownloadProgressHandler& progressHandler,
                                      long long doneBefore, int index, int count,
                                      long long byteTotal) {
    // An empty callback means no byte reports. The test on byteTotal also keeps the division below
    // from dividing by zero when no sizes are known.
    if (!progressHandler || byteTotal < 1) {
        return {};
    }
    // The handler is captured by copy, so the callback does not depend on the lifetime of the
    // reference passed in.
    return [progressHandler, doneBefore, index, count, byteTotal](std::int64_t written,
                                                                  std::int64_t) {
        // With 30 bytes done before, 20 written and 100 in total, this gives 0.5 * 50 / 100 =
        // 0.25. The cap matters because files without a listed size add nothing to byteTotal, so
        // more bytes can arrive than were counted.
        const double fraction = std::min(
            0.5 * static_cast<double>(doneBefore + written) / static_cast<double>(byteTotal), 0.5);
        progressHandler(DownloadProgress{fraction, DownloadPhase::downloading(index, count)});
    };
}

// The report after file `done` of `count` is in place.
void reportFileDone(const DownloadProgressHandler& progressHandler, long long bytesDone,
                    long long byteTotal, int done, int count) {
    // Without known sizes the fraction goes by files instead: 3 of 4 gives 0.375. Multiplying by
    // 0.5 first keeps this out of integer division.
    const double fraction =
        byteTotal >= 1 ? 0.5 * static_cast<double>(bytesDone) / static_cast<double>(byteTotal)
                       : 0.5 * done / count;
    report(progressHandler, fraction, DownloadPhase::downloading(done, count));
}

// "a/b/c.bin" gives "a/b", and a file at the root gives "", which the listing calls take as the
// root.
std::string listedParentFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Why `file` is not the file the hub lists, or nothing when it is: its byte
// count, and for a file in large-file storage its SHA-256.
std::optional<std::string> differenceFromListing(const std::filesystem::path& file,
                                                 const HubListingEntry& listed) {
    // Links are not followed, so a symbolic link counts as a difference even if it points to the
    // right content. So does a missing file.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file))) {
        return std::string("something other than a file stands at its place");
    }
    const std::uintmax_t size = std::filesystem::file_size(file);
    // A negative listed size means there is nothing to compare with, and the check is skipped.
    if (listed.size >= 0 && size != static_cast<std::uintmax_t>(listed.size)) {
        return "the file holds " + std::to_string(size) + " bytes where the hub lists " +
               std::to_string(listed.size);
    }
    // Comes last because hashing has to read the whole file, while the size check above is cheap.
    if (listed.sha256 && FileSha256::of(file) != *listed.sha256) {
        return "the file's SHA-256 differs from the one the hub lists";
    }
    return std::nullopt;
}

} // namespace

RepositoryDownloader::RepositoryDownloader(const HubSession& session, BackoffSleeper sleeper)
    : session_(session), sleeper_(std::move(sleeper)) {}

// Walks the remote tree depth first and appends the files worth fetching to files. The same walk
// object goes through the whole recursion and has a say on each folder and file before it is
// accepted.
void RepositoryDownloader::listDirectory(Repo repo, const std::string& path,
                                         const std::vector<std::string>& prefixes,
                                         std::vector<ListedFile>& files, HubFolderWalk& walk,
                                         const std::stop_token& stopToken) const {
    const std::optional<std::string> sub = subPath(repo);
    for (const HubListingEntry& entry :
         fetchListing(session_, repo, path, "Rate limited while listing files", stopToken)) {
        const bool matched = prefixes.empty() || startsWithAny(entry.path, prefixes);
        if (entry.type == HubListingEntry::Type::directory) {
            // Finds the folders on the way to a wanted one: for the prefix "a/b/Model/" the folder
            // "a" qualifies, since the prefix starts with "a/". The folder "a/b/Model" itself also
            // qualifies here and not through matched, because its listed path has no trailing
            // slash.
            const bool leadsToPrefix =
                std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
                    return prefix.starts_with(entry.path + "/");
                });
            // The added slash keeps a sibling out: with the sub path "v1", the folder "v10" is not
            // inside it.
            const bool inSubPath =
                sub && (entry.path == *sub || entry.path.starts_with(*sub + "/"));
            // walk.enter comes last so that it is asked only about folders that are wanted.
            if ((inSubPath || matched || leadsToPrefix) && walk.enter(path, entry.path)) {
                listDirectory(repo, entry.path, prefixes, files, walk, stopToken);
            }
            continue;
        }
        bool keep = false;
        // Besides files under a wanted prefix, small side files are kept by their suffix. The
        // suffixes differ: without a sub path .json and .txt, within one .json, .model and .bin,
        // and there files outside the sub path are dropped even if a prefix matches.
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

// Looks at the root folder only, without descending, and keeps the files whose last path component
// is among names.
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

// Lists from the sub path if the repository has one, otherwise from the root. In the first case,
// required single files that the sub path does not hold are then looked for at the root.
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
        // Names with these suffixes are model folders, not single files, so they have no place in
        // a search among root files.
        if (endsWith(name, ".mlmodelc") || endsWith(name, ".mlpackage")) {
            continue;
        }
        const std::string last = lastComponent(name);
        // Compared by last component, so "v2/vocab.json" in the listing satisfies a required
        // "vocab.json" and the root copy is not fetched as well.
        const bool listed = std::any_of(files.begin(), files.end(), [&](const ListedFile& file) {
            return lastComponent(file.path) == last;
        });
        if (!listed) {
            missingRootNames.insert(name);
        }
    }
    // The second listing costs another request, so it is made only when a name is still open.
    if (!missingRootNames.empty()) {
        const std::vector<ListedFile> rootFiles = listRootFiles(repo, missingRootNames, stopToken);
        files.insert(files.end(), rootFiles.begin(), rootFiles.end());
    }
    return files;
}

// Fetches what listRepository finds into <directory>/<folder>. Progress ends at 0.5, because
// ModelCacheLoader uses the other half for opening the models.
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
        // The trailing slash keeps "Encoder" from matching "EncoderLarge/...". For a required name
        // that is a plain file the prefix matches nothing; such a file is picked up by its suffix
        // in listDirectory or by the root search.
        prefixes.push_back(sub ? *sub + "/" + name + "/" : name + "/");
    }

    report(progressHandler, 0.0, DownloadPhase::listing());
    const std::vector<ListedFile> files = listRepository(repo, prefixes, required, stopToken);
    logger.info("Found " + std::to_string(files.size()) + " files to download");

    long long byteTotal = 0;
    for (const ListedFile& file : files) {
        // Negative sizes count as 0, so a file of unknown size does not lower the total.
        byteTotal += std::max(file.size, 0LL);
    }
    long long bytesDone = 0;
    const int count = static_cast<int>(files.size());
    for (int index = 0; index < count; ++index) {
        const ListedFile& file = files[static_cast<std::size_t>(index)];
        // The sub path is dropped from the local path: with the sub path "v2", "v2/Encoder/a.bin"
        // is stored as "Encoder/a.bin", and the + 1 removes the slash. That puts it where the
        // check of the required names at the end looks. Files from the root keep their path.
        std::string relative = file.path;
        if (sub && relative.starts_with(*sub + "/")) {
            relative = relative.substr(sub->size() + 1);
        }
        const std::filesystem::path destination = repositoryFolder / relative;
        // Lets an interrupted download carry on: what is already there is kept as it stands, and
        // its size is counted so that later fractions include it.
        if (std::filesystem::exists(std::filesystem::symlink_status(destination))) {
            bytesDone += std::max(file.size, 0LL);
            continue;
        }
        DownloadUtils::createDirectoryRobustly(destination.parent_path(), repositoryFolder);
        // An empty file needs no request. The unnamed stream is closed at the end of its
        // statement, and since a failed open does not throw, the existence check after it is what
        // detects the failure.
        if (file.size == 0) {
            std::ofstream(destination, std::ios::binary);
            if (!std::filesystem::exists(destination)) {
                throw std::filesystem::filesystem_error("Could not create the empty file",
                                                        destination,
                                                        std::make_error_code(std::errc::io_error));
            }
            continue;
        }
        const HubSession::ByteProgress onBytes =
            byteProgress(progressHandler, bytesDone, index, count, byteTotal);
        const std::string url =
            ModelRegistry::resolveModel(remotePath(repo), HubPath::escaped(file.path));
        // The file is first written to a temporary one under the repository folder and moved only
        // after success. A failed attempt thus leaves nothing at the destination that the
        // existence check above would take for a finished file on the next run.
        TemporaryDownloadFile downloaded = downloadFileWithRetry(
            url, file.path, repositoryFolder, onBytes, fileAttempts, fileMinimumBackoff, stopToken);
        downloaded.moveTo(destination);
        bytesDone += std::max(file.size, 0LL);
        const int done = index + 1;
        // With 23 files to fetch, this logs after 10, 20 and 23.
        if (done % 10 == 0 || done == count) {
            logger.info("Downloaded " + std::to_string(done) + "/" + std::to_string(count) +
                        " files");
        }
        reportFileDone(progressHandler, bytesDone, byteTotal, done, count);
    }

    // The listing gathers whatever matches and does not notice a name that matched nothing, so a
    // missing model shows only here.
    for (const std::string& name : required) {
        if (!std::filesystem::exists(std::filesystem::symlink_status(repositoryFolder / name))) {
            throw HuggingFaceDownloadError::modelNotFound(name);
        }
    }
    logger.info("Downloaded all required models for " + folder);
}

// One attempt, without retry. The status is known only after the answer has been written to the
// temporary file, so an error page may be in it; throwing keeps it from being returned as the
// content.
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
        throw httpStatusFailure(path, status);
    }
    return file;
}

void RepositoryDownloader::waitBeforeRetry(int attempt, const std::string& subject,
                                           const std::exception_ptr& failure, double minBackoff,
                                           const std::stop_token& stopToken) const {
    // Doubles with each attempt: with minBackoff 1.0, attempts 1, 2 and 3 wait 1, 2 and 4 seconds.
    // Attempts are counted from 1.
    const double wait = minBackoff * std::pow(2.0, attempt - 1);
    DownloadUtils::logger().warning("Download attempt " + std::to_string(attempt) + " for " +
                                    subject +
                                    " failed: " + exceptionText(failure, "Unknown error") +
                                    ". Retrying in " + secondsText(wait) + "s.");
    // The stop token goes along so that the sleeper can react to a stop request during the wait.
    sleeper_(std::chrono::duration<double>(wait), stopToken);
}

// Repeats downloadFileOnce with the same request until it succeeds, the attempts run out, or the
// failure is not of a kind worth retrying. A maxAttempts below 1 still allows one attempt, because
// the limit is tested after a failure.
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
            // Keeps the exception alive beyond the handler, so that the decision and the wait
            // happen outside the catch block.
            failure = std::current_exception();
        }
        if (attempt >= maxAttempts || !DownloadUtils::isRetryableDownloadError(failure)) {
            std::rethrow_exception(failure);
        }
        waitBeforeRetry(attempt, path, failure, minBackoff, stopToken);
    }
}

// Unlike listDirectory this applies no prefixes or suffixes; the one filter is shouldSkip.
// Skipping a folder leaves out everything below it, since it is never listed.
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

// Here progress goes from 0.0 to 1.0 and counts files, not bytes. A file is fetched in a single
// attempt, so the first failure ends the call; files already moved into place stay and are skipped
// next time.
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
    // With no files the loop does not run, so completion has to be reported here. Inside the loop
    // count is at least 1, which keeps the division there valid.
    report(progressHandler, count == 0 ? 1.0 : 0.0, DownloadPhase::downloading(0, count));
    for (int index = 0; index < count; ++index) {
        const ListedFile& file = files[static_cast<std::size_t>(index)];
        const int done = index + 1;
        // The full repository path is kept below directory, including the subdirectory itself,
        // whereas downloadRepo strips its sub path.
        const std::filesystem::path destination = directory / file.path;
        if (!std::filesystem::exists(std::filesystem::symlink_status(destination))) {
            std::filesystem::create_directories(destination.parent_path());
            if (file.size == 0) {
                std::ofstream(destination, std::ios::binary);
            } else {
                const std::string url =
                    ModelRegistry::resolveModel(remotePath(repo), HubPath::escaped(file.path));
                const HubRequest request = DownloadUtils::authenticatedRequest(url);
                // The temporary file goes into the destination's own folder, which therefore has
                // to be created first. The empty callback means no byte reports.
                downloadFileOnce(request, file.path, destination.parent_path(), {}, stopToken)
                    .moveTo(destination);
            }
            if (done % 5 == 0 || done == count) {
                logger.info("Downloaded " + std::to_string(done) + "/" + std::to_string(count) +
                            " " + subdirectory + " files");
            }
        }
        // Also sent for files that were already there, so the fraction still reaches 1.0 when
        // nothing had to be fetched.
        report(progressHandler, static_cast<double>(done) / count,
               DownloadPhase::downloading(done, count));
    }
    logger.info("Downloaded " + subdirectory + " from " + folder);
}

// Returns the body as a string and writes nothing to disk. Any failure except cancellation is
// retried, including a status such as 404, whereas downloadFileWithRetry first asks whether the
// error is retryable.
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

// Fetches exactly the named files, and unlike downloadRepo compares them with the size and hash
// the hub lists, both those already on disk and those just downloaded.
void RepositoryDownloader::downloadFiles(const std::string& remoteRepository,
                                         const std::vector<std::string>& files,
                                         const std::filesystem::path& folder,
                                         const std::string& operation,
                                         const DownloadProgressHandler& progressHandler,
                                         const std::stop_token& stopToken) const {
    if (DownloadUtils::enforceOffline) {
        throw OfflineError::networkDisabled(operation);
    }
    const AppLogger& logger = DownloadUtils::logger();
    logger.info("Downloading " + remoteRepository + " from HuggingFace...");
    report(progressHandler, 0.0, DownloadPhase::listing());

    // Every file's folder is listed once, and every file must be listed
    // before any is fetched: a checkpoint without one of its files is of no
    // use, however much of the rest arrived.
    std::map<std::string, std::vector<HubListingEntry>> listings;
    std::vector<HubListingEntry> listed;
    for (const std::string& path : files) {
        const std::string parent = listedParentFolder(path);
        auto listing = listings.find(parent);
        // For "a/x", "a/y" and "z" this makes two requests, one for "a" and one for the root; the
        // second file in "a" uses the stored listing.
        if (listing == listings.end()) {
            const HubResponse response = fetchListingResponse(
                session_, remoteRepository, parent, "Rate limited while listing files", stopToken);
            if (response.statusCode < 200 || response.statusCode > 299) {
                throw httpStatusFailure(parent.empty() ? remoteRepository
                                                       : remoteRepository + "/" + parent,
                                        response.statusCode);
            }
            DownloadUtils::validateJSONResponse(response.body, parent);
            listing = listings.emplace(parent, HubListingEntry::parseListing(response.body)).first;
        }
        // The path must match exactly and be a file; a folder of the same name does not count.
        const auto entry = std::find_if(
            listing->second.begin(), listing->second.end(), [&](const HubListingEntry& candidate) {
                return candidate.type == HubListingEntry::Type::file && candidate.path == path;
            });
        if (entry == listing->second.end()) {
            throw HuggingFaceDownloadError::modelNotFound(path);
        }
        listed.push_back(*entry);
    }

    // Created only after the listings succeeded, so a missing file or a refused request leaves no
    // new folder behind.
    std::filesystem::create_directories(folder);
    long long byteTotal = 0;
    for (const HubListingEntry& file : listed) {
        byteTotal += std::max(file.size, 0LL);
    }
    long long bytesDone = 0;
    const int count = static_cast<int>(listed.size());
    for (int index = 0; index < count; ++index) {
        const HubListingEntry& file = listed[static_cast<std::size_t>(index)];
        const std::filesystem::path destination = folder / file.path;
        if (std::filesystem::exists(std::filesystem::symlink_status(destination))) {
            // A file that matches the listing is kept and its bytes counted. One that differs is
            // removed and fetched again, so a damaged file does not survive a repeated call.
            const std::optional<std::string> stale = differenceFromListing(destination, file);
            if (!stale) {
                bytesDone += std::max(file.size, 0LL);
                continue;
            }
            logger.warning("Fetching " + file.path + " again: " + *stale);
            // remove_all, because what stands there may be a folder rather than a file.
            std::filesystem::remove_all(destination);
        }
        DownloadUtils::createDirectoryRobustly(destination.parent_path(), folder);
        const std::string url =
            ModelRegistry::resolveModel(remoteRepository, HubPath::escaped(file.path));
        TemporaryDownloadFile downloaded =
            downloadFileWithRetry(url, file.path, folder,
                                  byteProgress(progressHandler, bytesDone, index, count, byteTotal),
                                  fileAttempts, fileMinimumBackoff, stopToken);
        // Checked while the file is still temporary, so damaged content does not reach the
        // destination. The check lies outside the retry loop: a mismatch ends the call at once,
        // and files finished earlier stay in place.
        if (const std::optional<std::string> damaged =
                differenceFromListing(downloaded.path(), file)) {
            logger.error("Downloaded " + file.path + " is damaged: " + *damaged);
            throw HuggingFaceDownloadError::downloadFailed(
                file.path, std::make_exception_ptr(
                               PlatformError(damagedFileDomain, damagedFileCode, *damaged)));
        }
        downloaded.moveTo(destination);
        bytesDone += std::max(file.size, 0LL);
        reportFileDone(progressHandler, bytesDone, byteTotal, index + 1, count);
    }
    // The count includes files that were already in place and not fetched again.
    logger.info("Downloaded " + std::to_string(count) + " files of " + remoteRepository);
}

} // namespace kestrune
