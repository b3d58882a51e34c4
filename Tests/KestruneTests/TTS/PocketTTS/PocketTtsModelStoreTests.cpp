/*
 * Exercises loading a PocketTTS language pack from a cache folder into a model store. The fixture
 * writes small fake model folders, constants and a voice under a temporary root, then hands out
 * stores that point at it. Each test calls loadIfNeeded() where it needs loaded models, then
 * checks the accessors, the thrown messages and the captured log lines, which also show load order
 * and repeat calls. The offline flag and the registry URL override are shared by the whole
 * process, so the fixture sets them before each test and resets them after it.
 */
#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/TTS/PocketTTS/PocketTTSError.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsModelStore.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsStateEngine.h"
#include "KestruneTests/Support/EnvironmentOverride.h"
#include "KestruneTests/Support/LoopbackModelHub.h"
#include "KestruneTests/Support/RecordingLogSink.h"
#include "KestruneTests/Support/TemporaryTestFolder.h"
#include "PocketStateTestModels.h"
#include "SafetensorsWriter.h"
#include "SentencePieceModelWriter.h"
#include "TorchTestModelWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace kestrune {
namespace {
namespace pocketTtsModelStoreTests {

using Shape = std::vector<std::int64_t>;
using Features = std::vector<std::pair<std::string, Shape>>;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// Tests read captured messages by this category, so it has to equal the one the store logs under;
// otherwise the message lists would not hold the store's lines.
constexpr std::string_view storeCategory = "PocketTtsModelStore";

// Replaces the file's content. An output stream does not create folders, so the parent folder must
// exist before the call.
void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream stream(file, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
}

// Inputs are declared as float32 and outputs as float16. The script hands its inputs straight
// back, so the declared outputs exist only as names and shapes in the description. That is enough
// for loading and key discovery, but a prediction would not produce them.
void writeModel(const std::filesystem::path& folder, const Features& outputs,
                const Features& inputs = {{"x", {1}}}) {
    test::TestModel model;
    model.source = "def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:\n"
                   "    return inputs\n";
    for (const auto& [name, shape] : inputs) {
        model.inputs.push_back({name, test::TestFeatureType::float32, shape});
    }
    for (const auto& [name, shape] : outputs) {
        model.outputs.push_back({name, test::TestFeatureType::float16, shape});
    }
    test::writeTorchTestModel(folder, model);
}

// Cache outputs "new_cache_<2i+1>_k" and positions "position<i>" of
// `positions` layers (all caches when -1).
Features transformerOutputs(int layers, int positions = -1) {
    Features features;
    for (int layer = 0; layer < layers; ++layer) {
        features.push_back(
            {"new_cache_" + std::to_string(2 * layer + 1) + "_k", {2, 1, 512, 16, 64}});
    }
    // A negative count means one position per layer. With layers = 6 and positions = 5 the result
    // has six caches, new_cache_1_k to new_cache_11_k in odd steps, but only position0 to
    // position4, which is the mismatch one test needs.
    for (int layer = 0; layer < (positions < 0 ? layers : positions); ++layer) {
        features.push_back({"position" + std::to_string(layer), {1}});
    }
    return features;
}

// Takes the list by value, so the caller's features stay as they were. The name "hidden" matters:
// a test expects key discovery to report it as transformerOut.
Features withFlowOutputs(Features features) {
    features.push_back({"hidden", {1, 1, 1024}});
    features.push_back({"eos", {1, 1, 1}});
    return features;
}

// A cached English pack under <root>/Models/pocket-tts/v2.1/english with
// every model of the "gpu" and "ane" placements, the constants and one
// voice. Offline mode is on, so nothing is fetched.
class PocketTtsModelStoreTests : public testing::Test {
protected:
    // The members are initialised before this body runs, so savedOverride_ already holds the
    // earlier override when it is cleared here, and root_ is known when leftovers of an earlier
    // run are deleted.
    PocketTtsModelStoreTests() {
        ModelRegistry::restoreBaseURLOverride(std::nullopt);
        std::filesystem::remove_all(root_);
        DownloadUtils::enforceOffline = true;
    }
    // The body runs before the members are destroyed, so savedOverride_ and root_ can still be
    // used. The offline flag is set to false whatever it was before the test, while the URL
    // override gets its saved value back.
    ~PocketTtsModelStoreTests() override {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(root_);
    }

