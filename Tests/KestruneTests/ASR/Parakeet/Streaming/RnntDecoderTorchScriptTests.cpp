#include "Kestrune/ASR/Parakeet/Streaming/RnntDecoder.h"
#include "Kestrune/ML/MLModel.h"
#include "Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace rnntDecoderTorchScriptTests {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;
using test::TestFeatureType;
using test::TestModel;

constexpr std::int64_t hidden = 8;

// The prediction network's output is the last token everywhere; each step
// adds 1 to the hidden and 2 to the cell state.
const TestModel predictionNetwork{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    token = inputs["targets"].float().reshape(1, 1, 1) * inputs["target_length"].float()
    decoder = token.expand(1, 640, 1).contiguous()
    return {"decoder": decoder, "h_out": inputs["h_in"] + 1.0, "c_out": inputs["c_in"] + 2.0}
)",
    {{"targets", TestFeatureType::int32, {1, 1}},
     {"target_length", TestFeatureType::int32, {1}},
     {"h_in", TestFeatureType::float32, {1, 1, 640}},
     {"c_in", TestFeatureType::float32, {1, 1, 640}}},
    {{"decoder", TestFeatureType::float32, {1, 640, 1}},
     {"h_out", TestFeatureType::float32, {1, 1, 640}},
     {"c_out", TestFeatureType::float32, {1, 1, 640}}},
};

// Emits the frame's value unless it is the token just emitted, then a blank.
const TestModel jointNetwork{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frame = inputs["encoder_step"][0, 0, 0]
    last = inputs["decoder_step"][0, 0, 0]
    token = torch.where(frame == last, torch.full_like(frame, 1026.0), frame)
    return {"token_id": token.int().reshape(1, 1, 1)}
)",
    {{"encoder_step", TestFeatureType::float32, {1, hidden, 1}},
     {"decoder_step", TestFeatureType::float32, {1, 640, 1}}},
    {{"token_id", TestFeatureType::int32, {1, 1, 1}}},
};

TEST(RnntDecoderTorchScriptTests, DecodesWithTorchScriptNetworksOfTheSpecifiedInterface) {
    const std::filesystem::path folder = test::temporaryTestFolder("models");
    // The networks are saved and then loaded by path, so feature names, types and shapes have to
    // survive the round trip and match what the decoder asks for.
    test::writeTorchTestModel(folder / "decoder.mlmodelc", predictionNetwork);
    test::writeTorchTestModel(folder / "joint_decision.mlmodelc", jointNetwork);
    RnntDecoder decoder(ml::MLModel::load(folder / "decoder.mlmodelc"),
                        ml::MLModel::load(folder / "joint_decision.mlmodelc"));

    // Frame 0 emits 5, then a blank because 5 was just emitted. Frame 1 repeats 5 and gives a
    // blank at once. Frame 2 emits 7 and then a blank. Frame 3 holds 1024, which ends the
    // utterance, so the 9 is never decoded.
    const std::vector<float> frameValues{5, 5, 7, 1024, 9};
    const auto frames = static_cast<std::int64_t>(frameValues.size());
    MLMultiArray encoderOutput({1, hidden, frames}, MLMultiArrayDataType::float32);
    for (std::int64_t i = 0; i < hidden; ++i) {
        for (std::int64_t t = 0; t < frames; ++t) {
            // All channels of a frame get the same value; the joint network looks at channel 0
            // alone.
            encoderOutput.setValue(i * frames + t, frameValues[static_cast<std::size_t>(t)]);
        }
    }

    const RnntDecoder::DecodeResult result =
        decoder.decodeWithEOU(encoderOutput, 0, 0, std::nullopt);

    EXPECT_EQ(result.tokenIds, (std::vector<std::int64_t>{5, 7}));
    EXPECT_EQ(result.tokenFrames, (std::vector<std::int64_t>{0, 2}));
    EXPECT_TRUE(result.eouDetected);
    EXPECT_EQ(decoder.lastToken(), 7);
    // Two tokens were emitted, so h grew by 1 twice and c by 2 twice. The blank steps and the end
    // of utterance also ran the prediction network, but their states were not kept.
    EXPECT_EQ(decoder.hState().value(639), 2.0);
    EXPECT_EQ(decoder.cState().value(0), 4.0);
}

} // namespace rnntDecoderTorchScriptTests
} // namespace
} // namespace kestrune
