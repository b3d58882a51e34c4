/*
 * Runs the repository downloader against a model hub on the loopback interface and checks the
 * files on disk, the requests the hub saw, the progress reported and the waits between retries.
 * The fixture publishes a complete repository before a test body starts; a test then replaces a
 * listing, queues failing answers or cuts a body short, and starts a download. A whole-repository
 * download reports fractions up to 0.5, while a subdirectory copy counts files up to 1.0. Waits
 * are recorded instead of slept, so retry tests take no real time. The registry override and the
 * offline flag are shared by the whole process, so the fixture's destructor resets them.
 */
#include "Kestrune/ModelNames.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/HuggingFaceDownloadError.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "Kestrune/Shared/Download/RepositoryDownloader.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

namespace kestrune {
namespace {
namespace repositoryDownloaderTests {

using test::EnvironmentOverride;
using test::LoopbackModelHub;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;

// A file that cannot be opened reads as an empty string, the same as a file with no bytes. A test
// that expects an empty file must therefore check that it exists as well. Binary mode keeps the
// bytes exactly as written.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    return content.str();
}

// Builds one listing element of type "file". Without a size the key is left out rather than
// written as null. The size is whatever the caller claims and need not match the body the hub
// serves, which the progress test relies on.
nlohmann::json fileEntry(const std::string& path, std::optional<long long> size) {
    nlohmann::json entry{{"type", "file"}, {"path", path}};
    if (size) {
        entry["size"] = *size;
    }
    return entry;
}

// Names a folder without its contents. The hub answers one level at a time, so a folder that is to
// be walked also needs a setListing call of its own.
nlohmann::json folderEntry(const std::string& path) {
    return {{"type", "directory"}, {"path", path}};
}

// A hub serving the voice-activity repository (no sub-path) with every
// required name, plus files the download must leave alone; the repository
// is written below a temporary models folder.
class RepositoryDownloaderTests : public testing::Test {
protected:
    // Members are initialized before this body runs, so savedOverride_ already holds the earlier
    // override when the next line clears it. With no override set, the registry address is left to
    // the environment variables that the fixture's members set.
    RepositoryDownloaderTests() {
        ModelRegistry::restoreBaseURLOverride(std::nullopt);
        std::filesystem::create_directories(models_);
        nlohmann::json root = nlohmann::json::array();
        // A required name ending in ".mlmodelc" is published as a folder holding model.pt and
        // weights/weight.bin; any other name is a plain file. Each body contains its own name, so
        // content written to the wrong place shows up in the comparisons.
        for (const std::string& name : required_) {
            if (name.ends_with(".mlmodelc")) {
                root.push_back(folderEntry(name));
                // Both files must be served before the listings below are built, because size()
                // looks up what serveFile recorded and throws for a path it does not know.
                serveFile(name + "/weights/weight.bin", "weights of " + name);
                serveFile(name + "/model.pt", "model of " + name);
                hub_.setListing(
                    repoId_, name,
                    nlohmann::json::array({folderEntry(name + "/weights"),
                                           fileEntry(name + "/model.pt", size(name + "/model.pt"))})
                        .dump());
                hub_.setListing(
                    repoId_, name + "/weights",
                    nlohmann::json::array({fileEntry(name + "/weights/weight.bin",
                                                     size(name + "/weights/weight.bin"))})
                        .dump());
            } else {
                root.push_back(fileEntry(name, serveFile(name, "content of " + name)));
            }
        }
        root.push_back(fileEntry("README.md", serveFile("README.md", "readme")));
        root.push_back(fileEntry("config.json", serveFile("config.json", "{}")));
        // Listed with zero bytes but never given to the hub as a file. The downloader has to
        // create it locally, and the first test checks that no request is made for it.
        root.push_back(fileEntry("empty.txt", 0));
        // This entry and the next two carry a climbing path, an absolute path and a climb hidden
        // behind a folder name. None has a body on the hub, and none may lead to a file outside
        // the repository folder.
        root.push_back(fileEntry("../escape.json", 4));
        root.push_back(fileEntry("/absolute.json", 4));
        root.push_back(fileEntry("Other.mlmodelc/../../escape.txt", 4));
        // Kept so that a test can copy the listing, append or change an entry and publish it
        // again. Publishing a listing without the required entries would make the download fail
        // for another reason than the one under test.
        rootListing_ = root;
        hub_.setListing(repoId_, "", root.dump());
    }
    // The offline test sets enforceOffline and leaves it set, so it is cleared here; otherwise
    // later tests in the same process would be blocked. This body runs before the members are
    // destroyed, so models_ is still usable for the removal.
    ~RepositoryDownloaderTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(models_);
    }

    // Publishes the body and records its length, then returns that length so that a listing entry
    // can be built in the same expression. Serving a path again replaces the recorded size, but a
    // listing already published keeps the old one.
    long long serveFile(const std::string& path, const std::string& body) {
        hub_.setFile(repoId_, path, body);
        sizes_[path] = static_cast<long long>(body.size());
        return sizes_[path];
    }
    long long size(const std::string& path) { return sizes_.at(path); }

