#pragma once

#include "AssetDownloaderError.h"
#include "HubSession.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <variant>

namespace kestrune {

// Makes sure one remote file (a lexicon, say) is present at a local path,
// fetching it over HTTP when needed and accepting only 2xx answers.
class AssetDownloader {
public:
    using Error = AssetDownloaderError;
    // Stores the downloaded bytes at the destination.
    using DataWriter =
        std::function<void(const std::string& bytes, const std::filesystem::path& destination)>;
    // Moves a completed download's temporary file to the destination.
    using FileMover = std::function<void(const std::filesystem::path& temporary,
                                         const std::filesystem::path& destination)>;

    struct TransferMode {
        std::variant<DataWriter, FileMover> handOver;

        static TransferMode data(DataWriter writer) { return {std::move(writer)}; }
        static TransferMode file(FileMover mover) { return {std::move(mover)}; }
    };

    struct Descriptor {
        std::string description;
        std::string remoteURL;
        std::filesystem::path destinationURL;
        bool skipIfExists = true;
        TransferMode transferMode = TransferMode::data(defaultDataWriter());
    };

    AssetDownloader() = delete;

    // Writes a temporary file beside the destination and renames it into place.
    static DataWriter defaultDataWriter();
    // Removes what is at the destination, then moves the file there; no move
    // after a failed removal.
    static FileMover defaultFileMover();

    // The destination, fetched unless skipIfExists and something is there.
    static std::filesystem::path ensure(const Descriptor& descriptor, const HubSession& session,
                                        const AppLogger& logger,
                                        const std::stop_token& stopToken = {});

    // The body of `url`.
    static std::string fetchData(const std::string& url, const std::string& description,
                                 const HubSession& session, const AppLogger& logger,
                                 const std::stop_token& stopToken = {});
};

} // namespace kestrune
