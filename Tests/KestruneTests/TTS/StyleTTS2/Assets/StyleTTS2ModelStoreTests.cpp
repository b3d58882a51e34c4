/*
 * Exercises StyleTTS2ModelStore against bundles placed in a sandbox folder and a hub that records
 * its requests. A store needs loadIfNeeded first: it loads the eight default stages in a fixed
 * order, and before it the model accessors throw notInitialized. Bucket models are fetched and
 * loaded on first request and kept until unload, which drops the models but neither the folder
 * path nor the files. The tests read the outcome from bundle folders, compute units, log messages
 * and request paths.
 */
#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/ModelNamesTTS.h"
#include "Kestrune/TTS/StyleTTS2/Assets/StyleTTS2ModelStore.h"
#include "Kestrune/TTS/StyleTTS2/StyleTTS2Error.h"
#include "TTS/StyleTTS2/StyleTTS2Sandbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace kestrune::styleTTS2ModelStoreTests {

using ml::MLComputeUnits;
using std::filesystem::path;
using Stage = StyleTTS2ModelStore::Stage;
using test::styleTTS2::StyleTTS2Sandbox;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* category = "StyleTTS2ModelStore";
// The load order of the stages. The first test pairs it by index with compute units and log lines,
// and the failure test relies on six stages standing before decoderPre.
constexpr std::array<Stage, 8> stages{Stage::textEncoder,       Stage::bert,
                                      Stage::refEncoder,        Stage::fusedDiffusionSampler,
                                      Stage::durationPredictor, Stage::fusedF0nHarSource,
                                      Stage::decoderPre,        Stage::decoderUpsample};

std::vector<std::string> defaultBundles() {
    const ModelNameSet& names = ModelNames::StyleTTS2::requiredModels();
    return {names.begin(), names.end()};
}

// Runs the operation and returns the case of the StyleTTS2Error it throws. Without a throw the
// test is marked as failed and textTooLong is a mere filler; exceptions of other types pass
// through to the caller.
StyleTTS2Error::Case errorCase(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const StyleTTS2Error& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "nothing was thrown";
    return StyleTTS2Error::Case::textTooLong;
}

std::string message(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const StyleTTS2Error& error) {
        return error.what();
    }
    ADD_FAILURE() << "nothing was thrown";
    return "";
}

class StyleTTS2ModelStoreTests : public testing::Test {
protected:
    // The default bundles are in place before each test, so a load needs no download unless the
    // test removes one.
    StyleTTS2ModelStoreTests() { StyleTTS2Sandbox::placeBundles(folder_, defaultBundles()); }

    // Members are initialised in declaration order and before the constructor body, so sandbox_
    // must stay ahead of models_ and folder_, whose paths are built from its root.
    StyleTTS2Sandbox sandbox_;
    const path models_ = sandbox_.root() / "models";
    const path folder_ = models_ / "styletts2";
};

