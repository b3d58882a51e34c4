/*
 * Checks which Supertonic-3 files are fetched from the hub, where they are put and how failures
 * are reported. A test publishes a repository on the local test hub, may place some files in the
 * cache folder first, calls the downloader and then compares the files fetched, the files on disk
 * and the log. Publishing and placing have to come before the call, since the downloader decides
 * from what it finds at that moment. Model files and voice files are requested separately, and a
 * call for one does not bring the other.
 */
#include "Kestrune/TTS/Supertonic3/Assets/Supertonic3ResourceDownloader.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Error.h"
#include "Support/EnvironmentOverride.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"
#include "TTS/Supertonic3/Supertonic3TestFiles.h"
#include "TTS/Supertonic3/Supertonic3TestHub.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace kestrune {
namespace supertonic3ResourceDownloaderTests {

using std::filesystem::path;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;
using Downloader = Supertonic3ResourceDownloader;

constexpr const char* category = "Supertonic3ResourceDownloader";

// Required whichever estimator variant is asked for; the estimator's own files come on top.
const std::vector<std::string> commonFiles{
    "TextEncoder.mlmodelc/model.pt", "DurationPredictor.mlmodelc/model.pt",
    "Vocoder.mlmodelc/model.pt", "tts.json", "unicode_indexer.json"};

// The bucketed int4 variant is complete with its three lengths together, so these are placed and
// expected as a group.
std::vector<std::string> aneInt4Files() {
    return {"VectorEstimatorVariants/VectorEstimator_L128_int4.mlmodelc/model.pt",
            "VectorEstimatorVariants/VectorEstimator_L256_int4.mlmodelc/model.pt",
            "VectorEstimatorVariants/VectorEstimator_L512_int4.mlmodelc/model.pt"};
}

// The repository: every stage, both variant folders with their files, the
// half-precision estimator and ten voice files, each holding its own path.
std::map<std::string, std::string> repositoryFiles() {
    std::map<std::string, std::string> files;
    std::vector<std::string> paths = commonFiles;
    for (const std::string& file : aneInt4Files()) {
        paths.push_back(file);
    }
    paths.push_back("VectorEstimatorVariants/VectorEstimator_int8.mlmodelc/model.pt");
    paths.push_back("VectorEstimatorVariants/VectorEstimator_int6.mlmodelc/model.pt");
    paths.push_back("VectorEstimator.mlmodelc/model.pt");
    for (const std::string& path : paths) {
        // The content does not matter for models here, because the downloader only stores them and
        // nothing in these tests runs them.
        files[path] = path;
    }
    for (const char* voice : {"F1", "F2", "F3", "F4", "F5", "M1", "M2", "M3", "M4", "M5"}) {
        // Voices need real style content, since loadVoiceStyle decodes the file after fetching it.
        files["voice_styles/" + std::string(voice) + ".json"] = test::supertonic3TestVoiceStyle();
    }
    return files;
}

class Supertonic3ResourceDownloaderTests : public testing::Test {
protected:
    Supertonic3ResourceDownloaderTests() { std::filesystem::remove_all(root_); }
    ~Supertonic3ResourceDownloaderTests() override { std::filesystem::remove_all(root_); }

    // Fakes cached files. Their content is neither a model nor a style, so a test that passes with
    // them shows that the cache check looks at presence and not at content.
    void place(const std::vector<std::string>& files) const {
        for (const std::string& file : files) {
            test::writeSupertonic3TestFile(folder_ / file, "placed");
        }
    }

