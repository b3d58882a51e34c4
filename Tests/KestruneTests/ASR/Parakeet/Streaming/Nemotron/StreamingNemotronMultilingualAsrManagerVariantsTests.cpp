/*
 * Checks how a language code and a number of milliseconds choose a variant folder, and how that
 * folder is fetched from a loopback hub. The fixture serves a small repository and points the
 * registry address and the data folder at places the test owns; the download tests compare the
 * hub's recorded requests with the files on disk. The central rule is that metadata.json marks a
 * finished download: it is fetched last, and a folder that has it is used without any request.
 */
#include "ASR/Parakeet/Streaming/Nemotron/MultilingualTestModels.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.h"
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {

using Manager = StreamingNemotronMultilingualAsrManager;
using test::LoopbackModelHub;
using testing::Contains;
using testing::IsEmpty;

// Upper case, a region suffix and the three-letter "deu" still lead to the Latin family, while an
// empty code, a single letter and languages such as "ru" fall back to "multilingual".
TEST(StreamingNemotronMultilingualAsrManagerLanguageTests, LatinLanguagesShareOneFamily) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"EN-us", "latin"},     {"pt-BR", "latin"},
        {"deu", "latin"},       {"it", "latin"},
        {"es", "latin"},        {"fr-CA", "latin"},
        {"ja", "multilingual"}, {"zh-Hans", "multilingual"},
        {"", "multilingual"},   {"ru", "multilingual"},
        {"e", "multilingual"},
    };
    for (const auto& [code, family] : cases) {
        // The quotes keep the empty code visible in a failure message.
        EXPECT_EQ(Manager::languageDirectory(code), family) << '"' << code << '"';
    }
}

// The multilingual repository on a loopback hub: the latin/1120ms variant
// lists "metadata.json" first, a package the download must leave alone, the
// vocabulary, one compiled model and one more file.
class StreamingNemotronMultilingualAsrManagerVariantsTests : public testing::Test {
protected:
    StreamingNemotronMultilingualAsrManagerVariantsTests() {
        // savedOverride_ already holds the old value, as members are initialised before this body
        // runs. Clearing the override leaves the base URL to the environment, which registry_
        // points at the hub.
        ModelRegistry::restoreBaseURLOverride(std::nullopt);
        std::filesystem::remove_all(root_);
        const nlohmann::json variant = nlohmann::json::array({
            file("latin/1120ms/metadata.json"),
            {{"type", "directory"}, {"path", "latin/1120ms/encoder.mlpackage"}},
            file("latin/1120ms/tokenizer.json"),
            {{"type", "directory"}, {"path", "latin/1120ms/encoder.mlmodelc"}},
            file("latin/1120ms/notes.txt"),
        });
        hub_.setListing(repo_, "latin/1120ms", variant.dump());
        hub_.setListing(
            repo_, "latin/1120ms/encoder.mlmodelc",
            nlohmann::json::array({file("latin/1120ms/encoder.mlmodelc/model.pt"),
                                   file("latin/1120ms/encoder.mlmodelc/description.json")})
                .dump());
        // An existing but empty listing, for the test in which a download ends without a
        // metadata.json.
        hub_.setListing(repo_, "multilingual/560ms", "[]");
    }
    ~StreamingNemotronMultilingualAsrManagerVariantsTests() override {
        // The override and the offline flag are process-wide, so without this they would carry
        // over into later tests.
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(root_);
    }

    // A listed file the hub serves with its path as its content.
    nlohmann::json file(const std::string& path) {
        // The listed size has to match the served content, so both are built from the same string.
        hub_.setFile(repo_, path, "content of " + path);
        return {{"type", "file"}, {"path", path}, {"size", ("content of " + path).size()}};
    }

    std::vector<std::string> fileRequests() const {
        std::vector<std::string> result;
        for (const std::string& path : hub_.requestPaths()) {
            // Listing requests lack this segment and are skipped. The 14 is the length of
            // "/resolve/main/", so what remains is a path such as "latin/1120ms/notes.txt".
            if (path.find("/resolve/main/") != std::string::npos) {
                result.push_back(path.substr(path.find("/resolve/main/") + 14));
            }
        }
        return result;
    }

    // Members are initialised in declaration order, and later ones use earlier ones: registry_
    // needs the address of hub_, while dataHome_ and variantFolder_ need root_. Moving a line
    // above what it reads would use an unconstructed member.
    const std::string repo_ = remotePath(Repo::nemotronMultilingual);
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    LoopbackModelHub hub_;
    test::EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    test::EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    const std::filesystem::path root_ = test::temporaryTestFolder("variants");
    test::EnvironmentOverride dataHome_{"XDG_DATA_HOME", (root_ / "data").string()};
    const std::filesystem::path variantFolder_ = root_ / "nemotron-multilingual/latin/1120ms";
};

