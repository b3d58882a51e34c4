/*
 * Checks how StyleTTS2ResourceDownloader completes the model folders on disk: default bundles,
 * token buckets, G2P assets and the lexicon. The ensure calls look for their files first and turn
 * to the hub when something is absent; the tests tell the two apart by the recorded request paths.
 * A failed fetch surfaces as a StyleTTS2Error with the case downloadFailed. Default models and G2P
 * assets go below a given directory or else the default root, the lexicon call takes no directory,
 * and ensureBucket takes the bundle folder itself.
 */
#include "Kestrune/ModelNamesTTS.h"
#include "Kestrune/TTS/StyleTTS2/Assets/StyleTTS2ResourceDownloader.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"
#include "TTS/StyleTTS2/StyleTTS2Sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kestrune::styleTTS2ResourceDownloaderTests {

using std::filesystem::path;
using test::styleTTS2::styleHubFolder;
using test::styleTTS2::styleRepository;
using test::styleTTS2::StyleTTS2Sandbox;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

constexpr const char* category = "StyleTTS2ResourceDownloader";

std::vector<std::string> defaultBundles() {
    const ModelNameSet& names = ModelNames::StyleTTS2::requiredModels();
    return {names.begin(), names.end()};
}

// Returns the error text and checks its case on the way, downloadFailed unless another is named,
// so callers need to compare just the text.
std::string failureMessage(const std::function<void()>& operation,
                           StyleTTS2Error::Case expected = StyleTTS2Error::Case::downloadFailed) {
    try {
        operation();
    } catch (const StyleTTS2Error& error) {
        EXPECT_EQ(error.errorCase(), expected) << error.what();
        return error.what();
    }
    ADD_FAILURE() << "nothing was thrown";
    return "";
}

class StyleTTS2ResourceDownloaderTests : public testing::Test {
protected:
    StyleTTS2Sandbox sandbox_;
};

TEST_F(StyleTTS2ResourceDownloaderTests, PresentFilesNeedNoNetwork) {
    const path models = sandbox_.root() / "models";
    StyleTTS2Sandbox::placeBundles(models / "styletts2", defaultBundles());
    // The models root goes in and the styletts2 folder below it comes out; that result is the form
    // of path ensureBucket expects.
    EXPECT_EQ(StyleTTS2ResourceDownloader::ensureDefaultModels(models, {}), models / "styletts2");
    StyleTTS2Sandbox::placeBundles(
        models / "styletts2",
        {"bert_fp16_t128.mlmodelc", "fused_diffusion_sampler_fp16_t128.mlmodelc"});
    StyleTTS2ResourceDownloader::ensureBucket(128, models / "styletts2");
    // A bundle counts once it holds its module, whatever the module holds.
    for (const char* name : {"G2PEncoder.mlmodelc/model.pt", "G2PDecoder.mlmodelc/model.pt",
                             "g2p_vocab.json"}) {
        // For the two bundles the parent is the bundle folder, for g2p_vocab.json it is kokoro
        // itself.
        std::filesystem::create_directories((models / "kokoro" / name).parent_path());
        // The stream is created and dropped at once, which leaves an empty file.
        std::ofstream{models / "kokoro" / name};
    }
    StyleTTS2ResourceDownloader::ensureG2PAssets(models, {});
    // The lexicon lives below the default root even when a directory is given.
    std::filesystem::create_directories(sandbox_.defaultRoot() / "kokoro");
    std::ofstream{sandbox_.defaultRoot() / "kokoro" / "us_lexicon_cache.json"};
    EXPECT_EQ(StyleTTS2ResourceDownloader::ensureLexiconCache(), sandbox_.defaultRoot() / "kokoro");

    EXPECT_THAT(sandbox_.hub().requestPaths(), IsEmpty());
    // Of these calls just the one for the default set reports a cache hit in this category; the
    // bucket, G2P and lexicon checks stay silent.
    EXPECT_THAT(sandbox_.logs().messages(category),
                ElementsAre("StyleTTS2 default models found in cache at " +
                            (models / "styletts2").string()));
}

