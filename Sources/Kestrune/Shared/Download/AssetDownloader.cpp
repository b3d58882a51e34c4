/*
 * Fetches single files over HTTP and puts them in place. The body either comes back in memory and
 * goes to a DataWriter, or is downloaded to a temporary file that goes to a FileMover. Both paths
 * check the status before handing over, so an answer outside 2xx never touches the destination.
 * Files already present are returned before the offline check, so they stay usable with the
 * network disabled.
 */
#include "AssetDownloader.h"

#include "DownloadUtils.h"
#include "OfflineError.h"
#include "TemporaryDownloadFile.h"

#include <fstream>
#include <system_error>

namespace kestrune {

namespace {

// Leaves the token empty, unlike DownloadUtils::authenticatedRequest, so no access token from the
// environment goes into these requests.
HubRequest plainRequest(const std::string& url) {
    return HubRequest{url, std::nullopt, {}};
}

// Offline mode lets no single file through either.
void refuseWhenOffline(const std::string& url) {
    if (DownloadUtils::enforceOffline) {
        throw OfflineError::networkDisabled("download(" + url + ")");
    }
}

void checkStatus(int statusCode, const std::string& description) {
    // 206 passes, for example, while 304 and 404 throw.
    if (statusCode < 200 || statusCode > 299) {
        throw AssetDownloaderError(description, statusCode);
    }
}

} // namespace

AssetDownloader::DataWriter AssetDownloader::defaultDataWriter() {
    return [](const std::string& bytes, const std::filesystem::path& destination) {
        TemporaryDownloadFile temporary(destination.parent_path());
        {
            std::ofstream output(temporary.path(), std::ios::binary);
            output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Closing flushes the last buffered bytes, so a full disk may show only here. A failed
            // open or write also leaves the stream in a failed state, so the one check below
            // covers all three.
            output.close();
            if (!output) {
                throw std::filesystem::filesystem_error("Could not write the asset",
                                                        temporary.path(),
                                                        std::make_error_code(std::errc::io_error));
            }
        }
        // Reached only after a complete write, so readers of the destination do not see a
        // half-written file.
        temporary.moveTo(destination);
    };
}

AssetDownloader::FileMover AssetDownloader::defaultFileMover() {
    return [](const std::filesystem::path& temporary, const std::filesystem::path& destination) {
        // symlink_status looks at the link itself, so a link whose target is gone is still found
        // and removed.
        if (std::filesystem::exists(std::filesystem::symlink_status(destination))) {
            std::filesystem::remove(destination);
        }
        std::filesystem::rename(temporary, destination);
    };
}

std::filesystem::path AssetDownloader::ensure(const Descriptor& descriptor,
                                              const HubSession& session, const AppLogger& logger,
                                              const std::stop_token& stopToken) {
    const std::filesystem::path& destination = descriptor.destinationURL;
    if (descriptor.skipIfExists &&
        std::filesystem::exists(std::filesystem::symlink_status(destination))) {
        return destination;
    }
    refuseWhenOffline(descriptor.remoteURL);
    // Must come before the transfer, because the temporary file is placed in this folder.
    std::filesystem::create_directories(destination.parent_path());
    logger.info("Downloading " + descriptor.description + "\u2026");
    const HubRequest request = plainRequest(descriptor.remoteURL);
    if (const auto* writer = std::get_if<DataWriter>(&descriptor.transferMode.handOver)) {
        const HubResponse response = session.fetch(request, stopToken);
        checkStatus(response.statusCode, descriptor.description);
        (*writer)(response.body, destination);
    } else {
        const FileMover& mover = std::get<FileMover>(descriptor.transferMode.handOver);
        // Sharing the destination's folder lets the mover use a plain rename, which does not work
        // across file systems.
        TemporaryDownloadFile temporary(destination.parent_path());
        const int status = session.download(request, temporary.path(), {}, stopToken);
        checkStatus(status, descriptor.description);
        mover(temporary.path(), destination);
    }
    logger.info("Cached " + descriptor.description + " at " + destination.string());
    return destination;
}

std::string AssetDownloader::fetchData(const std::string& url, const std::string& description,
                                       const HubSession& session, const AppLogger& logger,
                                       const std::stop_token& stopToken) {
    refuseWhenOffline(url);
    logger.debug("Fetching " + description + " from " + url);
    HubResponse response = session.fetch(plainRequest(url), stopToken);
    checkStatus(response.statusCode, description);
    // A member of a local is not moved implicitly on return; without std::move the whole body
    // would be copied.
    return std::move(response.body);
}

} // namespace kestrune
