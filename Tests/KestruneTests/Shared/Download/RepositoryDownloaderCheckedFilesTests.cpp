/*
 * Fetches named files from a loopback hub and checks that what lands on disk agrees with the hub's
 * listing. The fixture publishes three wanted files and a README nobody asks for, and the download
 * helper runs the downloader and collects its progress. Tests change what the hub serves or what
 * the folder holds, then look at three records: the files on disk, the hub's request paths and the
 * waits between retries. The base URL override and the offline flag are process-wide, so the
 * destructor restores the first and clears the second.
 */
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/HuggingFaceDownloadError.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "Kestrune/Shared/Download/RepositoryDownloader.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/ParakeetTestCheckpoint.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <variant>

namespace kestrune {
namespace {
namespace repositoryDownloaderCheckedFilesTests {

using test::LoopbackModelHub;
using test::ParakeetTestCheckpoint;
using testing::ElementsAre;

// Binary mode keeps the bytes as they are on disk. A missing file reads as an empty string, so
// comparing it with a non-empty body fails.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    return content.str();
}

// The same bytes with the one in the middle changed: same size, other hash.
std::string damaged(std::string body) {
    // The mask is not zero, so the byte is sure to change. For the 300007-byte weights the index
    // is 150003, where 'w' (0x77) becomes '-' (0x2D). The body must not be empty, as there would
    // be no middle byte.
    body[body.size() / 2] = static_cast<char>(body[body.size() / 2] ^ 0x5A);
    return body;
}

// A publisher's repository with a config, a weights file in large-file
// storage and a file in a subfolder, fetched into a temporary folder.
class RepositoryDownloaderCheckedFilesTests : public testing::Test {
protected:
    // Builds two listings, one for the root and one for the extra folder, so the downloader has to
    // follow the directory entry to find notes.txt. files_ is already filled when this body runs.
    RepositoryDownloaderCheckedFilesTests() {
        ModelRegistry::restoreBaseURLOverride(std::nullopt);
        nlohmann::json root =
            nlohmann::json::array({{{"type", "file"}, {"path", "README.md"}, {"size", 6}},
                                   listed("config.json"),
                                   listed("model.safetensors"),
                                   {{"type", "directory"}, {"path", "extra"}}});
        // Index 2 is the weights entry in the array above, so the order there matters. It is the
        // one entry with a hash; the others are listed with a size alone.
        root[2]["lfs"] = {{"oid", ParakeetTestCheckpoint::sha256(files_.at("model.safetensors"))},
                          {"size", files_.at("model.safetensors").size()}};
        hub_.setListing(repository_, "", root.dump());
        hub_.setListing(repository_, "extra",
                        nlohmann::json::array({listed("extra/notes.txt")}).dump());
        // The six bytes agree with the size listed by hand above, since README.md is not in files_
        // and listed would throw for it.
        hub_.setFile(repository_, "README.md", "readme");
        for (const auto& [name, body] : files_) {
            hub_.setFile(repository_, name, body);
        }
    }
    ~RepositoryDownloaderCheckedFilesTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(folder_);
    }

    // Takes the size from files_, so the listing cannot drift from the served body. A name that is
    // not in the map throws.
    nlohmann::json listed(const std::string& name) const {
        return {{"type", "file"}, {"path", name}, {"size", files_.at(name).size()}};
    }

    // Returns the reports once the download succeeds; when it throws, they are lost with the call.
    std::vector<DownloadProgress> download(const std::vector<std::string>& names) {
        std::vector<DownloadProgress> reports;
        std::mutex mutex;
        downloader_.downloadFiles(repository_, names, folder_, "downloadRepo(test)",
                                  [&](const DownloadProgress& progress) {
                                      // The lock lets the handler be called from more than one
                                      // thread.
                                      const std::lock_guard lock(mutex);
                                      reports.push_back(progress);
                                  });
        return reports;
    }

    // Counts requests for the file's own download path, retries included and listings left out.
    // The count grows over the whole test, so repeated runs are compared by difference.
    std::size_t fileRequests(const std::string& name) const {
        const std::vector<std::string> paths = hub_.requestPaths();
        return static_cast<std::size_t>(
            std::count(paths.begin(), paths.end(), LoopbackModelHub::filePath(repository_, name)));
    }

    bool leavesTemporaryFiles() const {
        // With an error code a missing folder gives the end iterator instead of an exception, so a
        // download that created nothing reports false.
        std::error_code ignored;
        for (std::filesystem::recursive_directory_iterator entries(folder_, ignored), end;
             entries != end; entries.increment(ignored)) {
            // The extension is the part after the last dot, so a name such as
            // model.safetensors.download matches.
            if (entries->path().extension() == ".download") {
                return true;
            }
        }
        return false;
    }

