/*
 * Checks how PocketTTS packs, voices and the Mimi encoder get from a model repository to the local
 * cache, using a hub on the loopback interface in place of the real one. The fixture publishes
 * folder listings and file contents, the tests call the downloader, and the results are read from
 * three places: the files on disk, the request paths the hub recorded and the captured log lines.
 * A missing pack is listed, filtered, downloaded and pruned, while a cached one gets at most a
 * single backfill request. Hub, environment, URL override and offline flag are set up and reset
 * for each test.
 */
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/AssetDownloaderError.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Logging/LogLevel.h"
#include "Kestrune/TTS/PocketTTS/PocketTTSError.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsResourceDownloader.h"
#include "KestruneTests/Support/EnvironmentOverride.h"
#include "KestruneTests/Support/LoopbackModelHub.h"
#include "KestruneTests/Support/RecordingLogSink.h"
#include "KestruneTests/Support/TemporaryTestFolder.h"
#include "SafetensorsWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

namespace kestrune {
namespace {
namespace pocketTtsResourceDownloaderTests {

using Downloader = PocketTtsResourceDownloader;
using test::LoopbackModelHub;
using testing::Contains;

constexpr std::string_view category = "PocketTtsResourceDownloader";
// The pack's path inside the repository. The same relative path is used below the local repository
// folder, so it serves for URLs and for expected locations on disk.
const std::string packPrefix = "v2.1/english";

// Reads the raw bytes. A file that cannot be opened gives an empty string, so a comparison with
// expected content fails instead of throwing.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

// The position count comes back as cacheSeqLen after parsing, which lets a test tell one voice
// file from another. Tests also call this again to compare with the bytes on disk, so equal counts
// must give equal bytes.
std::string voiceBytes(std::int64_t positions) {
    const std::vector<std::uint8_t> bytes =
        test::safetensorsFile(test::voiceLayers({0, 1}, positions));
    return {bytes.begin(), bytes.end()};
}

// The "pocket-tts-coreml" repository on a loopback hub with the English
// pack: every model folder of both precisions and placements (pocket_state
// aside, as upstream), the constants and one voice, plus entries a download
// must leave alone: ".DS_Store", "verify.wav", an uncompiled package and a
// "constants" folder. "bos_before_voice.bin" is not published unless a test
// publishes it.
class PocketTtsResourceDownloaderTests : public testing::Test {
protected:
    // The listing is built through file() and folder(), which also register their content on the
    // hub as they go. The pack's own listing is published last, once all its entries are known.
    PocketTtsResourceDownloaderTests() {
        ModelRegistry::restoreBaseURLOverride(std::nullopt);
        std::filesystem::remove_all(root_);
        nlohmann::json pack = nlohmann::json::array(
            {file(packPrefix + "/.DS_Store"), file(packPrefix + "/verify.wav"),
             folder(packPrefix + "/flowlm_step.mlpackage", {"Manifest.json"}),
             folder(packPrefix + "/constants", {"bos_emb.npy"}),
             folder(packPrefix + "/constants_bin",
                    {"bos_emb.bin", "tokenizer.model", ".DS_Store"})});
        for (const char* model :
             {"cond_prefill.mlmodelc", "flowlm_step.mlmodelc", "flowlm_stepv2.mlmodelc",
              "flow_decoder_fused.mlmodelc", "mimi_decoder.mlmodelc", "cond_prefill_ane.mlmodelc",
              "flowlm_step_ane.mlmodelc"}) {
            // Each compiled model has two files, enough to show that a folder is fetched file by
            // file.
            pack.push_back(folder(packPrefix + "/" + model, {"model.pt", "description.json"}));
        }
        hub_.setListing(repo_, packPrefix, pack.dump());
        // Served but not listed under constants_bin, so a pack download does not bring it along
        // and only a request for the voice itself fetches it.
        hub_.setFile(repo_, packPrefix + "/constants_bin/alba.safetensors", voiceBytes(2));
    }
    // Some tests switch offline mode on; resetting it here keeps that from reaching the next test.
    // The members are still alive at this point, so root_ and savedOverride_ can be used.
    ~PocketTtsResourceDownloaderTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(root_);
    }

