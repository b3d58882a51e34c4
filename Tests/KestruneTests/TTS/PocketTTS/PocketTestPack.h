#pragma once

// A cached English PocketTTS pack in a temporary models folder, for the
// stateful ("ane-state") and the "ane" placement: the stateful test model
// of six layers; the separate models of the "ane" placement (below); a
// Mimi decoder that counts its calls in its state ("out_1" = "conv0_prev"
// + 1; audio value 0 is the count, value 1 the latent's first value), the
// constants with the one-character-per-token tokenizer, and the voices
// "alba" (six layers, as English has) and "broken" (two layers, which the
// stateful path refuses). The Mimi encoder for voice cloning lies two
// folders above the pack and answers the first 10 × 1,024 samples as its
// conditioning frames.
//
// The separate models keep split caches of six layers: the batched
// conditioning writes value 0 of each valid row (plus the layer index) into
// key channel 0 of the next slots and advances the positions by the rows;
// the flow-LM step advances them by 1, reports end of speech at once and
// holds the position and the sequence's first value in its hidden state;
// the flow decoder adds the hidden state's second value to its noise.
//
// Offline mode is on while the pack exists, so
// nothing is fetched.

#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "KestruneTests/Support/EnvironmentOverride.h"
#include "KestruneTests/Support/LoopbackModelHub.h"
#include "KestruneTests/Support/TemporaryTestFolder.h"
#include "PocketStateTestModels.h"
#include "PocketSynthesisTestInputs.h"
#include "SafetensorsWriter.h"
#include "TorchTestModelWriter.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace kestrune::test {

class PocketTestPack {
public:
    explicit PocketTestPack(const std::string& name) : root_(temporaryTestFolder(name)) {
        ModelRegistry::restoreBaseURLOverride(std::nullopt);
        DownloadUtils::enforceOffline = true;
        std::filesystem::remove_all(root_);
        const std::filesystem::path folder = pack();
        writeTorchTestModel(folder / "pocket_state.mlmodelc",
                            PocketStateTestModels::model({.layers = 6}));
        writeTorchTestModel(folder / "mimi_decoder.mlmodelc", mimiDecoder());
        writeTorchTestModel(folder / "cond_prefill_ane.mlmodelc", conditioning());
        writeTorchTestModel(folder / "flowlm_step_ane.mlmodelc", flowLMStep());
        writeTorchTestModel(folder / "flow_decoder_fused.mlmodelc", flowDecoder());
        writeTorchTestModel(root_ / "Models/pocket-tts/mimi_encoderv2.mlmodelc", mimiEncoder());
        const std::filesystem::path constants = folder / "constants_bin";
        std::filesystem::create_directories(constants);
        const PocketTtsConstantsBundle bundle = PocketSynthesisTestInputs::constants();
        write(constants / "bos_emb.bin", floatBytes(bundle.bosEmbedding));
        write(constants / "text_embed_table.bin", floatBytes(bundle.textEmbedTable));
        write(constants / "bos_before_voice.bin", floatBytes(std::vector<float>(1024, 0.5f)));
        write(constants / "tokenizer.model", PocketSynthesisTestInputs::characterTokenizerModel());
        write(constants / "alba.safetensors", safetensorsFile(voiceLayers({0, 1, 2, 3, 4, 5}, 3)));
        write(constants / "broken.safetensors", safetensorsFile(voiceLayers({0, 1}, 3)));
    }
    ~PocketTestPack() {
        ModelRegistry::restoreBaseURLOverride(savedOverride_);
        DownloadUtils::enforceOffline = false;
        std::filesystem::remove_all(root_);
    }
    PocketTestPack(const PocketTestPack&) = delete;
    PocketTestPack& operator=(const PocketTestPack&) = delete;

