/*
 * Gathers the entry points for downloading repository files and loading models from them. Each
 * download method builds a RepositoryDownloader on the shared session and leaves the work to it.
 * The loading methods hold a lock for the repository's folder while a ModelCacheLoader works,
 * fetching through the function they pass in. The remaining methods supply rules for such work:
 * which errors merit another attempt, when a body is HTML instead of JSON, and how a folder
 * blocked by a file is made.
 */
#include "DownloadUtils.h"

#include "HubSession.h"
#include "HuggingFaceDownloadError.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Download/TtsCacheDirectory.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "ModelCacheLoader.h"
#include "OfflineError.h"
#include "RepositoryDownloader.h"
#include "URLError.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>

namespace kestrune {

namespace {

// Counted in grapheme clusters, not bytes, so the snippet never ends inside a character.
constexpr std::size_t htmlSnippetLength = 100;

// A URLError whose code is not listed here is treated as final by isRetryableDownloadError.
constexpr std::array retryableURLErrorCodes{
    URLError::Code::timedOut,
    URLError::Code::cannotConnectToHost,
    URLError::Code::cannotFindHost,
    URLError::Code::networkConnectionLost,
    URLError::Code::notConnectedToInternet,
    URLError::Code::dnsLookupFailed,
    URLError::Code::secureConnectionFailed,
    URLError::Code::resourceUnavailable,
};

// Decodes each sequence to its scalar and rejects cut-off sequences, stray continuation bytes,
// overlong forms, surrogates and values above 0x10FFFF. Empty text is valid.
bool isValidUtf8(std::string_view text) {
    std::size_t index = 0;
    while (index < text.size()) {
        const auto lead = static_cast<unsigned char>(text[index]);
        std::size_t length = 0;
        char32_t scalar = 0;
        if (lead < 0x80) {
            ++index;
            continue;
        }
        // The high bits of the lead byte give the sequence length; the bits left over start the
        // scalar.
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            scalar = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            scalar = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            scalar = lead & 0x07;
        } else {
            // A continuation byte (0x80 to 0xBF) in lead position, or a byte from 0xF8 up, starts
            // no sequence.
            return false;
        }
        // Checked before the continuation bytes are read, so the loop below cannot run past the
        // end.
        if (index + length > text.size()) {
            return false;
        }
        for (std::size_t offset = 1; offset < length; ++offset) {
            const auto next = static_cast<unsigned char>(text[index + offset]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: E2 82 AC starts as 0x02, becomes 0x82, then
            // 0x20AC.
            scalar = (scalar << 6) | (next & 0x3F);
        }
        // Indexed by sequence length; entries 0 and 1 are only padding. C0 80 decodes to 0, below
        // the 0x80 minimum for two bytes, and is refused as overlong.
        constexpr std::array<char32_t, 5> smallestOfLength{0, 0, 0x80, 0x800, 0x10000};
        if (scalar < smallestOfLength[length] || scalar > 0x10FFFF ||
            (scalar >= 0xD800 && scalar <= 0xDFFF)) {
            return false;
        }
        index += length;
    }
    return true;
}

// Compares whole components, so /a/bc is not below /a/b, though a plain text prefix test would say
// so. A path equal to the folder counts as inside it.
bool isAtOrBelow(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto pathPart = path.begin();
    for (const auto& folderPart : folder) {
        // A trailing slash yields an empty last component, which would otherwise match nothing in
        // the path.
        if (folderPart.empty()) {
            continue;
        }
        if (pathPart == path.end() || *pathPart != folderPart) {
            return false;
        }
        ++pathPart;
    }
    return true;
}

} // namespace

const AppLogger& DownloadUtils::logger() {
    static const AppLogger instance("DownloadUtils");
    return instance;
}

std::optional<std::string> DownloadUtils::huggingFaceToken() {
    // The first variable that is set wins, in this order. The environment is read on each call, so
    // nothing is cached here.
    for (const char* name : {"HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"}) {
        if (const char* value = std::getenv(name)) {
            return std::string(value);
        }
    }
    return std::nullopt;
}

HubRequest DownloadUtils::authenticatedRequest(std::string url) {
    return HubRequest{std::move(url), huggingFaceToken(),
                      HubSession::hostOf(ModelRegistry::baseURL())};
}

HubResponse DownloadUtils::fetchWithAuth(const std::string& url, const std::stop_token& stopToken) {
    // Refused before the request is built, so the token is not even looked up in offline mode.
    if (enforceOffline) {
        throw OfflineError::networkDisabled("fetchWithAuth(" + url + ")");
    }
    const HubRequest request = authenticatedRequest(url);
    return HubSession::shared().fetch(request, stopToken);
}

void DownloadUtils::downloadRepo(Repo repo, const std::filesystem::path& directory,
                                 std::optional<std::string_view> variant,
                                 const ModelNameSet& additionalModelNames,
                                 const DownloadProgressHandler& progressHandler,
                                 const std::stop_token& stopToken) {
    const RepositoryDownloader downloader(HubSession::shared(), realBackoffSleeper());
    downloader.downloadRepo(repo, directory, variant, additionalModelNames, progressHandler,
                            stopToken);
}

void DownloadUtils::downloadSubdirectory(Repo repo, const std::string& subdirectory,
                                         const std::filesystem::path& directory,
                                         const DownloadProgressHandler& progressHandler,
                                         const std::function<bool(const std::string&)>& shouldSkip,
                                         const std::stop_token& stopToken) {
    const RepositoryDownloader downloader(HubSession::shared(), realBackoffSleeper());
    downloader.downloadSubdirectory(repo, subdirectory, directory, progressHandler, shouldSkip,
                                    stopToken);
}

void DownloadUtils::downloadFiles(const std::string& remoteRepository,
                                  const std::vector<std::string>& files,
                                  const std::filesystem::path& folder, const std::string& operation,
                                  const DownloadProgressHandler& progressHandler,
                                  const std::stop_token& stopToken) {
    const RepositoryDownloader downloader(HubSession::shared(), realBackoffSleeper());
    downloader.downloadFiles(remoteRepository, files, folder, operation, progressHandler,
                             stopToken);
}

std::string DownloadUtils::fetchHuggingFaceFile(const std::string& url,
                                                const std::string& description, int maxAttempts,
                                                double minBackoff,
                                                const std::stop_token& stopToken) {
    const RepositoryDownloader downloader(HubSession::shared(), realBackoffSleeper());
    return downloader.fetchHuggingFaceFile(url, description, maxAttempts, minBackoff, stopToken);
}

namespace {

// One lock per repository folder, so two callers never download into or
// delete the same folder at once.
std::shared_ptr<std::mutex> repositoryLock(Repo repo, const std::filesystem::path& directory) {
    // Guards only the map and is released on return; the long wait happens on the folder's own
    // mutex, so work on different folders does not queue here.
    static std::mutex locksMutex;
    static std::map<std::filesystem::path, std::shared_ptr<std::mutex>> locks;
    const std::lock_guard guard(locksMutex);
    // Normalising makes spellings such as models/./x and models/x share one lock. Entries are
    // never erased, so later callers for the same folder get the same mutex.
    std::shared_ptr<std::mutex>& slot = locks[(directory / folderName(repo)).lexically_normal()];
    if (!slot) {
        slot = std::make_shared<std::mutex>();
    }
    return slot;
}

ModelCacheLoader hubModelCacheLoader(ModelCacheLoader::RepositoryFetcher fetchRepository) {
    return ModelCacheLoader(
        std::move(fetchRepository),
        [](const std::filesystem::path& folder, const ml::MLModelConfiguration& configuration) {
            return ml::MLModel::load(folder, configuration);
        });
}

void fetchFromTheHub(Repo fetched, const std::filesystem::path& target,
                     std::optional<std::string_view> fetchedVariant, const ModelNameSet& additional,
                     const DownloadProgressHandler& handler) {
    DownloadUtils::downloadRepo(fetched, target, fetchedVariant, additional, handler);
}

} // namespace

std::map<std::string, ml::MLModel>
DownloadUtils::loadModels(Repo repo, const std::vector<std::string>& modelNames,
                          const std::filesystem::path& directory, ml::MLComputeUnits computeUnits,
                          std::optional<std::string_view> variant,
                          const DownloadProgressHandler& progressHandler) {
    // Supplies the real fetcher; the overload below accepts another in its place.
    return loadModels(repo, modelNames, directory, computeUnits, variant, progressHandler,
                      fetchFromTheHub);
}

std::map<std::string, ml::MLModel>
DownloadUtils::loadModels(Repo repo, const std::vector<std::string>& modelNames,
                          const std::filesystem::path& directory, ml::MLComputeUnits computeUnits,
                          std::optional<std::string_view> variant,
                          const DownloadProgressHandler& progressHandler,
                          const ModelCacheLoader::RepositoryFetcher& fetchRepository) {
    // Declared before the guard so that it is destroyed after it, keeping the mutex alive until it
    // is unlocked.
    const std::shared_ptr<std::mutex> lock = repositoryLock(repo, directory);
    // Held through both fetching and loading, so a second caller for this folder waits for the
    // first to finish. The mutex is not recursive: a fetcher or progress handler must not load
    // from the same folder on this thread.
    const std::lock_guard repositoryGuard(*lock);
    return hubModelCacheLoader(fetchRepository)
        .loadModels(repo, modelNames, directory, computeUnits, variant, progressHandler);
}

std::map<std::string, ml::MLModel> DownloadUtils::loadModelsOnce(
    Repo repo, const std::vector<std::string>& modelNames, const std::filesystem::path& directory,
    ml::MLComputeUnits computeUnits, std::optional<std::string_view> variant,
    const DownloadProgressHandler& progressHandler) {
    // Takes the same lock as loadModels, so the two methods also exclude each other on one folder.
    const std::shared_ptr<std::mutex> lock = repositoryLock(repo, directory);
    const std::lock_guard repositoryGuard(*lock);
    return hubModelCacheLoader(fetchFromTheHub)
        .loadModelsOnce(repo, modelNames, directory, computeUnits, variant, progressHandler);
}

void DownloadUtils::clearModelCache(Repo repo, const std::filesystem::path& directory) {
    // Takes the place of an exception: a removal that fails is not reported to the caller.
    std::error_code ignored;
    std::filesystem::remove_all(directory / folderName(repo), ignored);
}

void DownloadUtils::clearAllModelCaches() {
    std::error_code ignored;
    std::filesystem::remove_all(ml::MLModelConfigurationUtils::defaultModelsDirectory(), ignored);
    // The error code covers only remove_all; the catch keeps an exception from ensure() from
    // reaching the caller.
    try {
        std::filesystem::remove_all(TtsCacheDirectory::ensure(), ignored);
    } catch (const std::exception&) {
    }
    logger().info("All model caches cleared");
}

void DownloadUtils::validateJSONResponse(std::string_view body, const std::string& path) {
    // Text that is not UTF-8 is not judged here. Returning normally therefore means only that no
    // HTML was recognised, not that the body is valid JSON.
    if (!isValidUtf8(body)) {
        return;
    }
    // Without trimming, a page that begins with blank lines would slip past the starts_with test.
    const std::string trimmed = UnicodeText::trimmed(body, UnicodeText::isWhitespaceOrNewline);
    // The first test catches "<html>"; the second catches a doctype further in, in any letter
    // case, such as "Error <!DOCTYPE HTML>".
    const bool isHTML = trimmed.starts_with('<') || UnicodeText::lowercased(trimmed).find(
                                                        "<!doctype html") != std::string::npos;
    if (!isHTML) {
        return;
    }
    std::string snippet;
    std::size_t count = 0;
    for (const std::string& character : UnicodeText::graphemeClusters(trimmed)) {
        // Clusters 0 to 99 are appended and the next one ends the loop, so a shorter body is kept
        // whole.
        if (count++ == htmlSnippetLength) {
            break;
        }
        snippet += character;
    }
    throw HuggingFaceDownloadError::htmlErrorResponse(path, std::move(snippet));
}

// Rethrows the stored error to sort it by type, so the pointer must not be null. The answer
// depends on the error alone; counting attempts is left to the caller.
bool DownloadUtils::isRetryableDownloadError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const URLError& urlError) {
        for (const URLError::Code code : retryableURLErrorCodes) {
            if (urlError.code() == code) {
                return true;
            }
        }
        return false;
    } catch (const HuggingFaceDownloadError& hubError) {
        if (hubError.kind() == HuggingFaceDownloadError::Kind::rateLimited) {
            return true;
        }
        // The underlying pointer is tested first because rethrowing a null one is undefined.
        if (hubError.kind() != HuggingFaceDownloadError::Kind::downloadFailed ||
            !hubError.underlying()) {
            return false;
        }
        try {
            std::rethrow_exception(hubError.underlying());
        } catch (const PlatformError& underlying) {
            // Only server-side statuses merit another attempt: a wrapped 503 does, a wrapped 404
            // does not.
            return underlying.domain() == "HTTP" && underlying.code() >= 500 &&
                   underlying.code() <= 599;
        } catch (...) {
            return false;
        }
    } catch (...) {
        // CancellationError ends up here too, so a cancelled download is not started again.
        return false;
    }
}