    // Only builds the path; nothing is created on disk. The last folder is the language's own
    // name, such as "english" or "german_24l".
    std::filesystem::path pack(const std::string& language = "english") const {
        return root_ / "Models/pocket-tts/v2.1" / language;
    }

    // `layers` sets the cache count of the prefill and both GPU step models, while `flowPositions`
    // changes only the step models. A test can therefore break discovery on the step and leave the
    // prefill valid.
    void writePack(const std::string& language = "english", int layers = 6,
                   int flowPositions = -1) const {
        const std::filesystem::path folder = pack(language);
        const Features flow = withFlowOutputs(transformerOutputs(layers, flowPositions));
        writeModel(folder / "cond_prefill.mlmodelc", transformerOutputs(layers));
        // The two "_ane" models declare a single output each, far from six caches. They still load
        // because that placement takes fixed keys and does not discover them from the outputs.
        writeModel(folder / "cond_prefill_ane.mlmodelc", {{"new_k_cache0", {1}}});
        writeModel(folder / "flowlm_step.mlmodelc", flow);
        writeModel(folder / "flowlm_stepv2.mlmodelc", flow);
        writeModel(folder / "flowlm_step_ane.mlmodelc", {{"transformer_out", {1}}});
        writeModel(folder / "flow_decoder_fused.mlmodelc", {{"latent", {1, 32}}});
        // "conv0_prev" and "out_1" are the one state input and output, with the same shape {1, 4}.
        // "latent" and "audio" are the data going in and out and must not turn up in the state
        // mapping.
        writeModel(folder / "mimi_decoder.mlmodelc", {{"audio", {1, 1, 1920}}, {"out_1", {1, 4}}},
                   {{"latent", {1, 32}}, {"conv0_prev", {1, 4}}});
        const std::filesystem::path constants = folder / "constants_bin";
        // Must come before the writes below, since writeBytes() does not create folders.
        std::filesystem::create_directories(constants);
        writeBytes(constants / "bos_emb.bin", test::floatBytes(std::vector<float>(32, 0.5f)));
        writeBytes(constants / "text_embed_table.bin",
                   test::floatBytes(std::vector<float>(2048, 0.25f)));
        // With this file present the pack counts as complete. Without it, a cached load would also
        // try to backfill it, and the test that expects a single downloader message would fail.
        writeBytes(constants / "bos_before_voice.bin",
                   test::floatBytes(std::vector<float>(1024, 0.125f)));
        writeBytes(constants / "tokenizer.model",
                   test::sentencePieceModel({{"\u2581", -1.0f}, {"a", -1.0f}}));
        // The 3 is the number of cached positions, which the voice tests read back as cacheSeqLen.
        writeBytes(constants / "alba.safetensors",
                   test::safetensorsFile(test::voiceLayers({0, 1}, 3)));
    }

    // Only constructs the store; tests call loadIfNeeded() themselves. Precision comes first here
    // because it varies most between tests, whereas the constructor takes language and folder
    // first.
    PocketTtsModelStore store(PocketTtsPrecision precision = PocketTtsPrecision::int8,
                              PocketTtsModelPlacement placement = PocketTtsModelPlacement::gpu,
                              PocketTtsLanguage language = PocketTtsLanguage::english) const {
        return PocketTtsModelStore(language, root_, precision, placement);
    }

