/*
 * Checks which Kokoro files are fetched, from where, and what happens when a fetch fails, with a
 * hub on the loopback interface in place of the real one. Tests publish files on the hub or create
 * them on disk, call one of the `ensure` functions, and then compare the files, the hub's request
 * list and the log. What is already on disk must cause no request. Failures to fetch models, voice
 * packs and the Mandarin dictionaries throw, while the Jieba tables, the g2pW files and the
 * English lexicon are optional and give no value. The registry override and the offline flag are
 * process-wide, so the fixture puts them back.
 */
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Download/AssetDownloaderError.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "Kestrune/Shared/Download/URLError.h"
#include "Kestrune/TTS/KokoroAne/Assets/KokoroAneResourceDownloader.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "Support/EnvironmentOverride.h"
#include "Support/LoopbackModelHub.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kestrune {
namespace {

using std::filesystem::path;
using test::EnvironmentOverride;
using test::LoopbackModelHub;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* repository = "Brevanta/kokoro-82m-coreml";
constexpr const char* category = "KokoroAneResourceDownloader";

// Reads in binary mode so that no byte is translated. A file that cannot be opened reads as empty
// text, so comparing with non-empty text also proves that the file exists.
std::string readFile(const path& file) {
    std::ifstream input(file, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    return content.str();
}

// Makes an empty file and its parent folders; a file that is already there is emptied. Tests use
// it for bundle names too, where a plain file is enough to count as present.
void touch(const path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream{file};
}

// Gives the request path the hub records for a file of the test repository, for comparison with
// `requestPaths()`.
std::string filePath(const std::string& hubPath) {
    return LoopbackModelHub::filePath(repository, hubPath);
}

// A loopback hub named by REGISTRY_URL, the speech-synthesis cache in a
// temporary folder, no proxy or token, online.
class KokoroAneResourceDownloaderTests : public testing::Test {
protected:
    KokoroAneResourceDownloaderTests() {
        // Members are initialized before this body runs, so `savedOverride_` already holds the old
        // value. With the override cleared, the address comes from the environment.
        ModelRegistry::restoreBaseURLOverride(std::nullopt);
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    ~KokoroAneResourceDownloaderTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        // Tests may set this flag and then stop early on a failed assertion; left on, it would
        // make later tests in the same process fail offline.
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(root_);
    }

    // Must be read in the initializer, before the constructor body clears the override.
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    const path root_ = test::temporaryTestFolder("root");
    const path models_ = root_ / "models";
    const path zh_ = models_ / "kokoro-82m-coreml" / "ANE-zh";
    // Declared before `registry_`, whose initializer needs the hub's address. Members are
    // destroyed in reverse, so the variable is given up before the hub goes away.
    LoopbackModelHub hub_;
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    // Moves the default cache below `root_`, so calls without a directory neither see nor change
    // the user's own cache.
    EnvironmentOverride cacheHome_{"XDG_CACHE_HOME", (root_ / "cache").string()};
    // A proxy from the environment could take the requests away from the loopback hub, so both
    // variables are unset.
    EnvironmentOverride httpsProxy_{"https_proxy", std::nullopt};
    EnvironmentOverride httpProxy_{"http_proxy", std::nullopt};
    EnvironmentOverride token_{"HF_TOKEN", std::nullopt};
    EnvironmentOverride hubToken_{"HUGGING_FACE_HUB_TOKEN", std::nullopt};
    EnvironmentOverride apiToken_{"HUGGINGFACEHUB_API_TOKEN", std::nullopt};
    test::RecordingLogSink::Installation logs_ = test::RecordingLogSink::install();
};

TEST_F(KokoroAneResourceDownloaderTests, PresentFilesEvenEmptyNeedNoNetwork) {
    // These names are shared by the English and the Mandarin check; the two variants differ in the
    // voice file and in the g2pW folder.
    const std::vector<std::string> stages{"KokoroAlbert.mlmodelc",    "KokoroPostAlbert.mlmodelc",
                                          "KokoroAlignment.mlmodelc", "KokoroProsody.mlmodelc",
                                          "KokoroNoise_v2.mlmodelc",  "KokoroVocoder.mlmodelc",
                                          "KokoroTail.mlmodelc",      "vocab.json"};
    const path english = models_ / "kokoro-82m-coreml" / "ANE";
    for (const std::string& name : stages) {
        touch(english / name);
    }
    // The English voice lies beside the stage files, while the Mandarin one below sits in a
    // `voices` folder.
    touch(english / "af_heart.bin");
    EXPECT_EQ(KokoroAneResourceDownloader::ensureModels(KokoroAneVariant::english, models_, {}),
              english);

    // Without a directory the models live below the cache root.
    const path cachedZh = root_ / "cache" / "kestrune" / "Models" / "kokoro-82m-coreml" / "ANE-zh";
    for (const std::string& name : stages) {
        touch(cachedZh / name);
    }
    touch(cachedZh / "voices" / "zf_001.bin");
    // An empty folder is enough for the bundle to count as present.
    std::filesystem::create_directories(cachedZh / "g2pw" / "g2pw.mlmodelc");
    EXPECT_EQ(
        KokoroAneResourceDownloader::ensureModels(KokoroAneVariant::mandarin, std::nullopt, {}),
        cachedZh);

    touch(models_ / "kokoro" / "G2PEncoder.mlmodelc");
    touch(models_ / "kokoro" / "G2PDecoder.mlmodelc");
    touch(models_ / "kokoro" / "g2p_vocab.json");
    // Runs before the lexicon file exists and still sends no request, so the lexicon is not among
    // the files this call needs.
    KokoroAneResourceDownloader::ensureG2PAssets(models_, {});
    touch(models_ / "kokoro" / "us_lexicon_cache.json");
    EXPECT_EQ(KokoroAneResourceDownloader::ensureEnglishLexicon(models_), models_ / "kokoro");
    touch(english / "af_bella.bin");
    EXPECT_EQ(KokoroAneResourceDownloader::ensureVoicePack("af_bella", english,
                                                           KokoroAneVariant::english),
              english / "af_bella.bin");

    EXPECT_THAT(hub_.requestPaths(), IsEmpty());
    // The match is exact: only the two model checks report a cache hit, while the calls for G2P
    // assets, lexicon and voice pack log nothing under this category when the files are there.
    EXPECT_THAT(logs_.sink().messages(category),
                ElementsAre("Kokoro models (english) found in cache at " + english.string(),
                            "Kokoro models (mandarin) found in cache at " + cachedZh.string()));
}

TEST_F(KokoroAneResourceDownloaderTests, AMissingFileDownloadsTheRepositoryOnce) {
    const std::vector<std::pair<std::string, std::string>> files{
        {"G2PEncoder.mlmodelc/model.pt", "encoder"},
        {"G2PDecoder.mlmodelc/model.pt", "decoder"},
        {"g2p_vocab.json", "{}"},
    };
    // The hub answers one listing per folder, so the root listing names the two bundles as
    // directories and their content is listed separately below.
    nlohmann::json root = nlohmann::json::array();
    for (const char* bundle : {"G2PEncoder.mlmodelc", "G2PDecoder.mlmodelc"}) {
        root.push_back({{"type", "directory"}, {"path", bundle}});
    }
    root.push_back({{"type", "file"}, {"path", "g2p_vocab.json"}, {"size", 2}});
    hub_.setListing(repository, "", root.dump());
    for (const auto& [file, body] : files) {
        hub_.setFile(repository, file, body);
        const std::string bundle = file.substr(0, file.find('/'));
        // A name without a slash gives `npos`, and `substr` then returns the whole name. So
        // "g2p_vocab.json" equals its own bundle and gets no folder listing, while the files
        // within bundles do.
        if (bundle != file) {
            hub_.setListing(
                repository, bundle,
                nlohmann::json::array({{{"type", "file"}, {"path", file}, {"size", body.size()}}})
                    .dump());
        }
    }
    // One of the three assets is present and two are missing, which is enough to start the
    // download of the repository.
    touch(models_ / "kokoro" / "G2PEncoder.mlmodelc" / "model.pt");

    KokoroAneResourceDownloader::ensureG2PAssets(models_, {});

    EXPECT_EQ(readFile(models_ / "kokoro" / "g2p_vocab.json"), "{}");
    EXPECT_EQ(readFile(models_ / "kokoro" / "G2PDecoder.mlmodelc" / "model.pt"), "decoder");
    const std::vector<std::string> paths = hub_.requestPaths();
    // Two assets are missing but the root is listed once: the repository is fetched in one pass,
    // not once for each missing file.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), LoopbackModelHub::listingPath(repository, "")),
              1);
    EXPECT_THAT(logs_.sink().messages(category),
                Contains("Downloading shared kokoro G2P assets from HuggingFace..."));

    // Offline, a missing variant file is the download layer's error.
    DownloadUtils::enforceOffline = true;
    // Counted after the download above, so the check that follows sees only what the offline call
    // adds, which must be nothing. The download message is still logged, since it comes before the
    // error.
    const std::size_t requests = hub_.requestPaths().size();
    EXPECT_THROW(KokoroAneResourceDownloader::ensureModels(KokoroAneVariant::japanese, models_, {}),
                 OfflineError);
    EXPECT_EQ(hub_.requestPaths().size(), requests);
    EXPECT_THAT(logs_.sink().messages(category),
                Contains("Downloading Kokoro models (japanese) from HuggingFace..."));
}

TEST_F(KokoroAneResourceDownloaderTests, VoicePacksAreFetchedByTheirCleanedName) {
    // 3 * 1024 + 100 = 3172 bytes, logged as 3 KB; the five bytes of "heart" are logged as 0 KB.
    const std::string body(3 * 1024 + 100, 'v');
    hub_.setFile(repository, "ANE-zh/voices/zf001.bin", body);
    hub_.setFile(repository, "ANE/af_heart.bin", "heart");

    // The hyphen and the exclamation mark are removed, so "zf-001!" is requested and stored as
    // "zf001"; the underscore in "af_heart" stays. The variant decides the place: Mandarin voices
    // go into `voices` both on the hub and on disk, English ones directly into the given folder.
    EXPECT_EQ(
        KokoroAneResourceDownloader::ensureVoicePack("zf-001!", zh_, KokoroAneVariant::mandarin),
        zh_ / "voices" / "zf001.bin");
    EXPECT_EQ(readFile(zh_ / "voices" / "zf001.bin"), body);
    const path english = models_ / "kokoro-82m-coreml" / "ANE";
    EXPECT_EQ(KokoroAneResourceDownloader::ensureVoicePack("af_heart", english,
                                                           KokoroAneVariant::english),
              english / "af_heart.bin");
    EXPECT_EQ(readFile(english / "af_heart.bin"), "heart");
    EXPECT_THAT(hub_.requestPaths(),
                ElementsAre(filePath("ANE-zh/voices/zf001.bin"), filePath("ANE/af_heart.bin")));
    const std::vector<std::string> messages = logs_.sink().messages(category);
    // Three messages per voice pack: start, address and size. This is an assertion because the
    // lines below index up to 5, which would read past the end of a shorter list.
    ASSERT_EQ(messages.size(), 6U);
    EXPECT_EQ(messages[0], "Downloading voice pack 'zf001' (mandarin) from HuggingFace...");
    EXPECT_EQ(messages[1], "Fetching zf001 voice pack from " + hub_.baseURL() + "/" +
                               std::string(repository) + "/resolve/main/ANE-zh/voices/zf001.bin");
    EXPECT_EQ(messages[2], "Downloaded voice pack 'zf001' (3 KB)");
    EXPECT_EQ(messages[5], "Downloaded voice pack 'af_heart' (0 KB)");

    try {
        // Nothing is left of this name after cleaning, so it is refused before anything is
        // fetched. The message quotes the name as it was given, with its trailing space.
        KokoroAneResourceDownloader::ensureVoicePack("!! ", zh_, KokoroAneVariant::mandarin);
        FAIL() << "a name of punctuation was accepted";
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::downloadFailed);
        EXPECT_STREQ(error.what(), "KokoroAne download failed: Invalid voice name: !! ");
    }
    try {
        // The hub does not have this voice. An answer with a bad status is an
        // `AssetDownloaderError` that carries the status, unlike the broken transfer below, which
        // is a `URLError`. In both cases no voice file may appear on disk.
        KokoroAneResourceDownloader::ensureVoicePack("jf_nezumi", models_ / "ja",
                                                     KokoroAneVariant::japanese);
        FAIL() << "a 404 was accepted";
    } catch (const AssetDownloaderError& error) {
        EXPECT_EQ(error.statusCode(), 404);
        EXPECT_STREQ(error.what(),
                     "Unexpected response (status 404) while downloading jf_nezumi voice pack");
    }
    EXPECT_FALSE(std::filesystem::exists(models_ / "ja" / "voices" / "jf_nezumi.bin"));