    // A listed file served with its path as content.
    nlohmann::json file(const std::string& path) {
        // The content names its own path, so a file saved in the wrong place would show. The
        // listed size is computed from the same string and thus matches the bytes served.
        hub_.setFile(repo_, path, "content of " + path);
        return {{"type", "file"}, {"path", path}, {"size", ("content of " + path).size()}};
    }
    nlohmann::json folder(const std::string& path, const std::vector<std::string>& files) {
        nlohmann::json listing = nlohmann::json::array();
        for (const std::string& name : files) {
            listing.push_back(file(path + "/" + name));
        }
        // Each folder answers with its own listing, and the returned entry goes into the parent's.
        // The downloader therefore has to ask for each folder separately, and a skipped folder
        // leaves no listing request either.
        hub_.setListing(repo_, path, listing.dump());
        return {{"type", "directory"}, {"path", path}};
    }

    // Returns file downloads only, in request order and with repeats; listing requests lack the
    // marker and drop out. Everything up to and including the marker is cut, so
    // ".../resolve/main/v2.1/english/a.bin" becomes "v2.1/english/a.bin". The default empty suffix
    // matches every path.
    std::vector<std::string> fileRequests(const std::string& suffix = "") const {
        std::vector<std::string> result;
        const std::string marker = "/resolve/main/";
        for (const std::string& path : hub_.requestPaths()) {
            const std::size_t found = path.find(marker);
            if (found != std::string::npos && path.ends_with(suffix)) {
                result.push_back(path.substr(found + marker.size()));
            }
        }
        return result;
    }

    std::filesystem::path
    download(PocketTtsPrecision precision = PocketTtsPrecision::int8,
             PocketTtsModelPlacement placement = PocketTtsModelPlacement::gpu) {
        // Passes no progress callback; the test that counts progress calls the downloader
        // directly.
        return Downloader::ensureModels(PocketTtsLanguage::english, root_, precision, placement);
    }

    const std::string repo_ = remotePath(Repo::pocketTts);
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    // The hub has to be declared before registry_, which takes its URL, just as root_, repository_
    // and pack_ below each build on the one before.
    LoopbackModelHub hub_;
    test::EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    test::EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    const std::filesystem::path root_ = test::temporaryTestFolder("cache");
    const std::filesystem::path repository_ = root_ / "Models" / "pocket-tts";
    const std::filesystem::path pack_ = repository_ / "v2.1" / "english";
};

// The rule works on the path string alone, so no fixture or hub is needed. Names are compared as
// whole path parts: "constants" is skipped at any depth, even with doubled or trailing slashes,
// while "constants_bin" and "my_constants" are kept. A package is skipped together with everything
// below it, and "verify.wav.bak" shows that a matching beginning is not enough.
TEST(PocketTtsResourceDownloaderSkipTests, SkipsHousekeepingFilesPackagesAndTheConstantsFolder) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"v2.1/english/.DS_Store", true},
        {"v2.1/english/constants_bin/.DS_Store", true},
        {"v2.1/english/verify.wav", true},
        {"v2.1/english/verify.wav.bak", false},
        {"v2.1/english/flowlm_step.mlpackage", true},
        {"v2.1/english/flowlm_step.mlpackage/Data/weights.bin", true},
        {"v2.1/english/flowlm_step.mlmodelc/model.pt", false},
        {"v2.1/english/constants", true},
        {"v2.1/english/constants/bos_emb.npy", true},
        {"constants", true},
        {"v2.1//constants/", true},
        {"v2.1/english/constants_bin", false},
        {"v2.1/english/constants_bin/bos_emb.bin", false},
        {"v2.1/english/my_constants/x", false},
        {"mimi_encoderv2.mlmodelc/model.pt", false},
    };
    for (const auto& [path, skipped] : cases) {
        EXPECT_EQ(Downloader::shouldSkipAsset(path), skipped) << path;
    }
}

