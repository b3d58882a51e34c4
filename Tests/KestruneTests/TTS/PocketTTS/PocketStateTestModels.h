#pragma once

// Small stand-ins for the stateful PocketTTS flow language model, as
// TorchScript test models (see TorchTestModelWriter.h). The state holds
// "k_cache<i>" and "v_cache<i>" of shape [1, 512, 16, 64] per layer and a
// float32 "trace" [3] the tests read: the number of prefill calls, the sum
// of their "valid_len" values and the sum of the magnitudes of every
// conditioning value beyond the valid rows.
//
// "prefill" writes valid row r, plus the layer index, into the key cache
// and its negation into the value cache at position "position" + r.
// "generate" writes "latent_init" into the first 32 key channels of layer 0
// at "position" and returns "sequence" + "latent_init" + "position" as
// "latent_final", and the sum of the first key channel over positions 0 to
// "position" as "is_eos".

#include "TorchTestModelWriter.h"

#include <string>

namespace kestrune::test::PocketStateTestModels {

struct Options {
    int layers = 2;
    // Whether "prefill" reports "new_position" (half a step beyond
    // "position" plus the rows, so the engine's use of it shows).
    bool reportsNewPosition = false;
    TestFeatureType latentType = TestFeatureType::float16;
    TestFeatureType cacheType = TestFeatureType::float16;
};

// The model has a third function, "generate_without_eos", which is
// "generate" without its "is_eos" output.
inline TestModel model(const Options& options = {}) {
    const std::string layers = std::to_string(options.layers);
    const std::string latentType =
        options.latentType == TestFeatureType::float16 ? "half" : "float";
    const std::string newPosition =
        options.reportsNewPosition ? R"("new_position": inputs["position"] + float(n) + 0.5)" : "";
    TestModel model;
    model.source = R"(
def prefill(self, inputs: Dict[str, Tensor], state: Dict[str, Tensor]) -> Dict[str, Tensor]:
    n = int(inputs["valid_len"][0].item())
    p = int(inputs["position"][0].item())
    conditioning = inputs["conditioning"][0]
    rows = conditioning[0:n].reshape([n, 16, 64])
    for i in range()" +
                   layers + R"():
        k = state["k_cache" + str(i)]
        v = state["v_cache" + str(i)]
        k[0, p:p + n].copy_((rows + float(i)).to(k.dtype))
        v[0, p:p + n].copy_((-rows).to(v.dtype))
    padding = float(conditioning[n:].abs().sum().item())
    state["trace"].add_(torch.tensor([1.0, float(n), padding]))
    return {)" + newPosition +
                   R"(}

def generate(self, inputs: Dict[str, Tensor], state: Dict[str, Tensor]) -> Dict[str, Tensor]:
    p = int(inputs["position"][0].item())
    k = state["k_cache0"]
    k[0, p, 0, 0:32].copy_(inputs["latent_init"][0].to(k.dtype))
    latent = inputs["sequence"][0, 0] + inputs["latent_init"][0] + inputs["position"][0]
    eos = k[0, 0:p + 1, 0, 0].float().sum().reshape([1])
    return {"latent_final": latent.reshape([1, 1, 32]).)" +
                   latentType + R"((), "is_eos": eos}

def generate_without_eos(self, inputs: Dict[str, Tensor],
                         state: Dict[str, Tensor]) -> Dict[str, Tensor]:
    outputs = self.generate(inputs, state)
    return {"latent_final": outputs["latent_final"]}
)";
    for (int layer = 0; layer < options.layers; ++layer) {
        model.states.push_back(
            {"k_cache" + std::to_string(layer), options.cacheType, {1, 512, 16, 64}});
        model.states.push_back(
            {"v_cache" + std::to_string(layer), options.cacheType, {1, 512, 16, 64}});
    }
    model.states.push_back({"trace", TestFeatureType::float32, {3}});

    TestFunction prefill{{{"conditioning", TestFeatureType::float32, {1, 256, 1024}},
                          {"valid_len", TestFeatureType::float32, {1}},
                          {"position", TestFeatureType::float32, {1}}},
                         {}};
    if (options.reportsNewPosition) {
        prefill.outputs.push_back({"new_position", TestFeatureType::float32, {1}});
    }
    const std::vector<TestFeature> generateInputs{
        {"sequence", TestFeatureType::float32, {1, 1, 32}},
        {"latent_init", TestFeatureType::float32, {1, 32}},
        {"position", TestFeatureType::float32, {1}}};
    model.functions = {
        {"prefill", prefill},
        {"generate",
         {generateInputs,
          {{"latent_final", options.latentType, {1, 1, 32}},
           {"is_eos", TestFeatureType::float32, {1}}}}},
        {"generate_without_eos",
         {generateInputs, {{"latent_final", options.latentType, {1, 1, 32}}}}},
    };
    return model;
}

} // namespace kestrune::test::PocketStateTestModels