    // The file is published in full but its transfer is broken off, so the failure comes after the
    // download has begun.
    hub_.setFile(repository, "ANE-zh/voices/zm_010.bin", std::string(4096, 'z'));
    hub_.cutShort(filePath("ANE-zh/voices/zm_010.bin"), 1);
    EXPECT_THROW(
        KokoroAneResourceDownloader::ensureVoicePack("zm_010", zh_, KokoroAneVariant::mandarin),
        URLError);
    // Nothing half-written stays beside the voice fetched before.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(zh_ / "voices"),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(KokoroAneResourceDownloaderTests, MandarinDictionariesAreStrict) {
    hub_.setFile(repository, "ANE-zh/assets/pinyin_single.bin", "single");
    // One dictionary is already there, though empty, so only the other is requested. The hub keeps
    // both under `assets`, while on disk they go into `g2p`, the folder that is returned.
    touch(zh_ / "g2p" / "pinyin_phrases.bin");

    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinG2P(zh_, {}), zh_ / "g2p");
    EXPECT_EQ(readFile(zh_ / "g2p" / "pinyin_single.bin"), "single");
    EXPECT_THAT(hub_.requestPaths(), ElementsAre(filePath("ANE-zh/assets/pinyin_single.bin")));
    EXPECT_THAT(logs_.sink().messages(category),
                Contains("Downloading Mandarin G2P asset 'pinyin_single.bin' from "
                         "Brevanta/kokoro-82m-coreml/ANE-zh/assets/..."));
    EXPECT_THAT(logs_.sink().messages(category),
                Contains("Cached Mandarin G2P asset pinyin_single.bin (0 KB)"));

    // An unreachable hub: the folder is made, the error propagates.
    const path other = models_ / "other";
    // Replaces the fixture's hub address until the end of the test, so it has to come after the
    // checks that need the hub.
    const EnvironmentOverride unreachable("REGISTRY_URL", "http://127.0.0.1:1");
    EXPECT_THROW(KokoroAneResourceDownloader::ensureMandarinG2P(other, {}), URLError);
    EXPECT_TRUE(std::filesystem::is_directory(other / "g2p"));
}