    // Declaration order matters here. The override is saved before the constructor body clears it,
    // and hub_ must exist before registry_ asks it for its URL. Destruction runs in reverse, so
    // the environment overrides end before the hub does.
    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    test::LoopbackModelHub hub_;
    test::EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    test::EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    const std::filesystem::path root_ = test::temporaryTestFolder("cache");
};

// Turns an exception into its text so that tests can compare messages directly. If nothing is
// thrown, "no error" comes back and the comparison fails with readable output. Exceptions not
// derived from std::exception pass through.
std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

// Keeps the order of the messages, so an ElementsAre check on the result proves both which models
// were loaded and in what order. "PocketTTS constants loaded" and "All PocketTTS models loaded in
// ..." do not begin with "Loaded " and drop out.
std::vector<std::string> loadedLines(const std::vector<std::string>& messages) {
    std::vector<std::string> lines;
    for (const std::string& message : messages) {
        if (message.starts_with("Loaded ")) {
            lines.push_back(message);
        }
    }
    return lines;
}

TEST_F(PocketTtsModelStoreTests, AnUnloadedStoreNamesWhatIsMissing) {
    PocketTtsModelStore empty = store();
    // Each entry pairs an accessor with the middle part of its message. The error wraps that part,
    // so the first case reads "Model PocketTTS state models not loaded not found". Both
    // cloneVoice() overloads report the missing encoder, even the one given a path to a file this
    // test never creates, so the encoder is checked before the audio is read.
    const std::vector<std::pair<std::function<void()>, std::string>> cases{
        {[&] { empty.stateModels(); }, "PocketTTS state models not loaded"},
        {[&] { empty.condStep(); }, "PocketTTS cond_step model not loaded"},
        {[&] { empty.condPrefill(); }, "PocketTTS cond_prefill model not loaded"},
        {[&] { empty.flowlmStep(); }, "PocketTTS flowlm_step model not loaded"},
        {[&] { empty.flowDecoder(); }, "PocketTTS flow_decoder model not loaded"},
        {[&] { empty.mimiDecoder(); }, "PocketTTS mimi_decoder model not loaded"},
        {[&] { empty.constants(); }, "PocketTTS constants not loaded"},
        {[&] { empty.condStepLayerKeys(); }, "PocketTTS cond_step layer keys not discovered"},
        {[&] { empty.flowLMStepLayerKeys(); }, "PocketTTS flowlm_step layer keys not discovered"},
        {[&] { empty.mimiDecoderKeys(); }, "PocketTTS mimi_decoder keys not discovered"},
        {[&] { empty.repoDir(); }, "PocketTTS repository not loaded"},
        {[&] { empty.voiceData("alba"); }, "PocketTTS repository not loaded"},
        {[&] { empty.mimiEncoder(); },
         "Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first."},
        {[&] { empty.cloneVoice(std::vector<float>(24000, 0.5f)); },
         "Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first."},
        {[&] { empty.cloneVoice(std::filesystem::path("voice.wav")); },
         "Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first."},
    };
    for (const auto& [action, text] : cases) {
        EXPECT_EQ(failure(action), "Model " + text + " not found");
    }
    // These three report absence through their return value instead of throwing, so callers may
    // ask before anything is loaded.
    EXPECT_FALSE(empty.hasCondPrefill());
    EXPECT_FALSE(empty.condPrefillStepLayerKeys().has_value());
    EXPECT_FALSE(empty.isMimiEncoderAvailable());
}

TEST_F(PocketTtsModelStoreTests, TheGpuPlacementLoadsThePrecisionsStepAndDiscoversKeys) {
    writePack();
    // Both rounds share one pack. The int8 round must therefore leave flowlm_step.mlmodelc on
    // disk, because the fp16 round needs it and offline mode would refuse to fetch it again.
    for (const auto& [precision, step] : std::vector<std::pair<PocketTtsPrecision, std::string>>{
             {PocketTtsPrecision::int8, "flowlm_stepv2.mlmodelc"},
             {PocketTtsPrecision::fp16, "flowlm_step.mlmodelc"}}) {
        // Installed anew in each round, before the store loads, so that the exact lists and counts
        // below cover one store only.
        const auto logs = test::RecordingLogSink::install();
        PocketTtsModelStore loaded = store(precision);

        loaded.loadIfNeeded();
        loaded.loadIfNeeded();

        // The number is the value of the compute unit setting: the 0 logged for the mimi decoder
        // goes with the cpuOnly checked further down.
        EXPECT_THAT(loadedLines(logs.sink().messages(storeCategory)),
                    ElementsAre("Loaded cond_prefill.mlmodelc (computeUnits=2)",
                                "Loaded " + step + " (computeUnits=2)",
                                "Loaded flow_decoder_fused.mlmodelc (computeUnits=2)",
                                "Loaded mimi_decoder.mlmodelc (computeUnits=0)"));
        EXPECT_THAT(logs.sink().messages(storeCategory),
                    Contains(HasSubstr("All PocketTTS models loaded in ")));
        EXPECT_THAT(logs.sink().messages(storeCategory), Contains("PocketTTS constants loaded"));
        // The second call neither downloads nor loads.
        const std::vector<std::string> messages = logs.sink().messages(storeCategory);
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "PocketTTS constants loaded"), 1);
        // One message for two loadIfNeeded() calls shows that the second returns before reaching
        // the downloader. It is also the only message of the first call, since the pack lacks
        // nothing.
        EXPECT_EQ(logs.sink().messages("PocketTtsResourceDownloader").size(), 1u);