    const std::vector<std::string> names_{"config.json", "model.safetensors", "extra/notes.txt"};
    // The weights are 300007 bytes long: 300000 letters and the seven of the last word.
    const std::map<std::string, std::string> files_{
        {"config.json", R"({"hidden_size": 32})"},
        {"model.safetensors", std::string(300000, 'w') + "weights"},
        {"extra/notes.txt", "notes"},
    };
    const std::string repository_ = "publisher/some-model";
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    LoopbackModelHub hub_;
    // Follows hub_, whose address it needs.
    test::EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    test::EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    test::EnvironmentOverride token_{"HF_TOKEN", "hub-token"};
    const std::filesystem::path folder_ = test::temporaryTestFolder("checkpoint");
    // Filled by the downloader's wait callback, which notes the seconds and returns without
    // sleeping. An empty list therefore means that nothing was retried.
    std::vector<double> waits_;
    const HubSession session_{std::nullopt, std::chrono::seconds(1800)};
    const RepositoryDownloader downloader_{
        session_, [this](std::chrono::duration<double> wait, const std::stop_token&) {
            waits_.push_back(wait.count());
        }};
};

TEST_F(RepositoryDownloaderCheckedFilesTests, FetchesExactlyTheNamedFilesWithProgress) {
    const std::vector<DownloadProgress> reports = download(names_);

    for (const auto& [name, body] : files_) {
        EXPECT_EQ(readFile(folder_ / name), body) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "README.md"));
    EXPECT_EQ(fileRequests("README.md"), 0u);
    // The token from the environment has to go with listings as well as files, so all requests are
    // checked.
    for (const LoopbackModelHub::Request& request : hub_.requests()) {
        EXPECT_EQ(request.header("Authorization"), "Bearer hub-token") << request.path;
    }
    EXPECT_FALSE(leavesTemporaryFiles());

    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), (DownloadProgress{0.0, DownloadPhase::listing()}));
    double previous = 0;
    for (const DownloadProgress& report : reports) {
        EXPECT_GE(report.fractionCompleted, previous);
        // Downloading fills the first half of the scale, so the three files together end at 0.5
        // and not at 1.0.
        EXPECT_LE(report.fractionCompleted, 0.5);
        previous = report.fractionCompleted;
    }
    EXPECT_EQ(reports.back(), (DownloadProgress{0.5, DownloadPhase::downloading(3, 3)}));

    // Everything checked is kept: a second run only lists.
    const std::size_t before = hub_.requests().size();
    download(names_);
    const std::vector<std::string> paths = hub_.requestPaths();
    // Starting at the earlier count skips the first run's requests. A path outside the listing
    // prefix would mean a file was sent again.
    for (std::size_t index = before; index < paths.size(); ++index) {
        EXPECT_TRUE(paths[index].starts_with("/api/models/")) << paths[index];
    }
}

TEST_F(RepositoryDownloaderCheckedFilesTests, AFileTheListingLacksFailsBeforeAnythingIsFetched) {
    try {
        // The first two names are listed and could be fetched; the unlisted third one fails the
        // whole call before the folder is even created.
        download({"config.json", "model.safetensors", "tokenizer.json"});
        FAIL() << "a file the hub does not list cannot be fetched";
    } catch (const HuggingFaceDownloadError& error) {
        EXPECT_EQ(error.kind(), HuggingFaceDownloadError::Kind::modelNotFound);
        EXPECT_STREQ(error.what(), "Model file not found: tokenizer.json");
    }
    EXPECT_EQ(fileRequests("config.json"), 0u);
    EXPECT_EQ(fileRequests("model.safetensors"), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder_));
}

TEST_F(RepositoryDownloaderCheckedFilesTests, ARefusedListingSaysWhatTheHubAnswered) {
    struct Case {
        int status;
        HuggingFaceDownloadError::Kind kind;
        std::string text;
    };
    const Case cases[] = {
        {403, HuggingFaceDownloadError::Kind::downloadFailed,
         "Failed to download publisher/some-model: HTTP status 403"},
        {404, HuggingFaceDownloadError::Kind::downloadFailed,
         "Failed to download publisher/some-model: HTTP status 404"},
        {429, HuggingFaceDownloadError::Kind::rateLimited,
         "Hugging Face rate limit encountered: Rate limited while listing files"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.status);
        // Scripts one answer for the root listing, and that single refusal ends the download. The
        // waits checked after the loop stay empty, so even the 429 is not tried again.
        hub_.script(LoopbackModelHub::listingPath(repository_, ""), {entry.status});
        try {
            download(names_);
            FAIL() << "a refused listing fails the download";
        } catch (const HuggingFaceDownloadError& error) {
            EXPECT_EQ(error.kind(), entry.kind);
            EXPECT_EQ(error.what(), entry.text);
        }
        EXPECT_FALSE(std::filesystem::exists(folder_));
    }
    EXPECT_TRUE(waits_.empty());
}