TEST_F(KokoroAneResourceDownloaderTests, AMissingJiebaTableDisablesSegmentationAndKeepsTheOthers) {
    // The transition table is left out on purpose. Tables are fetched in the order start, trans,
    // emit, and the first failure ends the call, so the emission table is not requested although
    // the hub has it.
    hub_.setFile(repository, "ANE-zh/assets/jieba_hmm_start.bin", "start");
    hub_.setFile(repository, "ANE-zh/assets/jieba_hmm_emit.bin", "emit");

    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinJiebaHmm(zh_), std::nullopt);
    EXPECT_EQ(readFile(zh_ / "g2p" / "jieba_hmm_start.bin"), "start");
    EXPECT_FALSE(std::filesystem::exists(zh_ / "g2p" / "jieba_hmm_trans.bin"));
    EXPECT_THAT(hub_.requestPaths(), ElementsAre(filePath("ANE-zh/assets/jieba_hmm_start.bin"),
                                                 filePath("ANE-zh/assets/jieba_hmm_trans.bin")));
    // Compares the whole entry, level included: the failure is a warning that quotes the download
    // error, and the caller gets no value instead of an exception.
    EXPECT_THAT(logs_.sink().entries(),
                Contains(test::RecordedLogEntry{
                    "com.brevanta", category, LogLevel::warning,
                    "Jieba HMM asset 'jieba_hmm_trans.bin' unavailable (Unexpected response "
                    "(status 404) while downloading jieba HMM asset jieba_hmm_trans.bin); HMM "
                    "segmentation disabled."}));

    // Once the table is published, a second call succeeds. It asks for trans and emit only,
    // because the start table was kept; a failed attempt is thus resumed and not begun again.
    hub_.setFile(repository, "ANE-zh/assets/jieba_hmm_trans.bin", "trans");
    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinJiebaHmm(zh_), zh_ / "g2p");
    EXPECT_THAT(hub_.requestPaths(), ElementsAre(filePath("ANE-zh/assets/jieba_hmm_start.bin"),
                                                 filePath("ANE-zh/assets/jieba_hmm_trans.bin"),
                                                 filePath("ANE-zh/assets/jieba_hmm_trans.bin"),
                                                 filePath("ANE-zh/assets/jieba_hmm_emit.bin")));
}