TEST_F(PocketTtsResourceDownloaderTests, AFreshDownloadFetchesThePackWithoutSkippedEntries) {
    const auto logs = test::RecordingLogSink::install();
    int progressCalls = 0;

    const std::filesystem::path pack = Downloader::ensureModels(
        PocketTtsLanguage::english, root_, PocketTtsPrecision::int8, PocketTtsModelPlacement::gpu,
        [&](const DownloadProgress&) { ++progressCalls; });

    EXPECT_EQ(pack, pack_);
    EXPECT_GT(progressCalls, 0);
    // Files of the other placement, such as cond_prefill_ane, are kept too: the download takes the
    // whole pack and prunes only by precision.
    for (const char* kept :
         {"cond_prefill.mlmodelc/model.pt", "flowlm_stepv2.mlmodelc/description.json",
          "flow_decoder_fused.mlmodelc/model.pt", "mimi_decoder.mlmodelc/model.pt",
          "cond_prefill_ane.mlmodelc/model.pt", "constants_bin/bos_emb.bin",
          "constants_bin/tokenizer.model"}) {
        EXPECT_TRUE(std::filesystem::exists(pack / kept)) << kept;
    }
    EXPECT_EQ(readFile(pack / "constants_bin/bos_emb.bin"),
              "content of v2.1/english/constants_bin/bos_emb.bin");
    // The other precision's step is removed after the download.
    EXPECT_FALSE(std::filesystem::exists(pack / "flowlm_step.mlmodelc"));
    for (const char* skipped : {".DS_Store", "verify.wav", "flowlm_step.mlpackage", "constants",
                                "constants_bin/.DS_Store"}) {
        EXPECT_FALSE(std::filesystem::exists(pack / skipped)) << skipped;
    }
    // Absence on disk could also come from deleting files after fetching them, so the requests are
    // checked as well. "/constants/" with both slashes does not match constants_bin, and the
    // ends_with() check catches a listing request for the folder itself.
    for (const std::string& path : hub_.requestPaths()) {
        EXPECT_EQ(path.find(".DS_Store"), std::string::npos) << path;
        EXPECT_EQ(path.find("verify.wav"), std::string::npos) << path;
        EXPECT_EQ(path.find(".mlpackage"), std::string::npos) << path;
        EXPECT_EQ(path.find("/constants/"), std::string::npos) << path;
        EXPECT_FALSE(path.ends_with("/constants")) << path;
    }
    // No backfill on the download path.
    EXPECT_TRUE(fileRequests("bos_before_voice.bin").empty());
    const std::vector<std::string> messages = logs.sink().messages(category);
    EXPECT_THAT(messages, Contains("Downloading PocketTTS english (int8) language pack from "
                                   "HuggingFace (v2.1/english)..."));
    EXPECT_THAT(messages,
                Contains("Removed unused PocketTTS variant on disk: flowlm_step.mlmodelc"));
}

TEST_F(PocketTtsResourceDownloaderTests, TheAnePlacementStillRemovesTheOtherPrecisionsStep) {
    const std::filesystem::path pack =
        download(PocketTtsPrecision::fp16, PocketTtsModelPlacement::ane);
    // Pruning looks at the precision alone. The fp16 step stays, although this placement uses
    // flowlm_step_ane, and the int8 step goes.
    EXPECT_TRUE(std::filesystem::exists(pack / "flowlm_step.mlmodelc"));
    EXPECT_FALSE(std::filesystem::exists(pack / "flowlm_stepv2.mlmodelc"));
    EXPECT_TRUE(std::filesystem::exists(pack / "flowlm_step_ane.mlmodelc/model.pt"));
}

TEST_F(PocketTtsResourceDownloaderTests, ACachedPackGetsBosBeforeVoiceFetchedOnce) {
    // Fills the cache while the hub does not yet publish bos_before_voice.bin. Publishing it
    // afterwards gives a cached pack that lacks just this file.
    download();
    const std::string bos = "bos-before-voice-bytes";
    hub_.setFile(repo_, packPrefix + "/constants_bin/bos_before_voice.bin", bos);
    // Marks where the first download's requests end, so that only those of the two cached calls
    // are compared below.
    const std::size_t requestsBefore = hub_.requestPaths().size();
    const auto logs = test::RecordingLogSink::install();

    EXPECT_EQ(download(), pack_);
    EXPECT_EQ(download(), pack_);

    // One GET, no listing: the cached path only backfills.
    const std::vector<std::string> paths = hub_.requestPaths();
    EXPECT_EQ(std::vector<std::string>(paths.begin() + static_cast<std::ptrdiff_t>(requestsBefore),
                                       paths.end()),
              std::vector<std::string>{LoopbackModelHub::filePath(
                  repo_, packPrefix + "/constants_bin/bos_before_voice.bin")});
    EXPECT_EQ(readFile(pack_ / "constants_bin/bos_before_voice.bin"), bos);
    // The exact list covers both calls: the first logs the cache hit and three backfill lines, the
    // second only the cache hit because the file is now there. "bos-before-voice-bytes" is 22
    // characters long, hence the byte count.
    EXPECT_EQ(logs.sink().messages(category),
              (std::vector<std::string>{"PocketTTS english (int8) models found in cache",
                                        "Backfilling bos_before_voice.bin for cached english "
                                        "pack...",
                                        "Fetching bos_before_voice.bin (english) from " +
                                            hub_.baseURL() + "/" + repo_ + "/resolve/main/" +
                                            packPrefix + "/constants_bin/bos_before_voice.bin",
                                        "Wrote bos_before_voice.bin (22 bytes)",
                                        "PocketTTS english (int8) models found in cache"}));
}