        // In this placement condStep() and condPrefill() are served from the same model folder,
        // which is why their layer keys are expected to be equal as well.
        EXPECT_EQ(loaded.condStep().folder(), loaded.condPrefill().folder());
        EXPECT_EQ(loaded.flowlmStep().folder().filename(), step);
        EXPECT_EQ(loaded.mimiDecoder().configuration().computeUnits, ml::MLComputeUnits::cpuOnly);
        EXPECT_EQ(loaded.condStepLayerKeys().cacheKeys.size(), 6u);
        EXPECT_EQ(loaded.flowLMStepLayerKeys().transformerOut, "hidden");
        EXPECT_EQ(loaded.condPrefillStepLayerKeys(), loaded.condStepLayerKeys());
        // Each pair holds the decoder's input name first and the output that feeds it second.
        EXPECT_EQ(loaded.mimiDecoderKeys().stateMapping,
                  (std::vector<PocketTtsMimiKeys::StatePair>{{"conv0_prev", "out_1"}}));
        EXPECT_EQ(loaded.constants().bosEmbedding.size(), 32u);
        EXPECT_EQ(loaded.repoDir(), pack());
    }
}

TEST_F(PocketTtsModelStoreTests, TheAnePlacementIgnoresPrecisionAndUsesFixedKeys) {
    writePack();
    const auto logs = test::RecordingLogSink::install();
    // int8 would pick flowlm_stepv2 in the GPU placement; here the step is flowlm_step_ane
    // whatever the precision.
    PocketTtsModelStore loaded = store(PocketTtsPrecision::int8, PocketTtsModelPlacement::ane);

    loaded.loadIfNeeded();

    EXPECT_THAT(loadedLines(logs.sink().messages(storeCategory)),
                ElementsAre("Loaded cond_prefill_ane.mlmodelc (computeUnits=2)",
                            "Loaded flowlm_step_ane.mlmodelc (computeUnits=3)",
                            "Loaded flow_decoder_fused.mlmodelc (computeUnits=2)",
                            "Loaded mimi_decoder.mlmodelc (computeUnits=0)"));
    // The expected keys are built from the layer count and the model kind alone. Discovery could
    // not have found them, as the pack's "_ane" models do not declare six caches.
    EXPECT_EQ(loaded.flowLMStepLayerKeys(),
              PocketTtsLayerKeys::aneKeys(6, PocketTtsLayerKeys::ModelKind::flowLM));
    EXPECT_EQ(loaded.condStepLayerKeys(),
              PocketTtsLayerKeys::aneKeys(6, PocketTtsLayerKeys::ModelKind::cond));
}

TEST_F(PocketTtsModelStoreTests, AFlowKeyFailureKeepsWhatLoadedAndIsNotRetried) {
    // Six caches but only five positions on the step models; the prefill model stays consistent
    // and passes.
    writePack("english", 6, 5);
    PocketTtsModelStore loaded = store();

    EXPECT_EQ(failure([&] { loaded.loadIfNeeded(); }),
              "PocketTTS layer-key discovery on flowlm_step: 6 cache outputs but 5 position "
              "outputs");
    // The models are already stored when discovery fails, so this call finds them and returns at
    // once. A normal return after an earlier failure therefore does not mean that keys and
    // constants are there; the accessors below still throw for them.
    EXPECT_NO_THROW(loaded.loadIfNeeded());

    EXPECT_EQ(failure([&] { loaded.flowLMStepLayerKeys(); }),
              "Model PocketTTS flowlm_step layer keys not discovered not found");
    EXPECT_EQ(failure([&] { loaded.constants(); }),
              "Model PocketTTS constants not loaded not found");
    // The prefill's keys are found before the step's, so they survive the failure. The separate
    // optional prefill keys and the constants come later and stay unset.
    EXPECT_EQ(loaded.condStepLayerKeys().positionKeys.size(), 6u);
    EXPECT_FALSE(loaded.condPrefillStepLayerKeys().has_value());
    EXPECT_TRUE(loaded.hasCondPrefill());
    // Voices need only the pack folder, which is known before any keys are discovered, so they
    // still work after the failed load.
    EXPECT_EQ(loaded.voiceData("alba").cacheSnapshot->cacheSeqLen, 3);
}