TEST_F(StyleTTS2ModelStoreTests, LoadsTheEightDefaultsInOrderWithTheirComputeUnits) {
    StyleTTS2ModelStore store(models_, MLComputeUnits::cpuAndGPU);
    EXPECT_EQ(errorCase([&] { store.textEncoder(); }), StyleTTS2Error::Case::notInitialized);
    EXPECT_EQ(errorCase([&] { store.repoDir(); }), StyleTTS2Error::Case::notInitialized);
    store.loadIfNeeded();
    EXPECT_EQ(store.repoDir(), folder_);

    // Asking for cpuAndGPU does not give each stage that unit: here only the reference encoder at
    // index 2 gets it, while bert and the sampler get all, and decoderPre gets cpuAndNeuralEngine.
    const std::vector<MLComputeUnits> mixed{MLComputeUnits::cpuOnly,
                                            MLComputeUnits::all,
                                            MLComputeUnits::cpuAndGPU,
                                            MLComputeUnits::all,
                                            MLComputeUnits::cpuOnly,
                                            MLComputeUnits::cpuOnly,
                                            MLComputeUnits::cpuAndNeuralEngine,
                                            MLComputeUnits::cpuOnly};
    std::vector<std::string> loaded;
    for (std::size_t index = 0; index < stages.size(); ++index) {
        const ml::MLModel model = store.model(stages[index]);
        EXPECT_EQ(model.configuration().computeUnits, mixed[index]) << index;
        EXPECT_EQ(model.folder(),
                  folder_ / std::string(StyleTTS2ModelStore::fileName(stages[index])));
        loaded.push_back("Loaded " + std::string(StyleTTS2ModelStore::fileName(stages[index])));
    }
    std::vector<std::string> logged = sandbox_.logs().messages(category);
    // Ten is one opening line, eight Loaded lines and one closing line with the time. The size is
    // asserted first because the range below cuts off both ends.
    ASSERT_EQ(logged.size(), 10U);
    EXPECT_EQ(logged.front(),
              "Loading StyleTTS2 TorchScript models from " + folder_.string() + "\u2026");
    EXPECT_EQ(std::vector<std::string>(logged.begin() + 1, logged.end() - 1), loaded);
    EXPECT_THAT(logged.back(), testing::MatchesRegex("StyleTTS2 default models loaded in "
                                                     "[0-9]+\\.[0-9][0-9]s"));
    EXPECT_EQ(store.bert().configuration().computeUnits, MLComputeUnits::all);

    // A second load does nothing; unload keeps the folder.
    store.loadIfNeeded();
    EXPECT_EQ(sandbox_.logs().messages(category).size(), 10U);
    store.unload();
    EXPECT_EQ(errorCase([&] { store.textEncoder(); }), StyleTTS2Error::Case::notInitialized);
    EXPECT_EQ(store.repoDir(), folder_);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "text_encoder_fp16.mlmodelc" / "model.pt"));

    // In contrast to cpuAndGPU, cpuOnly is applied to each stage unchanged.
    StyleTTS2ModelStore cpu(models_, MLComputeUnits::cpuOnly);
    cpu.loadIfNeeded();
    for (const Stage stage : stages) {
        EXPECT_EQ(cpu.model(stage).configuration().computeUnits, MLComputeUnits::cpuOnly);
    }
    EXPECT_THAT(sandbox_.hub().requestPaths(), IsEmpty());
}

TEST_F(StyleTTS2ModelStoreTests, AMissingOrBrokenBundleStopsTheLoadKeepingWhatLoaded) {
    // Missing, and the hub has nothing: the download's failure.
    std::filesystem::remove_all(folder_ / "decoder_pre_fp16.mlmodelc");
    StyleTTS2ModelStore missing(models_, MLComputeUnits::cpuOnly);
    EXPECT_THAT(message([&] { missing.loadIfNeeded(); }),
                testing::StartsWith("StyleTTS2 download failed: "));
    // The download failure comes before any stage is loaded, so not even the text encoder, first
    // in the order, is available.
    EXPECT_EQ(errorCase([&] { missing.textEncoder(); }), StyleTTS2Error::Case::notInitialized);

    // Present but unloadable: the six before it stay loaded, the bundle stays.
    StyleTTS2Sandbox::placeBundles(folder_, {"decoder_pre_fp16.mlmodelc"});
    // Overwriting the description breaks the bundle while model.pt stays, so it passes as present
    // and fails during loading instead.
    std::ofstream(folder_ / "decoder_pre_fp16.mlmodelc" / "description.json") << "{not json";
    StyleTTS2ModelStore store(models_, MLComputeUnits::cpuOnly);
    EXPECT_THAT(message([&] { store.loadIfNeeded(); }),
                testing::StartsWith("StyleTTS2 model appears corrupted: "
                                    "decoder_pre_fp16.mlmodelc ("));
    for (const Stage stage : stages) {
        const bool loaded = stage != Stage::decoderPre && stage != Stage::decoderUpsample;
        // For a loaded stage model returns normally, but errorCase needs a throw, so textTooLong
        // is thrown afterwards as a marker. Getting textTooLong means the stage was loaded, and
        // notInitialized means model itself threw. The marker arrives for bert but not for
        // decoderUpsample, because the load stopped one stage before it.
        EXPECT_EQ(errorCase([&] {
                      store.model(stage);
                      throw StyleTTS2Error::textTooLong(0, 0);
                  }),
                  loaded ? StyleTTS2Error::Case::textTooLong
                         : StyleTTS2Error::Case::notInitialized);
    }
    // The guard looks at the text encoder only: a second call returns at once.
    EXPECT_NO_THROW(store.loadIfNeeded());
    EXPECT_TRUE(std::filesystem::exists(folder_ / "decoder_pre_fp16.mlmodelc" / "model.pt"));
    EXPECT_THAT(sandbox_.logs().messages(category),
                testing::Not(testing::Contains(testing::HasSubstr("decoder_pre"))));
}

