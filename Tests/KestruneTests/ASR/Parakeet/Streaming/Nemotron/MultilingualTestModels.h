#pragma once

// Small TorchScript models standing in for a multilingual Nemotron model
// folder, written once per test program and copied under the file names a
// test needs.

#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kestrune::test {

// A decoder of one layer of width 3: the new state is the old one plus the
// token id, so a test sees which token it ran on.
inline const TestModel multilingualDecoder{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    token = inputs["token"].float().reshape(1, 1, 1)
    return {"decoder_out": token.expand(1, 3, 1).contiguous(),
            "h_out": inputs["h_in"] + token, "c_out": inputs["c_in"] - token}
)",
    {{"token", TestFeatureType::int32, {1, 1}},
     {"token_length", TestFeatureType::int32, {1}},
     {"h_in", TestFeatureType::float32, {1, 1, 3}},
     {"c_in", TestFeatureType::float32, {1, 1, 3}}},
    {{"decoder_out", TestFeatureType::float32, {1, 3, 1}},
     {"h_out", TestFeatureType::float32, {1, 1, 3}},
     {"c_out", TestFeatureType::float32, {1, 1, 3}}},
};

// The same decoder without its state outputs.
inline const TestModel statelessDecoder{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    token = inputs["token"].float().reshape(1, 1, 1)
    return {"decoder_out": token.expand(1, 3, 1).contiguous()}
)",
    multilingualDecoder.inputs,
    {{"decoder_out", TestFeatureType::float32, {1, 3, 1}}},
};

// Any other model of the set: only whether it loads matters here.
inline const TestModel passThrough{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"] + 0}
)",
    {{"x", TestFeatureType::float32, {1, 2}}},
    {{"y", TestFeatureType::float32, {1, 5}}, {"h_out", TestFeatureType::float32, {1, 2}}},
};

// The same with a state tensor: a stateful model as far as loading can tell.
inline const TestModel statefulPassThrough{
    passThrough.source,
    passThrough.inputs,
    passThrough.outputs,
    {},
    {{"context", TestFeatureType::float32, {1, 2}}},
};

// The joint over four projected frames.
inline const TestModel batchedJoint{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"logits": inputs["encoder_proj"].sum(2)}
)",
    {{"encoder_proj", TestFeatureType::float32, {1, 4, 640}}},
    {{"logits", TestFeatureType::float32, {1, 4}}},
};

// A joint over a vocabulary of ten whose id 9 is the blank: frame value e
// (row 0 of "encoder") names the token to emit, and the answer is the blank
// once the prediction network has been fed e.
inline const TestModel multilingualJoint{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    e = inputs["encoder"].reshape(-1)[0]
    d = inputs["decoder"].reshape(-1)[0]
    target = e + (9.0 - e) * (d == e).float()
    k = torch.arange(10).float()
    return {"logits": (-(k - target) * (k - target)).reshape(1, 1, 1, 10)}
)",
    {{"encoder", TestFeatureType::float32, {1, 2, 1}},
     {"decoder", TestFeatureType::float32, {1, 3, 1}}},
    {{"logits", TestFeatureType::float32, {1, 1, 1, 10}}},
};

// The decoder above and that joint in one model.
inline const TestModel multilingualDecoderJoint{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    token = inputs["token"].float().reshape(1, 1, 1)
    e = inputs["encoder"].reshape(-1)[0]
    t = token.reshape(-1)[0]
    target = e + (9.0 - e) * (t == e).float()
    k = torch.arange(10).float()
    return {"logits": (-(k - target) * (k - target)).reshape(1, 1, 1, 10),
            "h_out": inputs["h_in"] + token, "c_out": inputs["c_in"] - token}
)",
    {{"token", TestFeatureType::int32, {1, 1}},
     {"token_length", TestFeatureType::int32, {1}},
     {"h_in", TestFeatureType::float32, {1, 1, 3}},
     {"c_in", TestFeatureType::float32, {1, 1, 3}},
     {"encoder", TestFeatureType::float32, {1, 2, 1}}},
    {{"logits", TestFeatureType::float32, {1, 1, 1, 10}},
     {"h_out", TestFeatureType::float32, {1, 1, 3}},
     {"c_out", TestFeatureType::float32, {1, 1, 3}}},
};

// A vocabulary with two language tags, and metadata naming them.
inline const std::string multilingualVocabulary =
    R"({"0": "▁Hallo", "1": "▁Welt", "7": "<de>", "8": "<fr>", "9": "x"})";
inline const std::string multilingualMetadata = R"({"chunk_mel_frames": 56, "vocab_size": 10,
    "decoder_layers": 1, "decoder_hidden": 3, "encoder_dim": 2,
    "cache_channel_shape": [1, 1, 2, 2], "cache_time_shape": [1, 1, 2, 1],
    "num_prompts": 4, "default_prompt_id": 3, "prompt_dictionary": {"de": 1, "fr": 2},
    "lang_tag_token_ids": [7, 8]})";

inline void writeTextFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The models above, written once per process into a folder of their own.
class MultilingualTestModels {
public:
    static const std::filesystem::path& folder() {
        static const std::filesystem::path written = [] {
            const std::filesystem::path root = MultilingualTestModels::root();
            writeTorchTestModel(root / "decoder", multilingualDecoder);
            writeTorchTestModel(root / "stateless_decoder", statelessDecoder);
            writeTorchTestModel(root / "pass_through", passThrough);
            writeTorchTestModel(root / "stateful_pass_through", statefulPassThrough);
            writeTorchTestModel(root / "batched_joint", batchedJoint);
            writeTorchTestModel(root / "joint", multilingualJoint);
            writeTorchTestModel(root / "decoder_joint", multilingualDecoderJoint);
            return root;
        }();
        return written;
    }

    // Copies one of the written models ("decoder", "stateless_decoder",
    // "pass_through", "stateful_pass_through", "batched_joint", "joint",
    // "decoder_joint") to `target`.
    static void copy(const std::string& model, const std::filesystem::path& target) {
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy(folder() / model, target, std::filesystem::copy_options::recursive);
    }

    static std::filesystem::path root() {
        return std::filesystem::temp_directory_path() /
               ("kestrune-multilingual-models-" + std::to_string(::getpid()));
    }
};

// Removes the written models once every test has run.
class MultilingualTestModelsCleanup final : public testing::Environment {
public:
    void TearDown() override { std::filesystem::remove_all(MultilingualTestModels::root()); }
};

// Google Test owns the environment it is given.
inline testing::Environment* const multilingualTestModelsCleanup =
    testing::AddGlobalTestEnvironment(new MultilingualTestModelsCleanup);

} // namespace kestrune::test