TEST_F(StyleTTS2ResourceDownloaderTests, AMissingDefaultBundleFetchesTheWholeDefaultSet) {
    sandbox_.serveStyleTTS2();
    std::vector<std::string> present = defaultBundles();
    present.pop_back();
    const path folder = sandbox_.defaultRoot() / "styletts2";
    StyleTTS2Sandbox::placeBundles(folder, present);

    EXPECT_EQ(StyleTTS2ResourceDownloader::ensureDefaultModels(std::nullopt, {}), folder);
    for (const std::string& bundle : defaultBundles()) {
        EXPECT_TRUE(std::filesystem::exists(folder / bundle / "model.pt")) << bundle;
    }
    // The sandbox serves bucket bundles as well, so their absence shows that the default call does
    // not fetch them.
    EXPECT_FALSE(std::filesystem::exists(folder / "bert_fp16_t64.mlmodelc" / "model.pt"));
    const std::string listings = "/api/models/" + std::string(styleRepository) + "/tree/main/";
    // A listing is requested for each default bundle, also for those placed beforehand, so the gap
    // is not filled bundle by bundle.
    for (const std::string& bundle : defaultBundles()) {
        EXPECT_THAT(sandbox_.hub().requestPaths(),
                    Contains(listings + styleHubFolder + "/" + bundle));
    }
    EXPECT_THAT(sandbox_.logs().messages(category),
                ElementsAre("Downloading StyleTTS2 LibriTTS models (iteration_3) from "
                            "HuggingFace\u2026"));

    // Found whole now: nothing more is asked for.
    const std::size_t asked = sandbox_.hub().requestPaths().size();
    StyleTTS2ResourceDownloader::ensureDefaultModels(std::nullopt, {});
    EXPECT_EQ(sandbox_.hub().requestPaths().size(), asked);
}

TEST_F(StyleTTS2ResourceDownloaderTests, ABucketFetchesOnlyItsMissingBundles) {
    sandbox_.serveStyleTTS2();
    const path folder = sandbox_.root() / "models" / "styletts2";
    StyleTTS2Sandbox::placeBundles(folder, {"bert_fp16_t128.mlmodelc"});

    StyleTTS2ResourceDownloader::ensureBucket(128, folder);

    EXPECT_TRUE(std::filesystem::exists(folder / "fused_diffusion_sampler_fp16_t128.mlmodelc" /
                                        "model.pt"));
    EXPECT_TRUE(std::filesystem::exists(folder / "fused_diffusion_sampler_fp16_t128.mlmodelc" /
                                        "description.json"));
    // The prefix keeps the listing requests and leaves out the file downloads. An exact match with
    // one listing proves that the bert bundle already present was not asked for.
    const std::vector<std::string> asked = sandbox_.requestsStartingWith("/api/models/");
    EXPECT_THAT(asked, ElementsAre("/api/models/" + std::string(styleRepository) + "/tree/main/" +
                                   styleHubFolder + "/fused_diffusion_sampler_fp16_t128.mlmodelc"));
    // The number in brackets counts the absent bundles, here one of the bucket's two.
    EXPECT_THAT(sandbox_.logs().messages(category),
                ElementsAre("Fetching StyleTTS2 bucket T=128 (1 bundles)"));
    // No staging folder is left beside the bundles.
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        entries.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted before the ordered
    // comparison.
    std::sort(entries.begin(), entries.end());
    EXPECT_THAT(entries, ElementsAre("bert_fp16_t128.mlmodelc",
                                     "fused_diffusion_sampler_fp16_t128.mlmodelc"));
}

