/*
 * Writes small generated checkpoints to a temporary folder, converts them and checks either the
 * resulting models or the error. For an intact checkpoint the converted preprocessor runs first
 * and its mel features and their length go on to the encoder. The failing cases alter the
 * generated files in memory, so the order is build, alter, write, convert. The fixture's methods
 * share the two folders, one for the checkpoint and one for the models.
 */
#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Kestrune/ASR/Parakeet/Conversion/ParakeetCheckpointConverter.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Support/ParakeetTestCheckpoint.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace kestrune {
namespace {
namespace parakeetCheckpointConverterTests {

using ml::MLDictionaryFeatureProvider;
using ml::MLFeatureDictionary;
using ml::MLFeatureValue;
using ml::MLModel;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;
using test::ParakeetTestCheckpoint;
using test::ParakeetTestCheckpointShape;
using testing::HasSubstr;

class ParakeetCheckpointConverterTests : public testing::Test {
protected:
    // Runs before each test and is called again by hand for each damaged checkpoint, so it has to
    // empty the folders as well as create them. remove_all accepts a path that does not exist.
    void SetUp() override {
        std::filesystem::remove_all(checkpoint_);
        std::filesystem::remove_all(models_);
        std::filesystem::create_directories(checkpoint_);
        std::filesystem::create_directories(models_);
    }
    void TearDown() override {
        std::filesystem::remove_all(checkpoint_);
        std::filesystem::remove_all(models_);
    }

    // Each stream is a temporary that closes at the end of its statement, so the file is complete
    // before convert reads it. Files not named in the map stay as they are.
    void write(const std::map<std::string, std::string>& files) const {
        for (const auto& [name, body] : files) {
            std::ofstream(checkpoint_ / name, std::ios::binary) << body;
        }
    }

    void convert() const {
        ParakeetCheckpointConverter::convert(*ParakeetCheckpoint::forRepo(Repo::parakeetV3),
                                             checkpoint_, models_);
    }

    // The encoder's frames of `samples` of a tone laid in a window of
    // `window` samples, and how many of them are valid.
    std::pair<std::vector<float>, int> encoded(int samples, int window) const {
        MLMultiArray audio({1, window}, MLMultiArrayDataType::float32);
        for (int i = 0; i < samples; ++i) {
            // The signal depends on the index alone, so calls with the same sample count and
            // different windows carry the same take.
            audio.setValue(i, 0.3 * std::sin(i * 0.07) + 0.1 * std::sin(i * 0.31));
        }
        MLMultiArray length({1}, MLMultiArrayDataType::int32);
        length.setValue(0, samples);
        const MLDictionaryFeatureProvider features =
            MLModel::load(models_ / "Preprocessor.mlmodelc")
                .prediction(MLDictionaryFeatureProvider(
                    MLFeatureDictionary{{"audio_signal", MLFeatureValue(audio)},
                                        {"audio_length", MLFeatureValue(length)}}));
        const MLDictionaryFeatureProvider frames =
            MLModel::load(models_ / "Encoder.mlmodelc")
                .prediction(MLDictionaryFeatureProvider(
                    MLFeatureDictionary{{"mel", *features.featureValue("mel")},
                                        {"mel_length", *features.featureValue("mel_length")}}));
        const MLMultiArray& output = *frames.featureValue("encoder")->multiArrayValue();
        const int valid =
            static_cast<int>(frames.featureValue("encoder_length")->multiArrayValue()->value(0));
        std::vector<float> values;
        // The flat index walks frames of shape[2] values from the start, so the loop keeps the
        // valid frames and drops those behind them. This relies on a batch of one.
        for (std::int64_t i = 0; i < valid * output.shape()[2]; ++i) {
            values.push_back(static_cast<float>(output.value(i)));
        }
        return {values, valid};
    }