TEST_F(KokoroAneResourceDownloaderTests, G2pwNeedsItsSideFilesAndTheBundle) {
    hub_.setFile(repository, "ANE-zh/g2pw/vocab.txt", "[PAD]\n");
    // The body is stored whatever it contains: the later calls find both side files and send no
    // request.
    hub_.setFile(repository, "ANE-zh/g2pw/POLYPHONIC_CHARS.txt", "<!DOCTYPE html><html></html>");

    // Both side files arrive, but the bundle is not on disk, so there is still no value. The
    // bundle is not fetched here: the count of two requests below covers the side files alone.
    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinG2pw(zh_), std::nullopt);
    EXPECT_EQ(readFile(zh_ / "g2pw" / "vocab.txt"), "[PAD]\n");
    EXPECT_THAT(logs_.sink().messages(category),
                Contains("g2pW TorchScript bundle missing at " +
                         (zh_ / "g2pw" / "g2pw.mlmodelc").string() +
                         " \u2014 Mandarin G2P will run dict-only"));
    const std::size_t requests = hub_.requestPaths().size();
    EXPECT_EQ(requests, 2U);

    // Side files present: no network access, whatever the bundle.
    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinG2pw(zh_), std::nullopt);
    // Creating the folder is all that changes between the two calls, so it is the bundle's
    // presence that turns the result into a path.
    std::filesystem::create_directories(zh_ / "g2pw" / "g2pw.mlmodelc");
    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinG2pw(zh_), zh_ / "g2pw");
    EXPECT_EQ(hub_.requestPaths().size(), requests);

    const path other = models_ / "other";
    // The hub has this file by now, so the 404 has to be scripted. The first failure ends the call
    // and the second side file is not requested. The entry has level info, whereas a missing Jieba
    // table or lexicon is a warning.
    hub_.script(filePath("ANE-zh/g2pw/vocab.txt"), {404});
    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinG2pw(other), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(other / "g2pw" / "POLYPHONIC_CHARS.txt"));
    EXPECT_THAT(logs_.sink().entries(),
                Contains(test::RecordedLogEntry{
                    "com.brevanta", category, LogLevel::info,
                    "g2pW asset 'vocab.txt' unavailable (Unexpected response (status 404) while "
                    "downloading Mandarin g2pW asset vocab.txt) \u2014 Mandarin G2P will run "
                    "dict-only"}));
}