TEST_F(PocketTtsResourceDownloaderTests, AFailedBackfillOnlyWarns) {
    download();
    const auto logs = test::RecordingLogSink::install();

    // The hub answers 404 for the file, yet the call still returns the pack. A failed backfill
    // must not throw, since the rest of the pack can be used without it.
    EXPECT_EQ(download(), pack_);

    EXPECT_FALSE(std::filesystem::exists(pack_ / "constants_bin/bos_before_voice.bin"));
    EXPECT_THAT(logs.sink().messages(category),
                Contains("Failed to backfill bos_before_voice.bin for english: Unexpected response "
                         "(status 404) while downloading bos_before_voice.bin (english). "
                         "Cloned-voice v1 prefill will fail until this file is available; shipped "
                         "snapshot voices are unaffected."));
}

TEST_F(PocketTtsResourceDownloaderTests, SwitchingPrecisionDownloadsTheMissingStepAndDropsTheOld) {
    download(PocketTtsPrecision::int8);
    // Requests before this index belong to the int8 download, which had already pruned
    // flowlm_step.mlmodelc.
    const std::size_t before = fileRequests().size();

    download(PocketTtsPrecision::fp16);

    EXPECT_TRUE(std::filesystem::exists(pack_ / "flowlm_step.mlmodelc/model.pt"));
    EXPECT_FALSE(std::filesystem::exists(pack_ / "flowlm_stepv2.mlmodelc"));
    const std::vector<std::string> requested = fileRequests();
    // Models already on disk must not be fetched again, so each new request has to be for the
    // missing step. The loop would also pass with no new requests at all; the check above that
    // model.pt exists rules that out.
    for (std::size_t index = before; index < requested.size(); ++index) {
        EXPECT_TRUE(requested[index].starts_with(packPrefix + "/flowlm_step.mlmodelc/"))
            << requested[index];
    }
}

TEST_F(PocketTtsResourceDownloaderTests, TheStatefulPlacementNeedsAHandInstalledModel) {
    // Tried twice to show that the first failure leaves nothing behind that would make a later
    // call succeed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            download(PocketTtsPrecision::int8, PocketTtsModelPlacement::aneState);
            // FAIL() records the failure and returns from the test, so reaching it does not run
            // the catch block.
            FAIL() << "no error";
        } catch (const PocketTTSError& error) {
            EXPECT_EQ(error.errorCase(), PocketTTSError::Case::modelNotFound);
            EXPECT_EQ(error.text(), "pocket_state.mlmodelc is required for the `.aneState` "
                                    "placement but is not published upstream. Install the Trial "
                                    "23 multifunction artifact at " +
                                        pack_.string() + ".");
        }
    }
    // An empty folder is enough, because the downloader only checks that it is present and does
    // not look inside; a broken model would show up when it is loaded.
    std::filesystem::create_directories(pack_ / "pocket_state.mlmodelc");
    // Published so that the cached path can complete its backfill without a 404.
    hub_.setFile(repo_, packPrefix + "/constants_bin/bos_before_voice.bin", "b");
    EXPECT_EQ(download(PocketTtsPrecision::int8, PocketTtsModelPlacement::aneState), pack_);
}

TEST_F(PocketTtsResourceDownloaderTests, APresentVoiceIsReadWithoutTheNetwork) {
    std::filesystem::create_directories(pack_ / "constants_bin");
    // Three positions here against two in the hub's copy, so the cacheSeqLen below also tells
    // which file was read.
    const std::string bytes = voiceBytes(3);
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // ensureVoice() reads them.
    std::ofstream(pack_ / "constants_bin/alba.safetensors", std::ios::binary) << bytes;
    DownloadUtils::enforceOffline = true;

    const PocketTtsVoiceData voice =
        Downloader::ensureVoice("alba", PocketTtsLanguage::english, pack_);

    ASSERT_TRUE(voice.cacheSnapshot.has_value());
    EXPECT_EQ(voice.cacheSnapshot->cacheSeqLen, 3);
    EXPECT_TRUE(hub_.requestPaths().empty());
}

