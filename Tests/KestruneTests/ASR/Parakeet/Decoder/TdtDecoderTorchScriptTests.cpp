/*
 * Decodes a short utterance through TorchScript models that are written to disk and loaded back,
 * rather than through scripted callbacks. The prediction network derives its new state from the
 * old one, and the joint network derives its token from the frame number stored in the encoder
 * step, so the expected tokens follow from the input alone. The test then checks that the updated
 * LSTM state sits in the arrays the caller's state started with.
 */
#include "Kestrune/ASR/Parakeet/Decoder/TdtDecoderV3.h"
#include "Kestrune/ML/MLModel.h"
#include "Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;
using test::TestFeatureType;
using test::TestModel;

// Shared by the joint model's declared input, the encoder array and the decoder's configuration,
// which have to agree on the hidden size.
constexpr std::int64_t hidden = 8;

// A one-layer LSTM step over a token embedding that is the token id scaled.
const TestModel lstmDecoder{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    token = inputs["targets"].float().reshape(1, 1, 1) / 10000.0
    h = inputs["h_in"]
    c = inputs["c_in"]
    i = torch.sigmoid(token + h)
    f = torch.sigmoid(h)
    g = torch.tanh(token + 0.5)
    o = torch.sigmoid(c)
    c_new = f * c + i * g
    h_new = o * torch.tanh(c_new)
    return {"decoder": h_new.reshape(1, 1, 640), "h_out": h_new, "c_out": c_new}
)",
    {{"targets", TestFeatureType::int32, {1, 1}},
     {"target_length", TestFeatureType::int32, {1}},
     {"h_in", TestFeatureType::float32, {1, 1, 640}},
     {"c_in", TestFeatureType::float32, {1, 1, 640}}},
    {{"decoder", TestFeatureType::float32, {1, 1, 640}},
     {"h_out", TestFeatureType::float32, {1, 1, 640}},
     {"c_out", TestFeatureType::float32, {1, 1, 640}}},
};

// Emits 100 + frame on even frames and the blank on odd ones, with a
// probability taken from the decoder step.
const TestModel tdtJoint{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frame = inputs["encoder_step"][0, 0, 0]
    even = torch.remainder(frame, 2.0) == 0.0
    token = torch.where(even, frame + 100.0, torch.full_like(frame, 8192.0))
    prob = torch.sigmoid(inputs["decoder_step"].mean())
    token_id = token.int().reshape(1, 1, 1)
    duration = torch.ones_like(frame).reshape(1, 1, 1).int()
    return {"token_id": token_id, "token_prob": prob.reshape(1, 1, 1), "duration": duration}
)",
    {{"encoder_step", TestFeatureType::float32, {1, hidden, 1}},
     {"decoder_step", TestFeatureType::float32, {1, 640, 1}}},
    {{"token_id", TestFeatureType::int32, {1, 1, 1}},
     {"token_prob", TestFeatureType::float32, {1, 1, 1}},
     {"duration", TestFeatureType::int32, {1, 1, 1}}},
};

TEST(TdtDecoderTorchScriptTests, DecodesWithAnLstmPredictionNetworkWrittenInPlace) {
    const std::filesystem::path folder = test::temporaryTestFolder("models");
    test::writeTorchTestModel(folder / "Decoder", lstmDecoder);
    test::writeTorchTestModel(folder / "Joint", tdtJoint);
    const ml::MLModel decoderModel = ml::MLModel::load(folder / "Decoder");
    const ml::MLModel jointModel = ml::MLModel::load(folder / "Joint");

    MLMultiArray encoderOutput({1, 6, hidden}, MLMultiArrayDataType::float32);
    for (std::int64_t t = 0; t < 6; ++t) {
        for (std::int64_t h = 0; h < hidden; ++h) {
            // Time comes before hidden here, so frame t starts at t × 8. Every value of a frame is
            // its index, which the joint network reads from the first element.
            encoderOutput.setValue(t * hidden + h, static_cast<double>(t));
        }
    }
    ASRConfig config;
    config.encoderHiddenSize = hidden;
    TdtDecoderV3 decoder(config);
    TdtDecoderState state = TdtDecoderState::make(1);
    // The addresses are taken before decoding, so that the check afterwards can tell an in-place
    // update from a replaced array.
    const std::byte* hiddenMemory = state.hiddenState.dataPointer();
    const std::byte* cellMemory = state.cellState.dataPointer();

    const TdtHypothesis hypothesis =
        decoder.decodeWithTimings(encoderOutput, 6, 6, decoderModel, jointModel, state, 0, false, 0,
                                  std::nullopt, nullptr, std::nullopt, std::nullopt);

    // Duration bin 1 moves on by one frame, so frames 0 to 5 are visited in turn: 0, 2 and 4 give
    // 100, 102 and 104, while the odd frames give the blank.
    EXPECT_EQ(hypothesis.ySequence, (std::vector<int>{100, 102, 104}));
    EXPECT_EQ(hypothesis.timestamps, (std::vector<std::int64_t>{0, 2, 4}));
    // The cell starts at zero and gains a positive amount at each step, so the decoder step is
    // positive and its sigmoid lies above 0.5. Its values also stay below 1, which keeps the
    // probability under 1.
    for (const float confidence : hypothesis.tokenConfidences) {
        EXPECT_GT(confidence, 0.5f);
        EXPECT_LT(confidence, 1.0f);
    }
    // The LSTM state was written into the state's own arrays.
    EXPECT_EQ(state.hiddenState.dataPointer(), hiddenMemory);
    EXPECT_EQ(state.cellState.dataPointer(), cellMemory);
    // One check at the first element of the hidden state and one at the last of the cell state
    // show that the network's results arrived there, not just that the addresses stayed.
    EXPECT_NE(state.hiddenState.value(0), 0);
    EXPECT_NE(state.cellState.value(639), 0);
    EXPECT_EQ(state.lastToken, 104);
    // The decoder stopped at frame 6 of 6, so nothing is carried into a following call.
    EXPECT_EQ(state.timeJump, 0);
}

} // namespace
} // namespace kestrune