    // Downloads the fixture's repository and returns the progress reports in the order they came.
    // If the download throws, the reports are lost with it, so tests of failures look at the
    // error, the hub and the disk instead.
    std::vector<DownloadProgress> download(const ModelNameSet& additional = {}) {
        std::vector<DownloadProgress> reports;
        std::mutex mutex;
        const DownloadProgressHandler handler = [&](const DownloadProgress& progress) {
            // Guards the vector in case reports come from more than one thread. The handler refers
            // to locals of this function, so it must not be called after downloadRepo has
            // returned.
            const std::lock_guard lock(mutex);
            reports.push_back(progress);
        };
        downloader_.downloadRepo(repo_, models_, std::nullopt, additional, handler);
        return reports;
    }

    // Finds files with the extension ".download" anywhere below models_, the name a partly written
    // file carries. The models folder must exist, since the iterator throws otherwise; the
    // constructor creates it.
    std::vector<std::string> leftoverTemporaryFiles() const {
        std::vector<std::string> found;
        for (const auto& item : std::filesystem::recursive_directory_iterator(models_)) {
            if (item.path().extension() == ".download") {
                found.push_back(item.path().string());
            }
        }
        return found;
    }

    // The order of the members from here on matters, as they are initialized from top to bottom.
    // registry_ asks hub_ for its address, repositoryFolder_ is built from models_, and
    // downloader_ takes session_.
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    LoopbackModelHub hub_;
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    // Given no value, so that REGISTRY_URL alone points to the hub.
    EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    EnvironmentOverride token_{"HF_TOKEN", "hub-token"};
    const Repo repo_ = Repo::vad;
    const std::string repoId_ = remotePath(Repo::vad);
    const ModelNameSet required_ = ModelNames::getRequiredModelNames(Repo::vad, std::nullopt);
    const std::filesystem::path models_ = test::temporaryTestFolder("Models");
    const std::filesystem::path repositoryFolder_ = models_ / folderName(Repo::vad);
    std::map<std::string, long long> sizes_;
    nlohmann::json rootListing_;
    // The seconds the downloader asked to wait, one element for each retry, in order. An empty
    // vector after a failure means that the failure was not retried.
    std::vector<double> waits_;
    const HubSession session_{std::nullopt, std::chrono::seconds(1800)};
    // The second argument takes the place of sleeping: it notes the requested wait and returns at
    // once. It captures this, so the downloader must not be used after the fixture is gone.
    const RepositoryDownloader downloader_{
        session_, [this](std::chrono::duration<double> wait, const std::stop_token&) {
            waits_.push_back(wait.count());
        }};
};

TEST_F(RepositoryDownloaderTests, FetchesTheRequiredFilesAndLeavesTheRest) {
    const std::vector<DownloadProgress> reports = download();

    for (const std::string& name : required_) {
        if (name.ends_with(".mlmodelc")) {
            EXPECT_EQ(readFile(repositoryFolder_ / name / "weights" / "weight.bin"),
                      "weights of " + name);
            EXPECT_EQ(readFile(repositoryFolder_ / name / "model.pt"), "model of " + name);
        } else {
            EXPECT_EQ(readFile(repositoryFolder_ / name), "content of " + name);
        }
    }
    EXPECT_EQ(readFile(repositoryFolder_ / "config.json"), "{}");
    // Checked by existence, because readFile would return the same empty string if the file were
    // missing.
    EXPECT_TRUE(std::filesystem::is_regular_file(repositoryFolder_ / "empty.txt"));
    EXPECT_FALSE(std::filesystem::exists(repositoryFolder_ / "README.md"));
    EXPECT_FALSE(std::filesystem::exists(models_ / "escape.json"));
    EXPECT_FALSE(std::filesystem::exists(repositoryFolder_ / "escape.txt"));
    const std::vector<std::string> paths = hub_.requestPaths();
    EXPECT_THAT(paths, Not(Contains(LoopbackModelHub::filePath(repoId_, "README.md"))));
    EXPECT_THAT(paths, Not(Contains(LoopbackModelHub::filePath(repoId_, "empty.txt"))));
    // The token has to go out with listing requests as well as file requests, so every request the
    // hub recorded is checked.
    for (const LoopbackModelHub::Request& request : hub_.requests()) {
        EXPECT_EQ(request.header("Authorization"), "Bearer hub-token") << request.path;
    }

    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), (DownloadProgress{0.0, DownloadPhase::listing()}));
    // Fractions may repeat but never fall, and the download ends at exactly 0.5. The range above
    // that is not used by the downloader, so a caller must not take 0.5 for a stalled download.
    double previous = 0;
    for (const DownloadProgress& report : reports) {
        EXPECT_GE(report.fractionCompleted, previous);
        EXPECT_LE(report.fractionCompleted, 0.5);
        previous = report.fractionCompleted;
    }
    EXPECT_DOUBLE_EQ(reports.back().fractionCompleted, 0.5);
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// Files already in place are not fetched again, but the hub is still listed. The listing report is
// then the only one, so a caller cannot count on seeing 0.5 on such a run.
TEST_F(RepositoryDownloaderTests, ASecondRunOnlyListsAndReportsNoDownloadProgress) {
    download();
    const std::size_t firstRequests = hub_.requests().size();
    // Installed after the first download, so the success message found below must come from the
    // second run.
    const auto logs = test::RecordingLogSink::install();

    const std::vector<DownloadProgress> reports = download();

    EXPECT_THAT(reports, ElementsAre(DownloadProgress{0.0, DownloadPhase::listing()}));
    const std::vector<std::string> paths = hub_.requestPaths();
    // The hub keeps the requests of both runs in one list; firstRequests is the index where the
    // second run begins.
    for (std::size_t index = firstRequests; index < paths.size(); ++index) {
        EXPECT_TRUE(paths[index].starts_with("/api/models/")) << paths[index];
    }
    EXPECT_THAT(logs.sink().messages("DownloadUtils"),
                Contains("Downloaded all required models for " + folderName(repo_)));
}