TEST_F(PocketTtsModelStoreTests, TwentyFourLayerPacksExpectTwentyFourCaches) {
    // The folder has the 24-layer name but models with six caches. The expected count comes from
    // the language, not from the model, so loading fails on the first model whose keys are
    // checked.
    writePack("german_24l", 6);
    PocketTtsModelStore loaded =
        store(PocketTtsPrecision::int8, PocketTtsModelPlacement::gpu, PocketTtsLanguage::german24L);
    EXPECT_EQ(failure([&] { loaded.loadIfNeeded(); }),
              "PocketTTS layer-key discovery on cond_prefill: expected 24 cache outputs, found 6");
    // The pack folder is recorded before discovery and stays available after the failure.
    EXPECT_EQ(loaded.repoDir(), pack("german_24l"));
}

TEST_F(PocketTtsModelStoreTests, VoicesAreReadOncePerName) {
    writePack();
    PocketTtsModelStore loaded = store();
    loaded.loadIfNeeded();

    EXPECT_EQ(loaded.voiceData("alba").cacheSnapshot->cacheSeqLen, 3);
    // With the file gone and the network refused, the next read can succeed only from the entry
    // kept in memory.
    std::filesystem::remove(pack() / "constants_bin/alba.safetensors");
    EXPECT_EQ(loaded.voiceData("alba").cacheSnapshot->cacheSeqLen, 3);
    // Another spelling is another entry, and the file is gone now: offline,
    // fetching it again is refused.
    EXPECT_THAT(failure([&] { loaded.voiceData("alba!"); }),
                HasSubstr("Kestrune offline mode: download("));
}

TEST_F(PocketTtsModelStoreTests, TheMimiEncoderIsFoundTwoFoldersAboveThePack) {
    writePack();
    // The pack is Models/pocket-tts/v2.1/english, and two folders up is Models/pocket-tts, where
    // the encoder lies beside "v2.1".
    writeModel(root_ / "Models/pocket-tts/mimi_encoderv2.mlmodelc", {{"latents", {1, 2, 32}}},
               {{"audio", {1, 1, 24000}}});
    PocketTtsModelStore loaded = store();
    // The encoder is on disk already, but the store learns the pack folder only by loading and has
    // nowhere to look until then.
    EXPECT_FALSE(loaded.isMimiEncoderAvailable());

    loaded.loadIfNeeded();
    EXPECT_TRUE(loaded.isMimiEncoderAvailable());
    // Available means present on disk, not loaded. The accessor throws until
    // loadMimiEncoderIfNeeded() has run.
    EXPECT_ANY_THROW(loaded.mimiEncoder());

    const auto logs = test::RecordingLogSink::install();
    loaded.loadMimiEncoderIfNeeded();
    loaded.loadMimiEncoderIfNeeded();
    EXPECT_EQ(loaded.mimiEncoder().configuration().computeUnits, ml::MLComputeUnits::cpuAndGPU);
    const std::vector<std::string> messages = logs.sink().messages(storeCategory);
    EXPECT_EQ(
        std::count(messages.begin(), messages.end(), "Loading Mimi encoder for voice cloning..."),
        1);

    // Availability is checked on disk at each call, so it turns false here although the encoder is
    // still held in memory.
    std::filesystem::remove_all(root_ / "Models/pocket-tts/mimi_encoderv2.mlmodelc");
    EXPECT_FALSE(loaded.isMimiEncoderAvailable());
}