    // The models folder to give the store or manager.
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path pack() const { return root_ / "Models/pocket-tts/v2.1/english"; }

private:
    static TestModel mimiDecoder() {
        TestModel model;
        model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    previous = inputs["conv0_prev"]
    audio = torch.full([1, 1, 1920], 0.25)
    audio[0, 0, 0] = previous[0, 0]
    audio[0, 0, 1] = inputs["latent"][0, 0]
    return {"audio": audio, "out_1": previous + 1.0}
)";
        model.inputs = {{"latent", TestFeatureType::float32, {1, 32}},
                        {"conv0_prev", TestFeatureType::float32, {1, 4}}};
        model.outputs = {{"audio", TestFeatureType::float32, {1, 1, 1920}},
                         {"out_1", TestFeatureType::float32, {1, 4}}};
        return model;
    }

    static void addCaches(TestModel& model) {
        for (int layer = 0; layer < 6; ++layer) {
            const std::string index = std::to_string(layer);
            for (const std::string kind : {"k_cache", "v_cache"}) {
                model.inputs.push_back({kind + index, TestFeatureType::float32, {1, 512, 16, 64}});
                model.outputs.push_back(
                    {"new_" + kind + index, TestFeatureType::float32, {1, 512, 16, 64}});
            }
            model.inputs.push_back({"position" + index, TestFeatureType::float32, {1}});
            model.outputs.push_back({"new_position" + index, TestFeatureType::float32, {1}});
        }
    }

    static TestModel conditioning() {
        TestModel model;
        model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    n = int(inputs["valid_len"][0].item())
    outputs: Dict[str, Tensor] = {}
    for i in range(6):
        index = str(i)
        p = int(inputs["position" + index][0].item())
        k = inputs["k_cache" + index].clone()
        k[0, p:p + n, 0, 0] = inputs["conditioning"][0, 0:n, 0] + float(i)
        outputs["new_k_cache" + index] = k
        outputs["new_v_cache" + index] = inputs["v_cache" + index].clone()
        outputs["new_position" + index] = inputs["position" + index] + float(n)
    return outputs
)";
        model.inputs = {{"conditioning", TestFeatureType::float32, {1, 256, 1024}},
                        {"valid_len", TestFeatureType::float32, {1}}};
        addCaches(model);
        return model;
    }

    static TestModel flowLMStep() {
        TestModel model;
        model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    outputs: Dict[str, Tensor] = {}
    for i in range(6):
        index = str(i)
        outputs["new_k_cache" + index] = inputs["k_cache" + index].clone()
        outputs["new_v_cache" + index] = inputs["v_cache" + index].clone()
        outputs["new_position" + index] = inputs["position" + index] + 1.0
    hidden = torch.zeros([1, 1, 1024])
    hidden[0, 0, 0] = inputs["position0"][0]
    hidden[0, 0, 1] = inputs["sequence"][0, 0, 0]
    outputs["transformer_out"] = hidden
    outputs["is_eos"] = torch.zeros([1, 1, 1])
    return outputs
)";
        model.inputs = {{"sequence", TestFeatureType::float32, {1, 1, 32}}};
        addCaches(model);
        model.outputs.push_back({"transformer_out", TestFeatureType::float32, {1, 1, 1024}});
        model.outputs.push_back({"is_eos", TestFeatureType::float32, {1, 1, 1}});
        return model;
    }

    static TestModel flowDecoder() {
        TestModel model;
        model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"latent_final": inputs["latent_init"] + inputs["transformer_out"][0, 1]}
)";
        model.inputs = {{"transformer_out", TestFeatureType::float32, {1, 1024}},
                        {"latent_init", TestFeatureType::float32, {1, 32}}};
        model.outputs = {{"latent_final", TestFeatureType::float32, {1, 32}}};
        return model;
    }

    static TestModel mimiEncoder() {
        TestModel model;
        model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"conditioning": inputs["audio"][0, 0, 0:10240].reshape([1, 10, 1024])}
)";
        model.inputs = {{"audio", TestFeatureType::float32, {1, 1, 240000}}};
        model.outputs = {{"conditioning", TestFeatureType::float32, {1, 10, 1024}}};
        return model;
    }

    static void write(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
        std::ofstream stream(file, std::ios::binary);
        stream.write(reinterpret_cast<const char*>(bytes.data()),
                     static_cast<std::streamsize>(bytes.size()));
    }

    const std::optional<std::string> savedOverride_ = ModelRegistry::baseURLOverride();
    LoopbackModelHub hub_;
    EnvironmentOverride registry_{"REGISTRY_URL", hub_.baseURL()};
    EnvironmentOverride modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    const std::filesystem::path root_;
};

} // namespace kestrune::test