TEST_F(StreamingNemotronMultilingualAsrManagerVariantsTests,
       FetchesCompiledFilesWithTheMetadataLast) {
    const auto logs = test::RecordingLogSink::install();

    const std::filesystem::path folder = Manager::downloadVariant("fr", 1120, root_);

    EXPECT_EQ(folder, variantFolder_);
    EXPECT_EQ(folder.filename(), "1120ms");
    EXPECT_EQ(folder.parent_path().filename(), "latin");
    EXPECT_EQ(folder.parent_path().parent_path().filename(), "nemotron-multilingual");
    const std::vector<std::string> requested = fileRequests();
    ASSERT_FALSE(requested.empty());
    // The listing names metadata.json first, so finding it last means the download held it back;
    // the count shows that it was postponed, not fetched twice.
    EXPECT_EQ(requested.back(), "latin/1120ms/metadata.json");
    EXPECT_EQ(std::count(requested.begin(), requested.end(), "latin/1120ms/metadata.json"), 1);
    // Covers listing requests as well as files, so even looking inside the package would fail the
    // test.
    for (const std::string& path : hub_.requestPaths()) {
        EXPECT_EQ(path.find(".mlpackage"), std::string::npos) << path;
    }
    for (const char* name : {"metadata.json", "tokenizer.json", "notes.txt",
                             "encoder.mlmodelc/model.pt", "encoder.mlmodelc/description.json"}) {
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "encoder.mlpackage"));
    EXPECT_THAT(logs.sink().messages("NemotronMultilingualStreaming"),
                Contains("Downloading multilingual variant latin/1120ms (.mlmodelc only)..."));
}

TEST_F(StreamingNemotronMultilingualAsrManagerVariantsTests,
       ADownloadCutOffPartWayIsFetchedAgainByTheNextCall) {
    const std::string third = "latin/1120ms/encoder.mlmodelc/description.json";
    // The first request for this file fails and a later one succeeds. The failure stops the
    // download before notes.txt and metadata.json, so the folder does not count as complete and
    // the next call resumes it.
    hub_.cutShort(LoopbackModelHub::filePath(repo_, third), 1);

    EXPECT_ANY_THROW(Manager::downloadVariant("it", 1120, root_));

    EXPECT_EQ(fileRequests(),
              (std::vector<std::string>{"latin/1120ms/tokenizer.json",
                                        "latin/1120ms/encoder.mlmodelc/model.pt", third}));
    EXPECT_FALSE(std::filesystem::exists(variantFolder_ / "metadata.json"));

    // The hub keeps its record across both calls, so the list below holds three requests from the
    // first attempt followed by three from the second; the cut-off file ends one group and starts
    // the other.
    const std::filesystem::path folder = Manager::downloadVariant("it", 1120, root_);

    EXPECT_TRUE(std::filesystem::exists(folder / "metadata.json"));
    EXPECT_TRUE(std::filesystem::exists(folder / "encoder.mlmodelc/description.json"));
    // The files already in place are not fetched again.
    EXPECT_EQ(fileRequests(),
              (std::vector<std::string>{"latin/1120ms/tokenizer.json",
                                        "latin/1120ms/encoder.mlmodelc/model.pt", third, third,
                                        "latin/1120ms/notes.txt", "latin/1120ms/metadata.json"}));
}

TEST_F(StreamingNemotronMultilingualAsrManagerVariantsTests,
       AFolderHoldingTheMetadataIsReturnedWithoutNetworkAccess) {
    // An empty object is enough here: the presence of the file decides, not its content.
    test::writeTextFile(variantFolder_ / "metadata.json", "{}");
    DownloadUtils::enforceOffline = true;
    const auto logs = test::RecordingLogSink::install();

    EXPECT_EQ(Manager::downloadVariant("pt-BR", 1120, root_), variantFolder_);

    EXPECT_THAT(hub_.requestPaths(), IsEmpty());
    EXPECT_THAT(logs.sink().messages("NemotronMultilingualStreaming"),
                Contains("Using cached multilingual variant at " + variantFolder_.string()));
}

TEST_F(StreamingNemotronMultilingualAsrManagerVariantsTests,
       OfflineAMissingVariantFailsWithoutARequest) {
    DownloadUtils::enforceOffline = true;

    EXPECT_THROW(Manager::downloadVariant("de", 1120, root_), OfflineError);

    EXPECT_THAT(hub_.requestPaths(), IsEmpty());
}

TEST_F(StreamingNemotronMultilingualAsrManagerVariantsTests,
       WithoutARootTheVariantLandsInTheModelsFolder) {
    // With no root argument the base comes from XDG_DATA_HOME, which dataHome_ set to root_/data,
    // so the test stays out of the user's real folder. The metadata placed here makes the call
    // return without a download.
    const std::filesystem::path expected =
        root_ / "data/Kestrune/Models/nemotron-multilingual/latin/1120ms";
    test::writeTextFile(expected / "metadata.json", "{}");

    EXPECT_EQ(Manager::downloadVariant("en", 1120), expected);
    EXPECT_THAT(hub_.requestPaths(), IsEmpty());
}

TEST_F(StreamingNemotronMultilingualAsrManagerVariantsTests,
       AListingWithoutFilesEndsInThePreloadsMissingMetadataError) {
    try {
        Manager::downloadAndPreloadShared("ja", 560, root_);
        FAIL() << "preloaded an empty variant";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        EXPECT_THAT(
            error.message(),
            testing::StartsWith(
                "metadata.json not found at " +
                (root_ / "nemotron-multilingual/multilingual/560ms" / "metadata.json").string()));
    }
    // The single listing request shows that an empty listing is not itself an error: the download
    // ends normally, and only the preload notices the missing metadata.
    EXPECT_EQ(hub_.requestPaths(),
              std::vector<std::string>{LoopbackModelHub::listingPath(repo_, "multilingual/560ms")});
}

} // namespace
} // namespace kestrune