TEST_F(StyleTTS2ResourceDownloaderTests, FailuresAreReportedAsDownloadFailures) {
    const path folder = sandbox_.root() / "models" / "styletts2";
    const path untouched = sandbox_.root() / "never";
    // ensureBucket takes an exact bucket size and does not round up: 100 is refused, though it
    // would fit into 128. The refusal comes before the folder is created or the hub is asked.
    EXPECT_EQ(failureMessage([&] { StyleTTS2ResourceDownloader::ensureBucket(100, untouched); },
                             StyleTTS2Error::Case::noBucketAvailable),
              "No StyleTTS2 token-axis bucket fits 100 tokens (max bucket = 256).");
    EXPECT_FALSE(std::filesystem::exists(untouched));
    EXPECT_THAT(sandbox_.hub().requestPaths(), IsEmpty());

    // Nothing is served: every hub answer is 404.
    EXPECT_THAT(failureMessage([&] { StyleTTS2ResourceDownloader::ensureBucket(64, folder); }),
                StartsWith("StyleTTS2 download failed: bucket T=64 bundle bert_fp16_t64.mlmodelc "
                           "\u2014 "));
    EXPECT_FALSE(std::filesystem::exists(folder / "bert_fp16_t64.mlmodelc" / "model.pt"));
    EXPECT_THAT(
        failureMessage([&] { StyleTTS2ResourceDownloader::ensureDefaultModels(folder, {}); }),
        StartsWith("StyleTTS2 download failed: "));
    // The lexicon and G2P failures carry their own label between the common prefix and the cause,
    // so the text tells which asset failed.
    EXPECT_THAT(failureMessage([] { StyleTTS2ResourceDownloader::ensureLexiconCache(); }),
                StartsWith("StyleTTS2 download failed: us_lexicon_cache.json: "));
    EXPECT_THAT(
        failureMessage([&] { StyleTTS2ResourceDownloader::ensureG2PAssets(std::nullopt, {}); }),
        StartsWith("StyleTTS2 download failed: kokoro G2P assets: "));

    DownloadUtils::enforceOffline = true;
    // Offline mode ends in the same kind of error: the refusal is wrapped as a download failure
    // that names the bundle.
    EXPECT_THAT(failureMessage([&] { StyleTTS2ResourceDownloader::ensureBucket(256, folder); }),
                HasSubstr("bundle bert_fp16_t256.mlmodelc \u2014 "));
}

TEST_F(StyleTTS2ResourceDownloaderTests, GraphemeAssetsAndLexiconComeFromTheKokoroRepository) {
    // This text is served as the lexicon file, and the byte comparison below shows that it is
    // stored unchanged. Its content is not judged here: LexiconAssetCache would reject the empty
    // lower map, the downloader does not.
    sandbox_.serveKokoro(R"({"lower": {}, "caseSensitive": {}})");
    const path models = sandbox_.root() / "models";
    StyleTTS2ResourceDownloader::ensureG2PAssets(models, {});
    for (const char* name :
         {"G2PEncoder.mlmodelc/model.pt", "G2PDecoder.mlmodelc/model.pt", "g2p_vocab.json"}) {
        EXPECT_TRUE(std::filesystem::exists(models / "kokoro" / name)) << name;
    }
    EXPECT_EQ(StyleTTS2ResourceDownloader::ensureLexiconCache(), sandbox_.defaultRoot() / "kokoro");
    EXPECT_EQ(
        test::styleTTS2::readBytes(sandbox_.defaultRoot() / "kokoro" / "us_lexicon_cache.json"),
        R"({"lower": {}, "caseSensitive": {}})");
    // The G2P download into models did not bring the lexicon along, and the lexicon call left that
    // folder alone.
    EXPECT_FALSE(std::filesystem::exists(models / "kokoro" / "us_lexicon_cache.json"));
    EXPECT_THAT(sandbox_.logs().messages(category),
                Contains("Downloading kokoro G2P TorchScript assets (g2p-only variant) from "
                         "HuggingFace\u2026"));
}

} // namespace kestrune::styleTTS2ResourceDownloaderTests