// A 404 is final for a repository file. A single 404 is queued, so a retry would receive the
// normal body, the download would succeed and the test would stop at FAIL. The error names the
// path as listed, without the repository.
TEST_F(RepositoryDownloaderTests, AFileAnsweredNotFoundFailsAfterOneRequest) {
    const std::string path = LoopbackModelHub::filePath(repoId_, "config.json");
    hub_.script(path, {404});
    try {
        download();
        FAIL() << "a missing file must fail the download";
    } catch (const HuggingFaceDownloadError& error) {
        EXPECT_EQ(error.kind(), HuggingFaceDownloadError::Kind::downloadFailed);
        EXPECT_EQ(error.path(), "config.json");
    }
    const std::vector<std::string> paths = hub_.requestPaths();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), path), 1);
    EXPECT_TRUE(waits_.empty());
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// Four attempts are made in total. The waits double between them, 1, 2 and 4 seconds, and nothing
// is waited after the fourth failure because no attempt follows it. A 503 is reported under the
// rateLimited kind, so the status code is what tells it from a 429.
TEST_F(RepositoryDownloaderTests, AServerFailureIsRetriedWithGrowingWaitsThenThrown) {
    const std::string path = LoopbackModelHub::filePath(repoId_, "config.json");
    hub_.script(path, {503, 503, 503, 503});
    try {
        download();
        FAIL() << "four failures must fail the download";
    } catch (const HuggingFaceDownloadError& error) {
        EXPECT_EQ(error.kind(), HuggingFaceDownloadError::Kind::rateLimited);
        EXPECT_EQ(error.statusCode(), 503);
        EXPECT_EQ(error.message(), "Rate limited while downloading config.json");
    }
    EXPECT_THAT(waits_, ElementsAre(1.0, 2.0, 4.0));
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// The 429 costs a wait of 1 second and the 500 a wait of 2, then the third request gets the file.
// Both statuses count towards the same growing delay.
TEST_F(RepositoryDownloaderTests, RateLimitingThatEndsLetsTheFileArrive) {
    const std::string path = LoopbackModelHub::filePath(repoId_, "config.json");
    hub_.script(path, {429, 500});
    download();
    EXPECT_THAT(waits_, ElementsAre(1.0, 2.0));
    EXPECT_EQ(readFile(repositoryFolder_ / "config.json"), "{}");
}

// Unlike files, listings get one attempt, even for a 429. The scripted 429 is used up by one
// request and the full root listing is still behind it, so a retry would succeed and be caught by
// ADD_FAILURE, which lets the remaining cases run.
TEST_F(RepositoryDownloaderTests, BadListingsFailWithoutRetrying) {
    struct Case {
        int status;
        std::string body;
        HuggingFaceDownloadError::Kind kind;
    };
    const Case cases[] = {
        {429, "", HuggingFaceDownloadError::Kind::rateLimited},
        {200, "<!DOCTYPE html><html>busy</html>",
         HuggingFaceDownloadError::Kind::htmlErrorResponse},
        {200, "{\"error\": \"not a list\"}", HuggingFaceDownloadError::Kind::invalidResponse},
        {200, "[1, 2]", HuggingFaceDownloadError::Kind::invalidResponse},
    };
    // Status 200 cases replace the root listing for good, while the 429 is queued for one answer.
    // The second way leaves the stored listing alone, which is why the rate-limited case can come
    // first.
    for (const Case& entry : cases) {
        if (entry.status == 200) {
            hub_.setListing(repoId_, "", entry.body);
        } else {
            hub_.script(LoopbackModelHub::listingPath(repoId_, ""), {entry.status});
        }
        try {
            download();
            ADD_FAILURE() << "a bad listing must fail: " << entry.body;
        } catch (const HuggingFaceDownloadError& error) {
            EXPECT_EQ(error.kind(), entry.kind) << entry.body;
            if (entry.kind == HuggingFaceDownloadError::Kind::rateLimited) {
                EXPECT_EQ(error.message(), "Rate limited while listing files");
            }
        }
    }
    // A number no double holds is text that is not JSON.
    hub_.setListing(repoId_, "", R"([{"path": "a.json", "type": "file", "size": 1e400}])");
    // Text that does not parse surfaces as the JSON library's own exception, not as
    // HuggingFaceDownloadError. Callers that catch just the latter will not see it.
    EXPECT_THROW(download(), nlohmann::json::parse_error);
    EXPECT_TRUE(waits_.empty());
}

// The check for missing names comes after the transfers: config.json is on disk although the call
// throws. A failed download may therefore leave complete files behind, which a later run can keep.
TEST_F(RepositoryDownloaderTests, ARequiredNameMissingFromTheHubIsReportedAfterTheRest) {
    try {
        download({"extra_vocab.json"});
        FAIL() << "a missing required name must fail";
    } catch (const HuggingFaceDownloadError& error) {
        EXPECT_EQ(error.kind(), HuggingFaceDownloadError::Kind::modelNotFound);
        EXPECT_STREQ(error.what(), "Model file not found: extra_vocab.json");
    }
    EXPECT_EQ(readFile(repositoryFolder_ / "config.json"), "{}");
}

// The listing promises 10 bytes and 200,000 arrive. Progress counted from the listed size would
// run far past the download's share, so the fraction has to be capped at 0.5. The listed size is
// not a reason to reject the body either.
TEST_F(RepositoryDownloaderTests, ByteProgressStaysWithinTheDownloadHalfWhenMoreArrivesThanListed) {
    nlohmann::json root = rootListing_;
    const std::string big(200'000, 'b');
    hub_.setFile(repoId_, "big.bin.json", big);
    root.push_back(fileEntry("big.bin.json", 10));
    hub_.setListing(repoId_, "", root.dump());

    const std::vector<DownloadProgress> reports = download();

    for (const DownloadProgress& report : reports) {
        EXPECT_LE(report.fractionCompleted, 0.5);
    }
    EXPECT_EQ(readFile(repositoryFolder_ / "big.bin.json"), big);
}

TEST_F(RepositoryDownloaderTests, NamesNeedingEncodingArrive) {
    nlohmann::json root = rootListing_;
    // Holds a space, a two-byte UTF-8 letter and a "#". Left unescaped, the "#" would start a
    // fragment and cut the request off before "1.json". On disk the name must appear unescaped.
    const std::string name = "vocab caf\xc3\xa9 #1.json";
    root.push_back(fileEntry(name, serveFile(name, "encoded")));
    hub_.setListing(repoId_, "", root.dump());

    download();

    EXPECT_EQ(readFile(repositoryFolder_ / name), "encoded");
}

// A body that ends too early must not be taken for a complete file. The first answer is cut and
// the second is whole, which gives one wait of 1 second and no temporary file left over.
TEST_F(RepositoryDownloaderTests, ABodyCutShortIsRetriedAsALostConnection) {
    hub_.cutShort(LoopbackModelHub::filePath(repoId_, "config.json"), 1);
    serveFile("config.json", std::string(10'000, 'c'));
    nlohmann::json root = rootListing_;
    // The stored listing still gives config.json the 2 bytes of "{}", so its entry is raised to
    // the new length to keep the listing and the body in agreement.
    for (nlohmann::json& entry : root) {
        if (entry["path"] == "config.json") {
            entry["size"] = 10'000;
        }
    }
    hub_.setListing(repoId_, "", root.dump());

    download();

    EXPECT_THAT(waits_, ElementsAre(1.0));
    EXPECT_EQ(readFile(repositoryFolder_ / "config.json"), std::string(10'000, 'c'));
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// The token belongs to the hub's host. Following a redirect to another host must drop the
// Authorization header, while the request to the hub itself still carries it. The mirrored body
// has 18 bytes where 2 were listed and is accepted as it comes.
TEST_F(RepositoryDownloaderTests, AFileRedirectedToAnotherHostArrivesWithoutTheToken) {
    dantrel::test::LoopbackHttpServer mirror;
    std::mutex mirrorMutex;
    std::vector<std::optional<std::string>> mirrorAuthorizations;
    mirror.routes().Get("/mirror/config.json",
                        [&](const httplib::Request& request, httplib::Response& response) {
                            // The route runs on a thread of the mirror server, so the vector it
                            // fills is guarded.
                            const std::lock_guard lock(mirrorMutex);
                            mirrorAuthorizations.push_back(
                                request.has_header("Authorization")
                                    ? std::optional(request.get_header_value("Authorization"))
                                    : std::nullopt);
                            response.set_content("{\"mirrored\": true}", "application/json");
                        });
    // A second loopback address makes the mirror a different host and not just a different port.
    mirror.start("127.0.0.2");
    const std::string path = LoopbackModelHub::filePath(repoId_, "config.json");
    hub_.redirect(path,
                  "http://127.0.0.2:" + std::to_string(mirror.port()) + "/mirror/config.json");

    download();

    EXPECT_EQ(readFile(repositoryFolder_ / "config.json"), "{\"mirrored\": true}");
    for (const LoopbackModelHub::Request& request : hub_.requests()) {
        if (request.path == path) {
            EXPECT_EQ(request.header("Authorization"), "Bearer hub-token");
        }
    }
    // Exactly one request reached the mirror, and it had no Authorization header. A header with an
    // empty value would be recorded as an empty string and would fail here.
    EXPECT_THAT(mirrorAuthorizations, ElementsAre(std::nullopt));
    EXPECT_TRUE(waits_.empty());
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// A repository that lives in a subfolder of its hub repository is stored with that prefix removed.
// The root is listed too: vocab.json is taken from there, while README.md is not.
TEST_F(RepositoryDownloaderTests, ASubPathRepositoryIsStoredWithoutItsPrefix) {
    const Repo repo = Repo::parakeetEou160;
    const std::string id = remotePath(repo);
    const std::string sub = subPath(repo).value();
    const ModelNameSet required = ModelNames::getRequiredModelNames(repo, std::nullopt);
    nlohmann::json subListing = nlohmann::json::array();
    for (const std::string& name : required) {
        // Plain required files are not published by this loop. They have to be among the files
        // served by hand below, since the final check goes through the whole required set.
        if (!name.ends_with(".mlmodelc")) {
            continue;
        }
        subListing.push_back(folderEntry(sub + "/" + name));
        hub_.setListing(
            id, sub + "/" + name,
            nlohmann::json::array({fileEntry(sub + "/" + name + "/model.pt", 5)}).dump());
        hub_.setFile(id, sub + "/" + name + "/model.pt", "model");
    }
    for (const std::string file : {"model.bin", "notes.txt", "config.json"}) {
        subListing.push_back(fileEntry(sub + "/" + file, 4));
        hub_.setFile(id, sub + "/" + file, "data");
    }
    hub_.setListing(id, sub, subListing.dump());
    hub_.setListing(id, "",
                    nlohmann::json::array(
                        {folderEntry(sub), fileEntry("vocab.json", 2), fileEntry("README.md", 2)})
                        .dump());
    hub_.setFile(id, "vocab.json", "{}");

    // No progress handler is given; the downloader must cope with that.
    downloader_.downloadRepo(repo, models_, std::nullopt, {}, nullptr);

    const std::filesystem::path folder = models_ / folderName(repo);
    for (const std::string& name : required) {
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    }
    EXPECT_EQ(readFile(folder / "model.bin"), "data");
    EXPECT_EQ(readFile(folder / "config.json"), "data");
    EXPECT_EQ(readFile(folder / "vocab.json"), "{}");
    EXPECT_FALSE(std::filesystem::exists(folder / "notes.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "README.md"));
    EXPECT_FALSE(std::filesystem::exists(folder / sub));
}

// A subdirectory copy keeps the listed path, so "voices/a.bin" lands in destination/voices/a.bin.
// The hub does serve "../escape.bin", so its absence from models_ shows that the entry was refused
// and not merely unavailable.
TEST_F(RepositoryDownloaderTests, ASubdirectoryCopyKeepsListedPathsAndNeverLeavesTheDestination) {
    hub_.setListing(
        repoId_, "voices",
        nlohmann::json::array({fileEntry("voices/a.bin", 1), fileEntry("voices/empty.bin", 0),
                               fileEntry("../escape.bin", 1), fileEntry("/etc/escape.bin", 1),
                               folderEntry("voices/skipped"), folderEntry("voices/deep")})
            .dump());
    hub_.setListing(repoId_, "voices/deep",
                    nlohmann::json::array({fileEntry("voices/deep/b.bin", 1)}).dump());
    hub_.setFile(repoId_, "voices/a.bin", "a");
    hub_.setFile(repoId_, "voices/deep/b.bin", "b");
    hub_.setFile(repoId_, "../escape.bin", "x");
    std::vector<DownloadProgress> reports;
    const std::filesystem::path destination = models_ / "assets";

    downloader_.downloadSubdirectory(
        repo_, "voices", destination,
        [&](const DownloadProgress& progress) { reports.push_back(progress); },
        [](const std::string& path) { return path == "voices/skipped"; });

    EXPECT_EQ(readFile(destination / "voices" / "a.bin"), "a");
    EXPECT_EQ(readFile(destination / "voices" / "deep" / "b.bin"), "b");
    EXPECT_TRUE(std::filesystem::is_regular_file(destination / "voices" / "empty.bin"));
    EXPECT_FALSE(std::filesystem::exists(models_ / "escape.bin"));
    EXPECT_THAT(hub_.requestPaths(),
                Not(Contains(LoopbackModelHub::listingPath(repoId_, "voices/skipped"))));
    // Three files count: a.bin, empty.bin and deep/b.bin. The two paths that lead outside and the
    // skipped folder are not in the total, and the empty file counts although it has no bytes.
    // Progress moves by whole files, 1/3 at a time.
    EXPECT_THAT(reports, ElementsAre(DownloadProgress{0.0, DownloadPhase::listing()},
                                     DownloadProgress{0.0, DownloadPhase::downloading(0, 3)},
                                     DownloadProgress{1.0 / 3, DownloadPhase::downloading(1, 3)},
                                     DownloadProgress{2.0 / 3, DownloadPhase::downloading(2, 3)},
                                     DownloadProgress{1.0, DownloadPhase::downloading(3, 3)}));
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
}

// Folders must be compared after their paths are normalized. "weights" is also spelled
// "//weights/." and the model's folder "./" plus its name; comparing raw text would list them
// again, and a folder that names itself or its parent could keep the walk going in circles.
TEST_F(RepositoryDownloaderTests, ListingsThatNameTheirOwnFolderOrOneAboveAreFetchedOnce) {
    const std::string model =
        *std::find_if(required_.begin(), required_.end(),
                      [](const std::string& name) { return name.ends_with(".mlmodelc"); });
    // The model's folder names itself and its weights twice; the weights
    // name themselves, their model's folder and the root.
    hub_.setListing(
        repoId_, model,
        nlohmann::json::array({folderEntry(model), folderEntry(model + "/weights"),
                               folderEntry(model + "//weights/."),
                               fileEntry(model + "/model.pt", size(model + "/model.pt"))})
            .dump());
    hub_.setListing(
        repoId_, model + "/weights",
        nlohmann::json::array(
            {folderEntry(model + "/weights"), folderEntry(model), folderEntry("./" + model),
             fileEntry(model + "/weights/weight.bin", size(model + "/weights/weight.bin"))})
            .dump());

    download();

    EXPECT_EQ(readFile(repositoryFolder_ / model / "weights" / "weight.bin"),
              "weights of " + model);
    const std::vector<std::string> paths = hub_.requestPaths();
    for (const std::string& folder : {std::string(), model, model + "/weights"}) {
        EXPECT_EQ(
            std::count(paths.begin(), paths.end(), LoopbackModelHub::listingPath(repoId_, folder)),
            1)
            << folder;
    }
}

// Folders that a listing names outside the requested one are not followed. "voicesextra" begins
// with the same letters as "voices" but is its neighbour, so the test for being inside has to
// compare whole path components and not a text prefix.
TEST_F(RepositoryDownloaderTests, ASubdirectoryCopyListsNoFolderOutsideTheOneAskedFor) {
    hub_.setListing(repoId_, "voices",
                    nlohmann::json::array({folderEntry("voices"), folderEntry("voices/deep"),
                                           folderEntry("other"), folderEntry("voicesextra")})
                        .dump());
    hub_.setListing(repoId_, "voices/deep",
                    nlohmann::json::array({folderEntry("voices/deep"), folderEntry("voices"),
                                           fileEntry("voices/deep/b.bin", 1)})
                        .dump());
    // Both outside folders are fully served, so a walk that entered them would leave files behind
    // for the checks below to find.
    for (const std::string folder : {"other", "voicesextra"}) {
        hub_.setListing(repoId_, folder,
                        nlohmann::json::array({fileEntry(folder + "/x.bin", 1)}).dump());
        hub_.setFile(repoId_, folder + "/x.bin", "x");
    }
    hub_.setFile(repoId_, "voices/deep/b.bin", "b");
    const std::filesystem::path destination = models_ / "assets";

    downloader_.downloadSubdirectory(repo_, "voices", destination, nullptr, nullptr);

    EXPECT_EQ(readFile(destination / "voices" / "deep" / "b.bin"), "b");
    EXPECT_FALSE(std::filesystem::exists(destination / "other"));
    EXPECT_FALSE(std::filesystem::exists(destination / "voicesextra"));
    // The exact list of requests, in order: two listings, then one file. The repeated mentions of
    // "voices" and "voices/deep" add none.
    EXPECT_THAT(hub_.requestPaths(),
                ElementsAre(LoopbackModelHub::listingPath(repoId_, "voices"),
                            LoopbackModelHub::listingPath(repoId_, "voices/deep"),
                            LoopbackModelHub::filePath(repoId_, "voices/deep/b.bin")));
}

// Folder names a raw address would read as another place: a fragment, a
// query, an escaped slash, a space, an escaped climb.
const std::vector<std::string> addressLikeNames{"a#b", "a?b", "a%2Fb", "with space", "%2e%2e"};

TEST_F(RepositoryDownloaderTests, FoldersNamedLikeAddressSyntaxAreListedThemselves) {
    const std::string model =
        *std::find_if(required_.begin(), required_.end(),
                      [](const std::string& name) { return name.ends_with(".mlmodelc"); });
    // Each walk meets the names inside the folder it walks; beside them,
    // the folders a raw address would have listed instead.
    for (const std::string& parent : {std::string("voices"), model}) {
        nlohmann::json listing = nlohmann::json::array();
        // Publishing this listing replaces the one from the constructor, so the model's ordinary
        // contents are named again. Without them the weights checked at the end would not be
        // fetched.
        if (parent == model) {
            listing.push_back(folderEntry(model + "/weights"));
            listing.push_back(fileEntry(model + "/model.pt", size(model + "/model.pt")));
        }
        for (const std::string& name : addressLikeNames) {
            const std::string folder = parent + "/" + name;
            listing.push_back(folderEntry(folder));
            hub_.setListing(repoId_, folder,
                            nlohmann::json::array({fileEntry(folder + "/w.bin", 1)}).dump());
            // The body is the first character of the name, one byte to match the listed size, and
            // differs from the "d" of the decoys.
            hub_.setFile(repoId_, folder + "/w.bin", name.substr(0, 1));
        }
        hub_.setListing(repoId_, parent, listing.dump());
        for (const std::string decoy : {"a", "a/b"}) {
            hub_.setListing(
                repoId_, parent + "/" + decoy,
                nlohmann::json::array({fileEntry(parent + "/" + decoy + "/decoy.bin", 1)}).dump());
            hub_.setFile(repoId_, parent + "/" + decoy + "/decoy.bin", "d");
        }
    }
    const std::filesystem::path destination = models_ / "assets";

    // The copy and the repository download are both run because each starts its own walk, and the
    // folder names must be escaped in both.
    downloader_.downloadSubdirectory(repo_, "voices", destination, nullptr, nullptr);
    download();

    for (const std::filesystem::path& parent :
         {destination / "voices", repositoryFolder_ / model}) {
        for (const std::string& name : addressLikeNames) {
            EXPECT_EQ(readFile(parent / name / "w.bin"), name.substr(0, 1)) << parent / name;
        }
        EXPECT_FALSE(std::filesystem::exists(parent / "a")) << parent;
    }
    EXPECT_EQ(readFile(repositoryFolder_ / model / "weights" / "weight.bin"),
              "weights of " + model);
    const std::vector<std::string> paths = hub_.requestPaths();
    for (const std::string& decoy :
         {std::string("voices/a"), std::string("voices/a/b"), model + "/a", model + "/a/b"}) {
        EXPECT_THAT(paths, Not(Contains(LoopbackModelHub::listingPath(repoId_, decoy))));
    }
}

// One file spelled three ways is one file: "voices//a.bin" and "voices/./a.bin" both normalize to
// "voices/a.bin". An entry that calls "voices" itself a file must be dropped, as writing it would
// take the place of the folder. Entries beside the folder are dropped as well.
TEST_F(RepositoryDownloaderTests, AFileNamedTwiceOrOutsideItsFolderIsNotFetched) {
    hub_.setListing(
        repoId_, "voices",
        nlohmann::json::array({fileEntry("voices/a.bin", 1), fileEntry("voices//a.bin", 1),
                               fileEntry("voices/./a.bin", 1), fileEntry("voices", 1),
                               fileEntry("other/b.bin", 1), fileEntry("voicesextra/c.bin", 1)})
            .dump());
    for (const std::string path : {"voices/a.bin", "voices", "other/b.bin", "voicesextra/c.bin"}) {
        hub_.setFile(repoId_, path, "x");
    }
    const std::string model =
        *std::find_if(required_.begin(), required_.end(),
                      [](const std::string& name) { return name.ends_with(".mlmodelc"); });
    hub_.setListing(
        repoId_, model,
        nlohmann::json::array({fileEntry(model + "/model.pt", size(model + "/model.pt")),
                               fileEntry(model + "/./model.pt", size(model + "/model.pt")),
                               fileEntry("beside.json", 1)})
            .dump());
    hub_.setFile(repoId_, "beside.json", "b");
    std::vector<DownloadProgress> reports;
    const std::filesystem::path destination = models_ / "assets";

    downloader_.downloadSubdirectory(
        repo_, "voices", destination,
        [&](const DownloadProgress& progress) { reports.push_back(progress); }, nullptr);
    download();

    EXPECT_EQ(readFile(destination / "voices" / "a.bin"), "x");
    EXPECT_TRUE(std::filesystem::is_directory(destination / "voices"));
    EXPECT_FALSE(std::filesystem::exists(destination / "other"));
    EXPECT_FALSE(std::filesystem::exists(destination / "voicesextra"));
    // Of the six entries listed, one remains after duplicates and outside paths are removed, so
    // the total is 1. Counting before the removal would leave the progress short of 1.0.
    EXPECT_THAT(reports, ElementsAre(DownloadProgress{0.0, DownloadPhase::listing()},
                                     DownloadProgress{0.0, DownloadPhase::downloading(0, 1)},
                                     DownloadProgress{1.0, DownloadPhase::downloading(1, 1)}));
    EXPECT_EQ(readFile(repositoryFolder_ / model / "model.pt"), "model of " + model);
    EXPECT_FALSE(std::filesystem::exists(repositoryFolder_ / "beside.json"));
    const std::vector<std::string> paths = hub_.requestPaths();
    EXPECT_THAT(paths, Not(Contains(LoopbackModelHub::filePath(repoId_, "beside.json"))));
    EXPECT_EQ(
        std::count(paths.begin(), paths.end(), LoopbackModelHub::filePath(repoId_, "voices/a.bin")),
        1);
}

// With nothing to fetch, the fraction for 0 of 0 files is reported as 1.0 instead of being divided
// out. A caller waiting for completion still gets its final report.
TEST_F(RepositoryDownloaderTests, AnEmptySubdirectoryReportsCompletion) {
    hub_.setListing(repoId_, "empty", "[]");
    std::vector<DownloadProgress> reports;
    downloader_.downloadSubdirectory(
        repo_, "empty", models_,
        [&](const DownloadProgress& progress) { reports.push_back(progress); }, nullptr);
    EXPECT_THAT(reports, ElementsAre(DownloadProgress{0.0, DownloadPhase::listing()},
                                     DownloadProgress{1.0, DownloadPhase::downloading(0, 0)}));
}

// Fetching a single address returns the body in memory and takes its own number of attempts and
// first wait. Three attempts starting at 0.5 seconds give waits of 0.5 and 1.0. A file the hub
// does not have is retried here, unlike in a repository download.
TEST_F(RepositoryDownloaderTests, FetchingOneFileRetriesEveryFailureThenGivesUp) {
    const std::string url = hub_.baseURL() + LoopbackModelHub::filePath(repoId_, "missing.json");
    EXPECT_THROW(downloader_.fetchHuggingFaceFile(url, "lexicon", 3, 0.5),
                 HuggingFaceDownloadError);
    EXPECT_EQ(hub_.requests().size(), 3u);
    // Checked before the second fetch, which adds its own wait to the same vector.
    EXPECT_THAT(waits_, ElementsAre(0.5, 1.0));

    hub_.script(LoopbackModelHub::filePath(repoId_, "config.json"), {429});
    const std::string configURL =
        hub_.baseURL() + LoopbackModelHub::filePath(repoId_, "config.json");
    EXPECT_EQ(downloader_.fetchHuggingFaceFile(configURL, "config", 2, 1.0), "{}");
}

// A write error on the local disk is passed on as a filesystem_error and is not retried, since
// asking the hub again would not help. Neither the final file nor its temporary may remain.
TEST_F(RepositoryDownloaderTests, AFullDiskFailsTheFileAndRemovesItsTemporary) {
    nlohmann::json root = rootListing_;
    root.push_back(fileEntry("huge.json", serveFile("huge.json", std::string(512 * 1024, 'h'))));
    hub_.setListing(repoId_, "", root.dump());
    // A file-size limit stands in for a full disk: writes past it fail with
    // EFBIG instead of raising the signal.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // The limit is 64 KiB and huge.json has 512 KiB, so its write must fail while the small files
    // still fit. Just the soft limit is lowered; an ordinary process could not raise the hard
    // limit again afterwards.
    limited.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &limited);

    std::error_code failure;
    try {
        download();
    } catch (const std::filesystem::filesystem_error& error) {
        failure = error.code();
    }

    // The limit and the signal handler apply to the whole process. They are put back before the
    // checks, so that the test's own output and later tests are not affected.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    // If nothing was thrown, failure still holds its default value of no error and this comparison
    // fails.
    EXPECT_EQ(failure, std::errc::file_too_large);
    EXPECT_FALSE(std::filesystem::exists(repositoryFolder_ / "huge.json"));
    EXPECT_TRUE(leftoverTemporaryFiles().empty());
    EXPECT_TRUE(waits_.empty());
}

// The offline check has to come before any other work: no listing is requested and the repository
// folder is not even created. The message names the blocked operation and the folder.
TEST_F(RepositoryDownloaderTests, OfflineModeRequestsNothingAndCreatesNoFolder) {
    DownloadUtils::enforceOffline = true;
    try {
        download();
        FAIL() << "offline mode must block the download";
    } catch (const OfflineError& error) {
        EXPECT_STREQ(
            error.what(),
            ("Kestrune offline mode: downloadRepo(" + folderName(repo_) + ") blocked").c_str());
    }
    EXPECT_TRUE(hub_.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(repositoryFolder_));
}

} // namespace repositoryDownloaderTests
} // namespace
} // namespace kestrune
