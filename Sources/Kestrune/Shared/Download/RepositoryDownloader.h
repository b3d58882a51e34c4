#pragma once

#include "BackoffSleeper.h"
#include "DownloadProgress.h"
#include "HubSession.h"
#include "Kestrune/ModelNameSet.h"
#include "Kestrune/Repo.h"
#include "TemporaryDownloadFile.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

class HubFolderWalk;

// Brings a model repository from the hub into its cache folder: lists the
// tree, keeps what the model family needs, fetches each missing file (up to
// four attempts with waits of 1, 2 and 4 s) into a temporary file renamed
// into place, and checks that every required name arrived. A listing's
// folder is entered only when it lies strictly below the folder listed, and
// never twice, and a file is kept only when it lies below the folder listed
// and was not listed before (HubFolderWalk). Every folder and file path goes
// into its address escaped (HubPath). The session and the sleeper are
// injected so tests see every wait.
class RepositoryDownloader {
public:
    RepositoryDownloader(const HubSession& session, BackoffSleeper sleeper);

    // Writes below <directory>/<folderName(repo)>. Byte progress stays within
    // 0 to 0.5.
    void downloadRepo(Repo repo, const std::filesystem::path& directory,
                      std::optional<std::string_view> variant,
                      const ModelNameSet& additionalModelNames,
                      const DownloadProgressHandler& progressHandler,
                      const std::stop_token& stopToken = {}) const;

    // Copies the repository folder `subdirectory` to <directory>/<its listed
    // paths>, one request per missing file and no retry. Entries for which
    // `shouldSkip` answers true are left out (a skipped folder is not
    // entered).
    void downloadSubdirectory(Repo repo, const std::string& subdirectory,
                              const std::filesystem::path& directory,
                              const DownloadProgressHandler& progressHandler,
                              const std::function<bool(const std::string&)>& shouldSkip,
                              const std::stop_token& stopToken = {}) const;

    // Fetches exactly `files` (paths from the repository's root) of the hub
    // repository `remoteRepository` ("owner/name") at its main revision into
    // `folder`, each checked against the listing of its folder: its byte
    // size and, for a file in large-file storage, its SHA-256. A file
    // already in `folder` that passes is kept and costs no request; one that
    // fails is fetched again. A fetched file takes its name only once it has
    // passed, so an interrupted or failed run leaves only checked files
    // behind. `operation` names the work in the offline refusal. Throws
    // OfflineError in offline mode, HuggingFaceDownloadError modelNotFound
    // for a file the listing lacks (before anything is fetched) and
    // downloadFailed for a listing refused with an HTTP status or a file
    // that fails its check, and the file rules' errors of downloadRepo.
    // Byte progress stays within 0 to 0.5.
    void downloadFiles(const std::string& remoteRepository, const std::vector<std::string>& files,
                       const std::filesystem::path& folder, const std::string& operation,
                       const DownloadProgressHandler& progressHandler,
                       const std::stop_token& stopToken = {}) const;

    // One hub file in memory, every failure retried while attempts remain
    // (waits minBackoff x 2^(attempt - 1)).
    std::string fetchHuggingFaceFile(const std::string& url, const std::string& description,
                                     int maxAttempts, double minBackoff,
                                     const std::stop_token& stopToken = {}) const;

private:
    struct ListedFile {
        std::string path;
        long long size = -1;
    };

    std::vector<ListedFile> listRepository(Repo repo, const std::vector<std::string>& prefixes,
                                           const ModelNameSet& required,
                                           const std::stop_token& stopToken) const;
    void listDirectory(Repo repo, const std::string& path, const std::vector<std::string>& prefixes,
                       std::vector<ListedFile>& files, HubFolderWalk& walk,
                       const std::stop_token& stopToken) const;
    std::vector<ListedFile> listRootFiles(Repo repo, const ModelNameSet& names,
                                          const std::stop_token& stopToken) const;
    void listFiles(Repo repo, const std::string& path,
                   const std::function<bool(const std::string&)>& shouldSkip,
                   std::vector<ListedFile>& files, HubFolderWalk& walk,
                   const std::stop_token& stopToken) const;
    TemporaryDownloadFile downloadFileOnce(const HubRequest& request, const std::string& path,
                                           const std::filesystem::path& temporaryFolder,
                                           const HubSession::ByteProgress& onProgress,
                                           const std::stop_token& stopToken) const;
    void waitBeforeRetry(int attempt, const std::string& subject, const std::exception_ptr& failure,
                         double minBackoff, const std::stop_token& stopToken) const;
    TemporaryDownloadFile downloadFileWithRetry(const std::string& url, const std::string& path,
                                                const std::filesystem::path& temporaryFolder,
                                                const HubSession::ByteProgress& onProgress,
                                                int maxAttempts, double minBackoff,
                                                const std::stop_token& stopToken) const;

    const HubSession& session_;
    BackoffSleeper sleeper_;
};

} // namespace kestrune