// Walks the path from its root and replaces files that stand where a directory is needed. With
// repository /m/r, target /m/r/a/b and a file at /m/r/a, that file is removed, /m/r/a becomes a
// directory, and the next step creates b.
void DownloadUtils::createDirectoryRobustly(const std::filesystem::path& folder,
                                            const std::filesystem::path& repositoryFolder) {
    const std::filesystem::path target = folder.lexically_normal();
    std::filesystem::path prefix;
    for (const auto& component : target) {
        prefix /= component;
        // The root cannot be replaced, and a trailing slash adds an empty component that names
        // nothing new.
        if (component == target.root_path() || component.empty()) {
            continue;
        }
        std::error_code statusError;
        const std::filesystem::file_status status = std::filesystem::status(prefix, statusError);
        // Nothing can exist below a missing component, so the rest is created in one call and the
        // walk ends.
        if (!std::filesystem::exists(status)) {
            std::filesystem::create_directories(target);
            return;
        }
        if (std::filesystem::is_directory(status)) {
            continue;
        }
        // Limits deletion to the repository's own tree: a file at /m, above repository /m/r,
        // raises an error and is left alone.
        if (!isAtOrBelow(prefix, repositoryFolder.lexically_normal())) {
            throw std::filesystem::filesystem_error(
                "Cannot create directory", prefix,
                std::make_error_code(std::errc::not_a_directory));
        }
        logger().warning("Removing file blocking directory creation: " + prefix.string());
        std::filesystem::remove(prefix);
        // One level is enough, since the earlier steps have established that the parent is a
        // directory.
        std::filesystem::create_directory(prefix);
    }
}

} // namespace kestrune
