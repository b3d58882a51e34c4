/*
 * Writes four small models once into a temporary template folder and copies them, with a
 * vocabulary, to wherever a test wants a model. Audio passes through them as frame averages: the
 * preprocessor makes one number per frame, the encoder spreads it over 1024 channels, and the
 * joint network compares it with a threshold. The fixture turns the package's downloads to a local
 * hub through environment variables and a process-wide override. Its member order matters: the old
 * override is saved before it is cleared, and the hub exists before its address is published.
 */
#pragma once

// Parakeet model folders for the program's tests: small TorchScript models
// with the recognizer's real feature names, written once per process, and a
// loopback model hub that serves the publisher's checkpoint the package
// makes its folder from.
//
// The front end averages each encoder frame (1280 samples); the joint network
// says token 5 on every frame whose average is at least 0.25 and blank on the
// others. With the "hello" vocabulary token 5 is "▁hello"; with the
// white-space vocabulary it is a word mark alone.

#include "Kestrune/ModelRegistry.h"
#include "Kestrune/Repo.h"
#include "KestruneTests/Support/LoopbackModelHub.h"
#include "KestruneTests/Support/ParakeetTestCheckpoint.h"
#include "KestruneTests/TestModels/TorchTestModelWriter.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/WavFileWriter.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace dantrel::test {

// Chooses the text behind token 5, the one token the joint network can say besides blank, so the
// same models give either a word or no visible text.
enum class ParakeetTestVocabulary {
    hello,
    whiteSpace,
};

class ParakeetTestModels {
public:
    static constexpr const char* folderName = "parakeet-tdt-0.6b-v3";
    static constexpr const char* vocabularyFileName = "parakeet_vocab.json";

    // place() copies exactly these folders from the templates, so each name needs its counterpart
    // in writeTemplates(); a missing one makes the copy throw.
    static std::vector<std::string> modelNames() {
        return {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
                "JointDecisionv3.mlmodelc"};
    }

    // A token's id is its position in the array, so the chosen word must stay sixth, at index 5.
    // An entry added before it would give token 5 another text.
    static std::string vocabulary(ParakeetTestVocabulary kind) {
        const std::string word = kind == ParakeetTestVocabulary::hello ? "\u2581hello" : "\u2581";
        return nlohmann::json::array(
                   {"<unk>", "\u2581x1", "\u2581x2", "\u2581x3", "\u2581x4", word})
            .dump();
    }

    // Writes a complete model folder.
    static void place(const std::filesystem::path& folder, ParakeetTestVocabulary kind) {
        std::filesystem::create_directories(folder);
        for (const std::string& name : modelNames()) {
            // Overwriting allows a folder that already holds a model to be placed again. Tests get
            // copies because the templates are shared by the whole process.
            std::filesystem::copy(templateFolder() / name, folder / name,
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        }
        writeFile(folder / vocabularyFileName, vocabulary(kind));
    }

    // One second of silence with one frame (80 ms) of speech.
    static std::vector<float> speechSamples() {
        std::vector<float> samples(16000, 0.0F);
        // Fills frame 3, samples 3840 to 5119, whose average of 0.5 passes the 0.25 threshold
        // once. The alignment matters: shifted by half a frame, two frames would average 0.25 each
        // and token 5 would be said twice.
        std::fill_n(samples.begin() + 3 * 1280, 1280, 0.5F);
        return samples;
    }

    static void writeSpeechFile(const std::filesystem::path& file) {
        writeWavFile(file, WavAudio{16000, 1, speechSamples()});
    }

    // Reads bytes unchanged. A file that cannot be opened gives an empty string, not an error.
    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream input(path, std::ios::binary);
        std::ostringstream content;
        content << input.rdbuf();
        return content.str();
    }