TEST_F(StyleTTS2ModelStoreTests, BucketsAreChosenByTokenCountAndLoadedOnce) {
    sandbox_.serveStyleTTS2();
    StyleTTS2ModelStore store(models_, MLComputeUnits::cpuAndGPU);
    // Both the bucket path (64 tokens) and the default path (10 tokens) need loadIfNeeded first.
    EXPECT_EQ(errorCase([&] { store.bertModel(64); }), StyleTTS2Error::Case::notInitialized);
    EXPECT_EQ(errorCase([&] { store.bertModel(10); }), StyleTTS2Error::Case::notInitialized);
    store.loadIfNeeded();

    const std::vector<std::pair<std::int64_t, std::int64_t>> buckets{
        {0, 64}, {1, 64}, {58, 64}, {64, 64}, {65, 128}, {128, 128}, {129, 256}, {256, 256}};
    for (const auto& [tokens, bucket] : buckets) {
        // The smallest bucket that holds the count is chosen, and its upper edge belongs to it: 64
        // gives 64, 65 gives 128. Zero tokens still give 64.
        EXPECT_EQ(StyleTTS2ModelStore::resolveBucket(tokens), bucket) << tokens;
    }
    EXPECT_EQ(message([] { StyleTTS2ModelStore::resolveBucket(257); }),
              "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256).");
    EXPECT_EQ(errorCase([&] { store.samplerModel(257); }), StyleTTS2Error::Case::noBucketAvailable);

    // The default models are chosen ahead of the buckets: resolveBucket maps 1 to 64, yet
    // samplerModel(1) returns the default bundle. For bert the switch to the T=64 bundle lies
    // between 57 and 58 tokens.
    EXPECT_EQ(store.bertModel(57).folder(), folder_ / "bert_fp16.mlmodelc");
    EXPECT_EQ(store.samplerModel(1).folder(), folder_ / "fused_diffusion_sampler_fp16.mlmodelc");
    EXPECT_THAT(sandbox_.hub().requestPaths(), IsEmpty());

    const ml::MLModel t64 = store.bertModel(58);
    EXPECT_EQ(t64.folder(), folder_ / "bert_fp16_t64.mlmodelc");
    EXPECT_EQ(t64.configuration().computeUnits, MLComputeUnits::all);
    const std::size_t afterFirst = sandbox_.hub().requestPaths().size();
    // The T=64 bundles are not among the defaults placed by the fixture, so the first request for
    // them has to reach the hub.
    EXPECT_GT(afterFirst, 0U);
    EXPECT_EQ(store.bertModel(64).folder(), t64.folder());
    EXPECT_EQ(store.samplerModel(60).folder(),
              folder_ / "fused_diffusion_sampler_fp16_t64.mlmodelc");
    EXPECT_EQ(store.bertModel(65).folder(), folder_ / "bert_fp16_t128.mlmodelc");
    EXPECT_EQ(store.samplerModel(200).folder(),
              folder_ / "fused_diffusion_sampler_fp16_t256.mlmodelc");
    const std::vector<std::string> logged = sandbox_.logs().messages(category);
    // The calls with 58 and 64 tokens share one loaded model, hence a single log line.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Loaded bert_fp16_t64.mlmodelc"), 1);
    EXPECT_EQ(std::count(logged.begin(), logged.end(),
                         "Loaded fused_diffusion_sampler_fp16_t64.mlmodelc"),
              1);

    // Loaded models stay until unload, and the folder stays known after it.
    const std::size_t asked = sandbox_.hub().requestPaths().size();
    // 128 tokens fall into the bucket already loaded for 65, so the request count must not move.
    store.bertModel(128);
    EXPECT_EQ(sandbox_.hub().requestPaths().size(), asked);
    store.unload();
    EXPECT_EQ(errorCase([&] { store.bertModel(10); }), StyleTTS2Error::Case::notInitialized);
    StyleTTS2ModelStore cpu(models_, MLComputeUnits::cpuOnly);
    cpu.loadIfNeeded();
    // 100 tokens round up to T=128, whose files the first store left on disk, so this store loads
    // them without a request. The cpuOnly setting reaches bucket models too.
    EXPECT_EQ(cpu.bertModel(100).configuration().computeUnits, MLComputeUnits::cpuOnly);
    EXPECT_EQ(sandbox_.hub().requestPaths().size(), asked);
}

} // namespace kestrune::styleTTS2ModelStoreTests