    const path root_ = test::temporaryTestFolder("root");
    const path folder_ = root_ / "supertonic-3";
    test::Supertonic3TestHub hub_;
    // Sends the default cache location into the temporary root, so a call without a directory
    // stays out of the user's own cache. It reads root_ and therefore has to be declared after it.
    test::EnvironmentOverride cacheHome_{"XDG_CACHE_HOME", (root_ / "cache").string()};
    test::RecordingLogSink::Installation logs_ = test::RecordingLogSink::install();
};

TEST_F(Supertonic3ResourceDownloaderTests, ACompleteCacheNeedsNoNetwork) {
    // The hub could serve everything, so the empty request list below means that nothing was asked
    // for, not that nothing was available.
    hub_.publish(repositoryFiles());
    place(commonFiles);
    place(aneInt4Files());
    place({"voice_styles/M1.json"});
    EXPECT_EQ(Downloader::ensureModels(root_, "ane-int4", {}), folder_);
    EXPECT_EQ(Downloader::downloadVoiceStyle(Supertonic3Voice::m1, root_, {}),
              folder_ / "voice_styles" / "M1.json");
    EXPECT_THAT(hub_.hub().requestPaths(), IsEmpty());
    EXPECT_THAT(logs_.sink().messages(category),
                ElementsAre("Supertonic-3 assets found in cache at " + folder_.string(),
                            "Supertonic-3 voice M1 found in cache"));
    // With a directory passed in, the default cache location is not even created.
    EXPECT_FALSE(std::filesystem::exists(root_ / "cache"));
}

TEST_F(Supertonic3ResourceDownloaderTests, AMissingRequiredFileDownloadsTheVariantsFiles) {
    hub_.publish(repositoryFiles());
    place(commonFiles);
    place(aneInt4Files());
    // The int8 dynamic estimator is not there.
    EXPECT_EQ(Downloader::ensureModels(root_, "dyn-int8", {}), folder_);
    // One file and no more: the common files already placed are not fetched again. The three int4
    // estimators beside them do not count as a substitute for the int8 one.
    EXPECT_THAT(hub_.fetchedFiles(),
                ElementsAre("VectorEstimatorVariants/VectorEstimator_int8.mlmodelc/model.pt"));
    EXPECT_THAT(logs_.sink().messages(category),
                Contains("Downloading Supertonic-3 TorchScript assets from HuggingFace\u2026"));

    // The index alone missing; without a variant the half-precision estimator
    // is required too, as for any variant of another form.
    std::filesystem::remove(folder_ / "unicode_indexer.json");
    // Two things are missing here, the index just removed and the half-precision estimator that
    // was never placed, and one call brings both.
    Downloader::ensureModels(root_, std::nullopt, {});
    EXPECT_TRUE(std::filesystem::exists(folder_ / "VectorEstimator.mlmodelc" / "model.pt"));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "unicode_indexer.json"));
    std::filesystem::remove_all(folder_ / "VectorEstimator.mlmodelc");
    // A variant name the downloader has no special files for falls back to the half-precision
    // estimator, just like no variant at all.
    Downloader::ensureModels(root_, "fast", {});
    EXPECT_TRUE(std::filesystem::exists(folder_ / "VectorEstimator.mlmodelc" / "model.pt"));
    // The hub offers ten voices, yet none of the three calls above brought one.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "voice_styles"));
}

TEST_F(Supertonic3ResourceDownloaderTests, AnEmptyCacheGetsTheVariantAndNoVoices) {
    hub_.publish(repositoryFiles());
    // Without a directory the path is built below XDG_CACHE_HOME, which the fixture points at
    // root_ / "cache".
    EXPECT_EQ(Downloader::ensureModels(std::nullopt, "ane-int4", {}),
              root_ / "cache" / "kestrune" / "Models" / "supertonic-3");
    std::vector<std::string> expected = commonFiles;
    for (const std::string& file : aneInt4Files()) {
        expected.push_back(file);
    }
    // Eight files in any order, five common ones and three buckets. The matcher also fails on
    // extras, so the other estimators and the voices are shown to be left out.
    EXPECT_THAT(hub_.fetchedFiles(), UnorderedElementsAreArray(expected));
}