    static void writeFile(const std::filesystem::path& path, const std::string& body) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << body;
    }

    // The four model folders, compiled on first use.
    static std::filesystem::path templateFolder() {
        // Built by the first caller and kept until the process ends, when the temporary folder is
        // removed.
        static const std::unique_ptr<QTemporaryDir> folder = [] {
            auto created = std::make_unique<QTemporaryDir>();
            writeTemplates(std::filesystem::path(created->path().toStdString()));
            return created;
        }();
        return std::filesystem::path(folder->path().toStdString());
    }

private:
    // Each output shape has to fit the next model's input: {1, 1, 188} from preprocessor to
    // encoder, then single steps of 1024 encoder and 640 decoder values into the joint network.
    static void writeTemplates(const std::filesystem::path& folder) {
        using kestrune::test::TestFeatureType;
        using kestrune::test::TestModel;
        // 240000 samples are 187.5 frames, so 640 zeros are added to reach 240640 = 188 x 1280;
        // without them the reshape fails. mel_length is still a count of samples.
        kestrune::test::writeTorchTestModel(
            folder / "Preprocessor.mlmodelc",
            TestModel{R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    signal = inputs["audio_signal"]
    padded = torch.cat([signal, torch.zeros(1, 640)], 1)
    mel = padded.reshape(1, 188, 1280).mean(2).reshape(1, 1, 188)
    return {"mel": mel, "mel_length": inputs["audio_length"] + 0}
)",
                      {{"audio_signal", TestFeatureType::float32, {1, 240000}},
                       {"audio_length", TestFeatureType::int32, {1}}},
                      {{"mel", TestFeatureType::float32, {1, 1, 188}},
                       {"mel_length", TestFeatureType::int32, {1}}}});
        // Turns the sample count into frames, rounding up: 16000 samples give (16000 + 1279) /
        // 1280, floored to 13. All 1024 channels carry the same average.
        kestrune::test::writeTorchTestModel(
            folder / "Encoder.mlmodelc",
            TestModel{R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    encoder = inputs["mel"].expand(1, 1024, 188) + 0.0
    length = torch.div(inputs["mel_length"] + 1279, 1280, rounding_mode="floor")
    return {"encoder": encoder, "encoder_length": length}
)",
                      {{"mel", TestFeatureType::float32, {1, 1, 188}},
                       {"mel_length", TestFeatureType::int32, {1}}},
                      {{"encoder", TestFeatureType::float32, {1, 1024, 188}},
                       {"encoder_length", TestFeatureType::int32, {1}}}});
        // The token moves the state only slightly, 0.0005 for token 5, and tanh keeps it between
        // -1 and 1. The output is the second of the two state layers.
        kestrune::test::writeTorchTestModel(
            folder / "Decoder.mlmodelc",
            TestModel{R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    token = inputs["targets"].float().reshape(1, 1, 1) / 10000.0
    h = torch.tanh(inputs["h_in"] + token)
    c = torch.tanh(inputs["c_in"] + token)
    return {"decoder": h[1].reshape(1, 1, 640), "h_out": h, "c_out": c}
)",
                      {{"targets", TestFeatureType::int32, {1, 1}},
                       {"target_length", TestFeatureType::int32, {1}},
                       {"h_in", TestFeatureType::float32, {2, 1, 640}},
                       {"c_in", TestFeatureType::float32, {2, 1, 640}}},
                      {{"decoder", TestFeatureType::float32, {1, 1, 640}},
                       {"h_out", TestFeatureType::float32, {2, 1, 640}},
                       {"c_out", TestFeatureType::float32, {2, 1, 640}}}});
        // Channel 0 is enough because the encoder made all channels equal. The decoder step
        // affects only the probability, never the token: its mean lies between -1 and 1, so the
        // result stays between about 0.73 and 0.95.
        kestrune::test::writeTorchTestModel(
            folder / "JointDecisionv3.mlmodelc",
            TestModel{R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    value = inputs["encoder_step"][0, 0, 0]
    blank = torch.full_like(value, 8192.0)
    token = torch.where(value >= 0.25, torch.full_like(value, 5.0), blank)
    prob = torch.sigmoid(inputs["decoder_step"].mean() + 2.0)
    ids = torch.stack([token, blank]).int()
    logits = torch.tensor([3.0, 1.0])
    return {"token_id": token.int().reshape(1, 1, 1), "token_prob": prob.reshape(1, 1, 1),
            "duration": torch.ones(1, 1, 1).int(), "top_k_ids": ids, "top_k_logits": logits}
)",
                      {{"encoder_step", TestFeatureType::float32, {1, 1024, 1}},
                       {"decoder_step", TestFeatureType::float32, {1, 640, 1}}},
                      {{"token_id", TestFeatureType::int32, {1, 1, 1}},
                       {"token_prob", TestFeatureType::float32, {1, 1, 1}},
                       {"duration", TestFeatureType::int32, {1, 1, 1}},
                       {"top_k_ids", TestFeatureType::int32, {2}},
                       {"top_k_logits", TestFeatureType::float32, {2}}}});
    }
};

