/*
 * Runs AsrManager on real TorchScript models small enough to follow by hand. The fixture writes
 * four models and a vocabulary to a cache folder and loads them as a version-3 set. Audio is
 * synthetic: a frame filled with the value 5.0 is averaged to 5.0 by the front end, copied across
 * the encoder width and rounded by the joint network to token id 5, while silence becomes blank. A
 * test can thus place a word at a chosen frame and check the text that comes out.
 */
#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "ParakeetModelHubTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrune {
namespace {

using test::TestFeatureType;
using test::TestModel;

// A front end that averages each encoder frame's 1280 samples.
const TestModel preprocessor{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    signal = inputs["audio_signal"]
    padded = torch.cat([signal, torch.zeros(1, 640)], 1)
    mel = padded.reshape(1, 188, 1280).mean(2).reshape(1, 1, 188)
    return {"mel": mel, "mel_length": inputs["audio_length"] + 0}
)",
    {{"audio_signal", TestFeatureType::float32, {1, 240000}},
     {"audio_length", TestFeatureType::int32, {1}}},
    {{"mel", TestFeatureType::float32, {1, 1, 188}}, {"mel_length", TestFeatureType::int32, {1}}},
};

// Every frame's average repeated over the encoder width, [1, 1024, T].
const TestModel encoder{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    encoder = inputs["mel"].expand(1, 1024, 188) + 0.0
    length = torch.div(inputs["mel_length"] + 1279, 1280, rounding_mode="floor")
    return {"encoder": encoder, "encoder_length": length}
)",
    {{"mel", TestFeatureType::float32, {1, 1, 188}}, {"mel_length", TestFeatureType::int32, {1}}},
    {{"encoder", TestFeatureType::float32, {1, 1024, 188}},
     {"encoder_length", TestFeatureType::int32, {1}}},
};

// A two-layer LSTM step over a token embedding that is the id scaled.
const TestModel decoder{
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
    return {"decoder": h_new[1].reshape(1, 1, 640), "h_out": h_new, "c_out": c_new}
)",
    {{"targets", TestFeatureType::int32, {1, 1}},
     {"target_length", TestFeatureType::int32, {1}},
     {"h_in", TestFeatureType::float32, {2, 1, 640}},
     {"c_in", TestFeatureType::float32, {2, 1, 640}}},
    {{"decoder", TestFeatureType::float32, {1, 1, 640}},
     {"h_out", TestFeatureType::float32, {2, 1, 640}},
     {"c_out", TestFeatureType::float32, {2, 1, 640}}},
};

// A frame whose value is at least 0.5 says the token of that (rounded)
// id; any other frame is blank. The top two candidates are the token and
// the blank.
const TestModel joint{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    value = inputs["encoder_step"][0, 0, 0]
    blank = torch.full_like(value, 8192.0)
    token = torch.where(value >= 0.5, torch.round(value), blank)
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
     {"top_k_logits", TestFeatureType::float32, {2}}},
};

// A version-3 set of small TorchScript models with the real feature names,
// loaded through the model-set code from its cache folder.
class AsrManagerTorchScriptTests : public test::ParakeetModelHubTest {
protected:
    AsrManagerTorchScriptTests() {
        const std::filesystem::path folder = models_ / "parakeet-tdt-0.6b-v3";
        // The front end adds 640 zeros to the 240000 samples, which gives 240640 = 188 * 1280, so
        // the reshape into frames works out.
        test::writeTorchTestModel(folder / "Preprocessor.mlmodelc", preprocessor);
        // The length stays in samples up to the encoder, which rounds it up to frames: (16000 +
        // 1279) / 1280 gives 13.
        test::writeTorchTestModel(folder / "Encoder.mlmodelc", encoder);
        // The decoder hands the second layer's hidden state to the joint network and returns both
        // layers as the new state, so it needs a state made for two layers.
        test::writeTorchTestModel(folder / "Decoder.mlmodelc", decoder);
        // The joint network reads the first encoder value alone to pick the token. The decoder
        // output affects only the probability.
        test::writeTorchTestModel(folder / "JointDecisionv3.mlmodelc", joint);
        writeFile(folder / "parakeet_vocab.json",
                  R"(["<unk>", "\u2581x1", "\u2581x2", "\u2581x3", "\u2581x4", "\u2581hello",
                      "\u2581x6", "\u2581world"])");
        // Has to come last, since loading reads the files written above.
        models = AsrModels::load(folder);
    }

    // Silence with one frame (80 ms) of each token id's value.
    static std::vector<float> speech(std::int64_t count,
                                     const std::vector<std::pair<std::int64_t, float>>& frames) {
        std::vector<float> samples(std::size_t(count), 0.0F);
        for (const auto& [frame, value] : frames) {
            // Frame 8 covers samples 10240 to 11519. The caller must keep (frame + 1) * 1280
            // within count, because fill_n does not check the end.
            std::fill_n(samples.begin() + frame * 1280, 1280, value);
        }
        return samples;
    }

    // Optional because the set can be loaded only in the constructor body, once its files exist.
    std::optional<AsrModels> models;
};

TEST_F(AsrManagerTorchScriptTests, OneWindowIsTranscribedWithAndWithoutALanguage) {
    AsrManager manager(ASRConfig{}, models);
    EXPECT_TRUE(manager.isAvailable());
    // With a language the joint network's top candidates can be filtered by script. Both words are
    // in Latin letters, so the English hint must not change the result.
    for (const std::optional<Language> language :
         {std::optional<Language>(), std::optional<Language>(Language::english)}) {
        TdtDecoderState state = TdtDecoderState::make(manager.decoderLayerCount());

        const ASRResult result =
            manager.transcribe(speech(16000, {{3, 5.0F}, {8, 7.0F}}), state, language);

        EXPECT_EQ(result.text, "hello world");
        ASSERT_EQ(result.tokenTimings->size(), 2u);
        EXPECT_EQ(result.tokenTimings->front().tokenId, 5);
        // The decoder output lies between -1 and 1, so the probability is above sigmoid(1), about
        // 0.73, whatever the state.
        EXPECT_GT(result.confidence, 0.5F);
        EXPECT_EQ(result.duration, 1.0);
        // The last token spoken, from frame 8. The blank frames after it do not replace it.
        EXPECT_EQ(state.lastToken, 7);
    }
}

TEST_F(AsrManagerTorchScriptTests, LongAudioIsTranscribedChunkByChunk) {
    // 320000 samples are 250 frames, more than the 188 of one window. Frame 220 starts at sample
    // 281600, beyond the first 240000, so the second word can only come from a later chunk.
    AsrManager manager(ASRConfig{}, models);
    TdtDecoderState state = TdtDecoderState::make(2);

    // Frame 50 lies in the first chunk only, frame 220 in the second only.
    const ASRResult result = manager.transcribe(speech(320000, {{50, 5.0F}, {220, 7.0F}}), state);

    // Each word has to appear once and in order, which shows that the chunk's frames were set back
    // to their place in the whole audio when the parts were joined.
    EXPECT_EQ(result.text, "hello world");
    EXPECT_EQ(result.duration, 20.0);
}

} // namespace
} // namespace kestrune