TEST_F(PocketTtsModelStoreTests, TheStatefulPlacementLoadsBothFunctionsOfOneModel) {
    writePack();
    // writePack() leaves this model out, so the test adds it. It needs six layers to match the
    // engine built at the end.
    test::writeTorchTestModel(pack() / "pocket_state.mlmodelc",
                              test::PocketStateTestModels::model({.layers = 6}));
    const auto logs = test::RecordingLogSink::install();
    PocketTtsModelStore loaded = store(PocketTtsPrecision::int8, PocketTtsModelPlacement::aneState);
    ASSERT_TRUE(PocketTtsModelStore::runtimeSupportsStatefulModels());

    loaded.loadIfNeeded();
    loaded.loadIfNeeded();

    // Only two model lines appear: the stateful model replaces the prefill, step and flow decoder
    // models, although all of them are in the pack. Compute units are logged by name here, not by
    // number.
    EXPECT_THAT(loadedLines(logs.sink().messages(storeCategory)),
                ElementsAre("Loaded pocket_state.mlmodelc (functions: prefill, generate; "
                            "computeUnits=cpuAndNeuralEngine)",
                            "Loaded mimi_decoder.mlmodelc (computeUnits=cpuOnly)"));
    EXPECT_THAT(logs.sink().messages(storeCategory),
                Contains(testing::StartsWith("PocketTTS state-pipeline models loaded in ")));
    // Both entries come from the one model folder and differ in the function they were loaded for.
    const PocketTtsStateModels models = loaded.stateModels();
    EXPECT_EQ(models.prefill.configuration().functionName, "prefill");
    EXPECT_EQ(models.generate.configuration().functionName, "generate");
    EXPECT_EQ(models.generate.configuration().computeUnits, ml::MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(loaded.mimiDecoder().configuration().computeUnits, ml::MLComputeUnits::cpuOnly);
    EXPECT_NO_THROW(loaded.mimiDecoderKeys());
    EXPECT_NO_THROW(loaded.constants());
    EXPECT_FALSE(loaded.hasCondPrefill());
    EXPECT_FALSE(loaded.condPrefillStepLayerKeys().has_value());
    EXPECT_EQ(failure([&] { loaded.condStep(); }),
              "Model PocketTTS cond_step model not loaded not found");
    EXPECT_EQ(failure([&] { loaded.flowLMStepLayerKeys(); }),
              "Model PocketTTS flowlm_step layer keys not discovered not found");

    // The pair drives an engine over the language's six layers.
    PocketTtsStateEngine engine(models, static_cast<int>(transformerLayers(loaded.language())));
    engine.resetToZero();
    // 1024 floats with a count of 1 make one step, so the position moves from 0 to 1. The snapshot
    // then holds one key buffer for each of the six layers.
    engine.prefill(std::vector<float>(1024, 1.0f), 1);
    EXPECT_EQ(engine.position(), 1);
    EXPECT_EQ(engine.captureSnapshot().kBuffers.size(), 6u);
}

TEST_F(PocketTtsModelStoreTests, AStatefulModelWithoutGenerateStoresNothingAndLoadsAgain) {
    writePack();
    test::TestModel prefillOnly = test::PocketStateTestModels::model();
    // The folder exists and its prefill function is intact, so the load gets past the presence
    // check and fails only when it asks for "generate".
    prefillOnly.functions.erase("generate");
    test::writeTorchTestModel(pack() / "pocket_state.mlmodelc", prefillOnly);
    PocketTtsModelStore loaded = store(PocketTtsPrecision::int8, PocketTtsModelPlacement::aneState);

    // The second attempt must fail in the same way. Unlike a key failure in the GPU placement,
    // this one leaves no models behind, so the next call tries the whole load again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THAT(failure([&] { loaded.loadIfNeeded(); }),
                    HasSubstr("it has no function \"generate\""));
    }
    // The folder was resolved before the model failed, so it is set even though the state models,
    // mimi decoder and constants are not.
    EXPECT_EQ(loaded.repoDir(), pack());
    EXPECT_EQ(failure([&] { loaded.stateModels(); }),
              "Model PocketTTS state models not loaded not found");
    EXPECT_ANY_THROW(loaded.mimiDecoder());
    EXPECT_ANY_THROW(loaded.constants());
}

} // namespace pocketTtsModelStoreTests
} // namespace
} // namespace kestrune