// A temporary data folder and models root, and a loopback model hub the
// package fetches from (nothing is served until serveCheckpoint()).
class ParakeetModelHubTest : public testing::Test {
protected:
    // Members are initialized before this body runs, so savedOverride_ already holds the override
    // cleared here. With that gone, the address comes from the environment set below.
    ParakeetModelHubTest() { kestrune::ModelRegistry::restoreBaseURLOverride(std::nullopt); }
    ~ParakeetModelHubTest() override {
        kestrune::ModelRegistry::restoreBaseURLOverride(savedOverride_);
    }

    // A checkpoint of the version-3 recognizer's sizes whose joint network
    // says "hello" on every frame.
    static kestrune::test::ParakeetTestCheckpointShape helloOnEveryFrame() {
        // Token 5 has the same text as in the "hello" vocabulary above, but here it is said on
        // silent frames too, so the word can repeat in a result.
        kestrune::test::ParakeetTestCheckpointShape shape =
            kestrune::test::ParakeetTestCheckpointShape::recognizerV3();
        shape.tokenOnEveryFrame = 5;
        shape.namedPieces = {{5, "\u2581hello"}};
        return shape;
    }

    // Serves the publisher's v3 checkpoint the package makes its model
    // folder from: `listed` as the hub lists it, `served` as it sends it.
    void serveCheckpoint(const std::map<std::string, std::string>& listed,
                         const std::map<std::string, std::string>& served) {
        // The maps differ when a test wants damaged bytes: the hub then lists the hash of the good
        // file and sends another, which the download must notice.
        kestrune::test::ParakeetTestCheckpoint::serve(hub_, checkpointRepository(), listed, served);
    }
    void serveCheckpoint(const std::map<std::string, std::string>& files) {
        serveCheckpoint(files, files);
    }

    static std::string checkpointRepository() {
        return kestrune::test::ParakeetTestCheckpoint::repository(
            kestrune::ml::CheckpointFamily::parakeetTdt);
    }

    // Empty when no override was set; restoring that leaves the process without one again.
    const std::optional<std::string> savedOverride_ = kestrune::ModelRegistry::baseURLOverride();
    // Declared before registry_, which reads its address, and so also destroyed after it.
    kestrune::test::LoopbackModelHub hub_;
    const QTemporaryDir root_;
    const std::filesystem::path rootPath_{root_.path().toStdString()};
    // Only a path: the fixture does not create the folder, so a test starts without a models root.
    const std::filesystem::path modelsRoot_ = rootPath_ / "Models";
    const std::filesystem::path modelFolder_ = modelsRoot_ / ParakeetTestModels::folderName;
    ScopedEnvironmentVariable registry_{"REGISTRY_URL", QByteArray::fromStdString(hub_.baseURL())};
    ScopedEnvironmentVariable modelRegistry_{"MODEL_REGISTRY_URL", std::nullopt};
    // Lies beside the models root and not in it, so data written there cannot appear among the
    // models.
    ScopedEnvironmentVariable dataHome_{"XDG_DATA_HOME",
                                        QByteArray::fromStdString((rootPath_ / "data").string())};
};

} // namespace dantrel::test