    const std::filesystem::path checkpoint_ = test::temporaryTestFolder("checkpoint");
    const std::filesystem::path models_ = test::temporaryTestFolder("models");
};

// A take in a long window comes out as the same take alone: the frames past
// its end change nothing, as the recognizer relies on when it pads every
// window to its full length.
TEST_F(ParakeetCheckpointConverterTests, AShortTakeInALongWindowEncodesAsTheTakeAlone) {
    write(ParakeetTestCheckpoint::files(ParakeetTestCheckpointShape{}));
    convert();
    const auto [alone, aloneFrames] = encoded(16'000, 16'000);
    const auto [padded, paddedFrames] = encoded(16'000, 240'000);
    // The fixed count keeps the comparison from passing on nothing: with zero valid frames both
    // vectors could be empty and the loop below would not run.
    ASSERT_EQ(aloneFrames, 13);
    ASSERT_EQ(paddedFrames, aloneFrames);
    ASSERT_EQ(padded.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        ASSERT_NEAR(padded[i], alone[i], 1e-4F) << "value " << i;
    }
}

// What is wrong with a checkpoint is said, naming the file or the tensor,
// and nothing reads as a model folder.
TEST_F(ParakeetCheckpointConverterTests, ADamagedCheckpointSaysWhatIsWrong) {
    const ParakeetTestCheckpointShape shape;
    const auto intact = ParakeetTestCheckpoint::files(shape);
    struct Case {
        const char* damage;
        std::function<void(std::map<std::string, std::string>&)> apply;
        const char* said;
    };
    // A safetensors file begins with an eight-byte header length, then the JSON header. Cutting it
    // to 64 bytes leaves a length that points past the end, while replacing the byte at offset 8
    // spoils the start of the JSON and leaves the length right.
    const std::vector<Case> cases = {
        {"a tensor left out",
         [&](auto& files) {
             files = ParakeetTestCheckpoint::files(shape, {"encoder.layers.1.self_attn.bias_u"});
         },
         "the checkpoint has no tensor encoder.layers.1.self_attn.bias_u"},
        {"a header that runs past the end",
         [](auto& files) { files["model.safetensors"].resize(64); },
         "model.safetensors of the checkpoint is cut short"},
        {"a header that is not JSON",
         [](auto& files) { files["model.safetensors"].replace(8, 1, "#"); },
         "model.safetensors of the checkpoint has a malformed header"},
        {"data cut off the end",
         [](auto& files) {
             // Four bytes off the end leave the header whole, so it still parses and the error
             // comes from a tensor's byte range that passes the end of the file.
             files["model.safetensors"].resize(files["model.safetensors"].size() - 4);
         },
         "lies outside the file"},
        {"a configuration without the encoder's width",
         [](auto& files) {
             files["config.json"] = std::string(R"({"encoder_config": {"num_hidden_layers": 2}})");
         },
         "has no hidden_size"},
        {"a tokenizer that is not JSON", [](auto& files) { files["tokenizer.json"] = "{"; },
         "tokenizer.json of the checkpoint is not JSON"},
        {"no weights at all", [](auto& files) { files.erase("model.safetensors"); },
         "the checkpoint has no model.safetensors"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.damage);
        // write replaces only the files it is given. Without emptied folders the last case, which
        // erases model.safetensors from the map, would find the file of the case before it still
        // in place.
        SetUp();
        auto files = intact;
        test.apply(files);
        write(files);
        try {
            convert();
            // FAIL would return from the test and skip the remaining cases; ADD_FAILURE records
            // the failure and goes on.
            ADD_FAILURE() << "converted";
        } catch (const AsrModelsError& error) {
            EXPECT_EQ(error.errorCase(), AsrModelsError::Case::modelCompilationFailed);
            EXPECT_THAT(error.what(), HasSubstr(test.said));
        }
        EXPECT_FALSE(std::filesystem::exists(models_ / "parakeet_vocab.json"));
    }
}

// A tensor stored with another shape than the configuration gives is named
// with both shapes.
TEST_F(ParakeetCheckpointConverterTests, ATensorOfAnotherShapeNamesBoth) {
    ParakeetTestCheckpointShape shape;
    auto files = ParakeetTestCheckpoint::files(shape);
    nlohmann::json config = nlohmann::json::parse(files["config.json"]);
    // Only the configuration changes; the weights keep their 64 rows. The message gives the stored
    // shape first, [64, 32], and then the one the configuration leads to, [48, 32].
    config["encoder_config"]["intermediate_size"] = 48;
    files["config.json"] = config.dump();
    write(files);
    try {
        convert();
        FAIL() << "converted";
    } catch (const AsrModelsError& error) {
        EXPECT_THAT(error.what(),
                    HasSubstr("the checkpoint's tensor encoder.layers.0.feed_forward1.linear1."
                              "weight has the shape [64, 32], not [48, 32]"));
    }
}

} // namespace parakeetCheckpointConverterTests
} // namespace
} // namespace kestrune