TEST_F(KokoroAneResourceDownloaderTests, TheEnglishLexiconIsOptional) {
    // Nothing is published yet. The 404 becomes a warning and no value, so the caller can go on
    // without the lexicon.
    EXPECT_EQ(KokoroAneResourceDownloader::ensureEnglishLexicon(models_), std::nullopt);
    EXPECT_THAT(logs_.sink().entries(),
                Contains(test::RecordedLogEntry{
                    "com.brevanta", category, LogLevel::warning,
                    "English lexicon cache unavailable (Unexpected response (status 404) while "
                    "downloading us_lexicon_cache.json) \u2014 falling back to BART G2P only"}));

    hub_.setFile(repository, "us_lexicon_cache.json", R"({"lower": {}, "caseSensitive": {}})");
    const path cached = root_ / "cache" / "kestrune" / "Models" / "kokoro";
    // Without a directory the lexicon goes below the cache root. The file is requested a second
    // time, so the earlier failure does not keep later calls from trying.
    EXPECT_EQ(KokoroAneResourceDownloader::ensureEnglishLexicon(std::nullopt), cached);
    EXPECT_EQ(readFile(cached / "us_lexicon_cache.json"), R"({"lower": {}, "caseSensitive": {}})");
    EXPECT_THAT(hub_.requestPaths(),
                ElementsAre(filePath("us_lexicon_cache.json"), filePath("us_lexicon_cache.json")));
}

} // namespace
} // namespace kestrune