TEST_F(PocketTtsResourceDownloaderTests, AMissingVoiceIsFetchedUnderItsSanitisedName) {
    std::filesystem::create_directories(pack_ / "constants_bin");
    const auto logs = test::RecordingLogSink::install();

    const PocketTtsVoiceData voice =
        Downloader::ensureVoice("../al ba", PocketTtsLanguage::english, pack_);

    EXPECT_EQ(voice.cacheSnapshot->cacheSeqLen, 2);
    EXPECT_EQ(readFile(pack_ / "constants_bin/alba.safetensors"), voiceBytes(2));
    EXPECT_EQ(fileRequests(),
              std::vector<std::string>{packPrefix + "/constants_bin/alba.safetensors"});
    const std::vector<std::string> messages = logs.sink().messages(category);
    EXPECT_THAT(messages, Contains("Downloading voice 'alba' for english from HuggingFace "
                                   "(alba.safetensors)..."));
    // Whole kilobytes by integer division, so the size is rounded down.
    EXPECT_THAT(messages, Contains("Downloaded voice 'alba' (" +
                                   std::to_string(voiceBytes(2).size() / 1024) + " KB)"));
    // A second call reads the file on disk.
    Downloader::ensureVoice("alba", PocketTtsLanguage::english, pack_);
    EXPECT_EQ(fileRequests().size(), 1u);
}

TEST_F(PocketTtsResourceDownloaderTests, VoiceFailuresNameTheCause) {
    // The inner catch checks the message and rethrows, so that EXPECT_THROW can still check the
    // type. Nothing of "?!" survives cleaning, and the error quotes the name as the caller gave
    // it.
    EXPECT_THROW(
        {
            try {
                Downloader::ensureVoice("?!", PocketTtsLanguage::english, pack_);
            } catch (const PocketTTSError& error) {
                EXPECT_STREQ(error.what(), "Processing failed: Invalid voice name: ?!");
                throw;
            }
        },
        PocketTTSError);
    std::filesystem::create_directories(pack_ / "constants_bin");
    // An unpublished voice gives a different exception type from an invalid name: the download
    // error with its status code passes through unchanged.
    try {
        Downloader::ensureVoice("marius", PocketTtsLanguage::english, pack_);
        FAIL() << "no error";
    } catch (const AssetDownloaderError& error) {
        EXPECT_EQ(error.statusCode(), 404);
        EXPECT_STREQ(error.what(),
                     "Unexpected response (status 404) while downloading marius voice prompt "
                     "(english)");
    }
    // The failed download must leave no file, or the next call would take it for a voice already
    // present.
    EXPECT_FALSE(std::filesystem::exists(pack_ / "constants_bin/marius.safetensors"));
    // Without "constants_bin" the write fails rather than creating it.
    std::filesystem::remove_all(pack_ / "constants_bin");
    // The hub does serve "alba", so the failure here comes from writing, not from fetching.
    // Callers need the pack's constants_bin folder in place before they ask for a voice.
    EXPECT_ANY_THROW(Downloader::ensureVoice("alba", PocketTtsLanguage::english, pack_));
    EXPECT_FALSE(std::filesystem::exists(pack_ / "constants_bin"));
}

TEST_F(PocketTtsResourceDownloaderTests, TheMimiEncoderIsDownloadedOnceIntoTheRepositoryFolder) {
    // file() registers the content on the hub while the listing is being built, so this one
    // statement publishes both.
    hub_.setListing(repo_, "mimi_encoderv2.mlmodelc",
                    nlohmann::json::array({file("mimi_encoderv2.mlmodelc/model.pt")}).dump());
    const auto logs = test::RecordingLogSink::install();

    // The encoder goes beside the "v2.1" folder and not into a language pack, which is the place
    // the model store searches.
    EXPECT_EQ(Downloader::ensureMimiEncoder(root_), repository_ / "mimi_encoderv2.mlmodelc");
    EXPECT_EQ(Downloader::ensureMimiEncoder(root_), repository_ / "mimi_encoderv2.mlmodelc");

    // One file request for two calls: the second finds the folder on disk and returns the same
    // path.
    EXPECT_EQ(fileRequests(), std::vector<std::string>{"mimi_encoderv2.mlmodelc/model.pt"});
    const std::vector<std::string> messages = logs.sink().messages(category);
    EXPECT_THAT(messages, Contains("Downloading Mimi encoder for voice cloning..."));
    EXPECT_THAT(messages, Contains("Mimi encoder found in cache"));
}

TEST_F(PocketTtsResourceDownloaderTests, AnEmptyMimiEncoderListingIsADownloadFailure) {
    // The listing request itself succeeds but names no files. The downloader must report that as a
    // failure and not return the path of a model that was never written.
    hub_.setListing(repo_, "mimi_encoderv2.mlmodelc", "[]");
    try {
        Downloader::ensureMimiEncoder(root_);
        FAIL() << "no error";
    } catch (const PocketTTSError& error) {
        EXPECT_STREQ(error.what(), "Download failed: Failed to download Mimi encoder model");
    }
}

} // namespace pocketTtsResourceDownloaderTests
} // namespace
} // namespace kestrune