TEST_F(Supertonic3ResourceDownloaderTests, OneVoiceIsFetchedAloneAndLoaded) {
    hub_.publish(repositoryFiles());
    const Supertonic3VoiceStyle style = Downloader::loadVoiceStyle(Supertonic3Voice::f2, root_, {});
    EXPECT_EQ(style.name, "F2");
    // 50 rows of 256 values, 12800 in all, which shows that the file was decoded and not merely
    // stored.
    EXPECT_EQ(style.ttlValues.size(), 50U * 256U);
    EXPECT_THAT(hub_.fetchedFiles(), ElementsAre("voice_styles/F2.json"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "voice_styles" / "F1.json"));
    EXPECT_THAT(logs_.sink().messages(category),
                ElementsAre("Downloading Supertonic-3 voice F2 from HuggingFace\u2026"));
}

// Three ways to fail, a file the repository lacks, a refused file request and offline mode, end in
// the same error case, so callers need to handle just downloadFailed.
TEST_F(Supertonic3ResourceDownloaderTests, HubFailuresAreDownloadFailures) {
    std::map<std::string, std::string> files = repositoryFiles();
    files.erase("voice_styles/F3.json");
    hub_.publish(files);
    // Returns the message for comparison. Both paths return std::string, since the deduced return
    // types have to agree, and ADD_FAILURE is used because FAIL cannot stand in a function that
    // returns a value.
    const auto failureOf = [](auto action) {
        try {
            action();
        } catch (const Supertonic3Error& error) {
            EXPECT_EQ(error.errorCase(), Supertonic3Error::Case::downloadFailed);
            return std::string(error.what());
        }
        ADD_FAILURE() << "nothing thrown";
        return std::string();
    };
    // The repository has no F3, so there is nothing to transfer; the check for the file afterwards
    // is what reports it.
    EXPECT_EQ(failureOf([&] { Downloader::downloadVoiceStyle(Supertonic3Voice::f3, root_, {}); }),
              "Supertonic3 download failed: voice F3 missing after download");

    // F4 is published, but its file request is answered with 404, so this time the transfer itself
    // fails and its reason follows the voice name. The answer has to be scripted before the call.
    hub_.hub().script(
        test::LoopbackModelHub::filePath(test::supertonic3Repository, "voice_styles/F4.json"),
        {404});
    EXPECT_THAT(failureOf([&] { Downloader::downloadVoiceStyle(Supertonic3Voice::f4, root_, {}); }),
                testing::StartsWith("Supertonic3 download failed: voice F4: "));

    DownloadUtils::enforceOffline = true;
    // The two voice attempts have already made requests, so the count is compared before and after
    // instead of being expected to be zero.
    const std::size_t requests = hub_.hub().requestPaths().size();
    EXPECT_THAT(failureOf([&] { Downloader::ensureModels(root_, "ane-int4", {}); }),
                testing::StartsWith("Supertonic3 download failed: "));
    EXPECT_EQ(hub_.hub().requestPaths().size(), requests);
}

TEST_F(Supertonic3ResourceDownloaderTests, AVoiceFileThatIsMalformedIsReportedAndKept) {
    // The placed text is not a style. Being present, it counts as cached, and the failure comes
    // from decoding it.
    place({"voice_styles/M3.json"});
    try {
        Downloader::loadVoiceStyle(Supertonic3Voice::m3, root_, {});
        FAIL() << "a malformed style loaded";
    } catch (const Supertonic3Error& error) {
        EXPECT_EQ(error.errorCase(), Supertonic3Error::Case::voiceStyleLoadFailed);
    }
    // The bad file is neither deleted nor fetched anew, so a later load meets the same file.
    EXPECT_TRUE(std::filesystem::exists(folder_ / "voice_styles" / "M3.json"));
    EXPECT_THAT(hub_.hub().requestPaths(), IsEmpty());
}

} // namespace supertonic3ResourceDownloaderTests
} // namespace kestrune
