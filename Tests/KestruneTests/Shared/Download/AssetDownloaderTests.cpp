/*
 * Checks downloading one asset to a file, or into memory, against a local HTTP server. Tests
 * describe an asset and call ensure, then look at the destination folder and at the requests the
 * server saw. A file that is allowed to stay prevents any request, a status other than success
 * leaves the folder empty, and offline mode stops the work before the network is used.
 */
#include "Kestrune/Shared/Download/AssetDownloader.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "Support/LoopbackModelHub.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kestrune {
namespace {

using test::LoopbackModelHub;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    return content.str();
}

class AssetDownloaderTests : public testing::Test {
protected:
    AssetDownloaderTests() { hub_.setBody("/lexicon.json", "{\"a\": 1}"); }
    ~AssetDownloaderTests() override { std::filesystem::remove_all(folder_); }

    AssetDownloader::Descriptor descriptor(const std::string& path, bool skipIfExists,
                                           AssetDownloader::TransferMode mode) const {
        return {"English lexicon", hub_.baseURL() + path, folder_ / "nested" / "lexicon.json",
                skipIfExists, std::move(mode)};
    }

    LoopbackModelHub hub_;
    const std::filesystem::path folder_ = test::temporaryTestFolder("assets");
    const HubSession session_{std::nullopt, std::chrono::seconds(1800)};
    const AppLogger logger_{"AssetDownloader"};
};

TEST_F(AssetDownloaderTests, BothTransferModesCreateFoldersAndReplaceAnOldFile) {
    for (const auto& mode :
         {AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter()),
          AssetDownloader::TransferMode::file(AssetDownloader::defaultFileMover())}) {
        const AssetDownloader::Descriptor asset = descriptor("/lexicon.json", false, mode);
        std::filesystem::create_directories(asset.destinationURL.parent_path());
        std::ofstream(asset.destinationURL) << "old";

        EXPECT_EQ(AssetDownloader::ensure(asset, session_, logger_), asset.destinationURL);

        EXPECT_EQ(readFile(asset.destinationURL), "{\"a\": 1}");
        // A single entry means the old file was replaced and no second one added, and that no
        // partial or temporary file stayed behind.
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(asset.destinationURL.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
        std::filesystem::remove_all(folder_);
    }
}

TEST_F(AssetDownloaderTests, AnExistingFileIsKeptWithoutARequest) {
    const AssetDownloader::Descriptor asset =
        descriptor("/lexicon.json", true,
                   AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter()));
    std::filesystem::create_directories(asset.destinationURL.parent_path());
    // Creates an empty file. Its presence alone is enough to skip the download, even though it
    // holds nothing.
    std::ofstream{asset.destinationURL};

    AssetDownloader::ensure(asset, session_, logger_);

    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_EQ(readFile(asset.destinationURL), "");
}

TEST_F(AssetDownloaderTests, OnlySuccessfulStatusesAreAccepted) {
    // The scripted 304 is used up by one request, after which the body set in the fixture is
    // served again. The loop below spends it, so the last fetchData call in this test gets the
    // JSON.
    hub_.script("/lexicon.json", {304});
    for (const std::string path : {"/missing.json", "/lexicon.json"}) {
        const AssetDownloader::Descriptor asset = descriptor(
            path, false, AssetDownloader::TransferMode::file(AssetDownloader::defaultFileMover()));
        try {
            AssetDownloader::ensure(asset, session_, logger_);
            ADD_FAILURE() << path << " must fail";
        } catch (const AssetDownloader::Error& error) {
            const int expected = path == "/missing.json" ? 404 : 304;
            EXPECT_EQ(error.statusCode(), expected);
            EXPECT_EQ(std::string(error.what()), "Unexpected response (status " +
                                                     std::to_string(expected) +
                                                     ") while downloading English lexicon");
        }
        // The parent folder is there even though the download failed, but neither the asset nor a
        // partial file is left in it.
        EXPECT_TRUE(std::filesystem::is_directory(asset.destinationURL.parent_path()));
        EXPECT_FALSE(std::filesystem::exists(asset.destinationURL));
        EXPECT_TRUE(std::filesystem::is_empty(asset.destinationURL.parent_path()));
    }
    EXPECT_THROW(
        AssetDownloader::fetchData(hub_.baseURL() + "/missing.json", "lexicon", session_, logger_),
        AssetDownloader::Error);
    EXPECT_EQ(
        AssetDownloader::fetchData(hub_.baseURL() + "/lexicon.json", "lexicon", session_, logger_),
        "{\"a\": 1}");
}

TEST_F(AssetDownloaderTests, OfflineModeSendsNoRequestForAMissingFile) {
    // skipIfExists is set but no file is there, so a download would be needed, which is what the
    // offline check must stop.
    const AssetDownloader::Descriptor asset =
        descriptor("/lexicon.json", true,
                   AssetDownloader::TransferMode::data(AssetDownloader::defaultDataWriter()));
    // This flag is shared by the whole process. It is put back before the last checks, because a
    // test that ran later would otherwise be blocked too; EXPECT_THROW goes on after a mismatch,
    // so the reset is reached.
    DownloadUtils::enforceOffline = true;

    EXPECT_THROW(AssetDownloader::ensure(asset, session_, logger_), OfflineError);
    EXPECT_THROW(
        AssetDownloader::fetchData(hub_.baseURL() + "/lexicon.json", "lexicon", session_, logger_),
        OfflineError);
    DownloadUtils::enforceOffline = false;

    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(asset.destinationURL));
}

} // namespace
} // namespace kestrune