// A file whose bytes are not the listed ones never takes its name; the
// files checked before it stay, and once the hub serves the right bytes a
// second run fetches only that file.
TEST_F(RepositoryDownloaderCheckedFilesTests, ADamagedFileFailsAndIsTheOnlyOneFetchedAgain) {
    struct Case {
        const char* name;
        std::string served;
        std::string reason;
    };
    const std::string& weights = files_.at("model.safetensors");
    const Case cases[] = {
        {"other bytes", damaged(weights), "the file's SHA-256 differs from the one the hub lists"},
        {"fewer bytes", weights.substr(0, 1000),
         "the file holds 1000 bytes where the hub lists " + std::to_string(weights.size())},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The previous case ended with good weights on disk, which would be kept and not fetched,
        // so each case starts from an empty folder.
        std::filesystem::remove_all(folder_);
        // Changes the served body but not the listing, which still gives the size and hash of the
        // right weights.
        hub_.setFile(repository_, "model.safetensors", entry.served);
        try {
            download(names_);
            FAIL() << "a damaged file fails the download";
        } catch (const HuggingFaceDownloadError& error) {
            EXPECT_EQ(error.kind(), HuggingFaceDownloadError::Kind::downloadFailed);
            EXPECT_EQ(error.what(), "Failed to download model.safetensors: " + entry.reason);
        }
        EXPECT_TRUE(std::filesystem::exists(folder_ / "config.json"));
        EXPECT_FALSE(std::filesystem::exists(folder_ / "model.safetensors"));
        EXPECT_FALSE(leavesTemporaryFiles());
        // Not a passing failure: one request, no waits.
        EXPECT_TRUE(waits_.empty());

        hub_.setFile(repository_, "model.safetensors", weights);
        // Both counts are taken after the failed run, so the checks below measure the second run
        // alone: no new request for the config and one for the weights.
        const std::size_t configRequests = fileRequests("config.json");
        const std::size_t weightRequests = fileRequests("model.safetensors");
        download(names_);
        EXPECT_EQ(readFile(folder_ / "model.safetensors"), weights);
        EXPECT_EQ(fileRequests("config.json"), configRequests);
        EXPECT_EQ(fileRequests("model.safetensors"), weightRequests + 1);
    }
}

// A kept file that no longer matches the listing (the hub's files changed,
// or the disk damaged it) is fetched again; the others are kept.
TEST_F(RepositoryDownloaderCheckedFilesTests, AKeptFileThatNoLongerMatchesIsFetchedAgain) {
    download(names_);
    // The size stays the same, so the file is caught only if the kept bytes are hashed again. The
    // temporary stream closes at the end of the statement, before the next download reads the
    // file.
    std::ofstream(folder_ / "model.safetensors", std::ios::binary | std::ios::trunc)
        << damaged(files_.at("model.safetensors"));

    download(names_);

    EXPECT_EQ(readFile(folder_ / "model.safetensors"), files_.at("model.safetensors"));
    // One request from each run, while the untouched config stays at its first.
    EXPECT_EQ(fileRequests("model.safetensors"), 2u);
    EXPECT_EQ(fileRequests("config.json"), 1u);
}

TEST_F(RepositoryDownloaderCheckedFilesTests, AServerFailureIsRetriedByTheFileRules) {
    // The first two requests for the weights get 503 and 500, and the third gets the file. Two
    // failures make two waits, of one second and then two.
    hub_.script(LoopbackModelHub::filePath(repository_, "model.safetensors"), {503, 500});

    download(names_);

    EXPECT_THAT(waits_, ElementsAre(1.0, 2.0));
    EXPECT_EQ(readFile(folder_ / "model.safetensors"), files_.at("model.safetensors"));
}

TEST_F(RepositoryDownloaderCheckedFilesTests, OfflineNothingIsRequested) {
    DownloadUtils::enforceOffline = true;
    try {
        download(names_);
        FAIL() << "offline mode blocks the download";
    } catch (const OfflineError& error) {
        // The text in the middle is the label that the download helper passes in, so the error
        // names the blocked operation.
        EXPECT_STREQ(error.what(), "Kestrune offline mode: downloadRepo(test) blocked");
    }
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(folder_));
}

} // namespace repositoryDownloaderCheckedFilesTests
} // namespace
} // namespace kestrune
