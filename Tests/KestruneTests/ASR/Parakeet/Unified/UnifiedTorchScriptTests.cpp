/*
 * Runs both recognizers on real TorchScript files, covering what in-process models skip: finding
 * the files in the cache folder, downloading them, and loading them by name. The streaming test
 * writes its models to the folder and must not touch the hub, while the download tests serve a
 * repository and check which encoder was requested. The script models chain like the real ones,
 * from audio to frames to token ids, so the transcript follows from the ramp that is fed in.
 */
#include "ASR/Parakeet/ParakeetModelHubTest.h"
#include "Kestrune/ASR/Parakeet/Unified/StreamingUnifiedAsrManager.h"
#include "Kestrune/ASR/Parakeet/Unified/UnifiedAsrManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {

using test::TestFeatureType;
using test::TestModel;

// Small TorchScript models under the real feature names: every encoder
// frame holds the sample at its start, and the joint emits frame * 4 once
// per frame.
const TestModel preprocessor{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    audio = inputs["audio_signal"]
    frames = audio[:, ::1280]
    return {"mel": frames.reshape(1, 1, frames.size(1)), "mel_length": inputs["audio_length"]}
)",
    {{"audio_signal", TestFeatureType::float32, {1, 122880}},
     {"audio_length", TestFeatureType::int32, {1}}},
    {{"mel", TestFeatureType::float32, {1, 1, 96}}, {"mel_length", TestFeatureType::int32, {1}}},
};

// Turns the length from samples into frames, rounded up, so 33280 samples give 26. Adding 0
// produces a new tensor instead of handing the input back.
const TestModel encoder{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    length = (inputs["mel_length"] + 1279) // 1280
    return {"encoder": inputs["mel"] + 0, "encoder_length": length.int()}
)",
    {{"mel", TestFeatureType::float32, {1, 1, 96}}, {"mel_length", TestFeatureType::int32, {1}}},
    {{"encoder", TestFeatureType::float32, {1, 1, 96}},
     {"encoder_length", TestFeatureType::int32, {1}}},
};

// Echoes the last token as a float for the joint to compare. The state is 640 wide because the
// tests below pass the catalogue configuration unchanged.
const TestModel decoder{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    token = inputs["targets"].float().reshape(1, 1, 1)
    return {"decoder": token, "h_out": inputs["h_in"] + 1, "c_out": inputs["c_in"] + 0}
)",
    {{"targets", TestFeatureType::int32, {1, 1}},
     {"target_length", TestFeatureType::int32, {1}},
     {"h_in", TestFeatureType::float32, {2, 1, 640}},
     {"c_in", TestFeatureType::float32, {2, 1, 640}}},
    {{"decoder", TestFeatureType::float32, {1, 1, 1}},
     {"h_out", TestFeatureType::float32, {2, 1, 640}},
     {"c_out", TestFeatureType::float32, {2, 1, 640}}},
};

// Frame 3 proposes token 12. Once the decoder echoes 12 the proposal equals the last token and the
// joint answers blank, 1024, which ends the frame. The float comparison is exact for such small
// whole numbers.
const TestModel joint{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    token = inputs["encoder_step"] * 4
    blank = torch.full_like(token, 1024.0)
    chosen = torch.where(inputs["decoder_step"] == token, blank, token)
    return {"token_id": chosen.int(), "token_prob": torch.full_like(token, 0.5)}
)",
    {{"encoder_step", TestFeatureType::float32, {1, 1, 1}},
     {"decoder_step", TestFeatureType::float32, {1, 1, 1}}},
    {{"token_id", TestFeatureType::int32, {1, 1, 1}},
     {"token_prob", TestFeatureType::float32, {1, 1, 1}}},
};

class UnifiedTorchScriptTests : public test::ParakeetModelHubTest {
protected:
    // Covers ids 0 to 1023; the blank id 1024 has no piece. The leading U+2581 marks the start of
    // a word, which is why the transcripts have spaces between the pieces.
    static std::string vocabulary() {
        nlohmann::json pieces = nlohmann::json::object();
        for (int id = 0; id < 1024; ++id) {
            pieces[std::to_string(id)] = "\u2581t" + std::to_string(id);
        }
        return pieces.dump();
    }

    // Gives sample i the value i / 1280 in whole numbers, so that the encoder frames count 0, 1, 2
    // and so on.
    static std::vector<float> ramp(std::int64_t count) {
        std::vector<float> samples;
        for (std::int64_t index = 0; index < count; ++index) {
            samples.push_back(static_cast<float>(index / 1280));
        }
        return samples;
    }

    // The folder the recognizers look for below the models directory they are given. models_
    // belongs to the base class and is therefore ready when this is initialized.
    const std::filesystem::path folder_ = models_ / "parakeet-unified-en-0.6b";
};

TEST_F(UnifiedTorchScriptTests, StreamingRecognizerLoadsItsCachedFolder) {
    test::writeTorchTestModel(folder_ / "parakeet_unified_preprocessor.mlmodelc", preprocessor);
    test::writeTorchTestModel(folder_ / "parakeet_unified_encoder_streaming_70_13_13_int8.mlmodelc",
                              encoder);
    test::writeTorchTestModel(folder_ / "parakeet_unified_decoder.mlmodelc", decoder);
    test::writeTorchTestModel(folder_ / "parakeet_unified_joint_decision_single_step.mlmodelc",
                              joint);
    writeFile(folder_ / "vocab.json", vocabulary());

    StreamingUnifiedAsrManager manager(std::nullopt, UnifiedConfig::catalogue(),
                                       UnifiedEncoderPrecision::int8);
    manager.loadModels(models_, std::nullopt, {});
    // With the complete set in the cache, loading must not send a single request.
    EXPECT_TRUE(hub_.requestPaths().empty());

    // The smallest amount that fills a window: 13 frames to decode and 13 of look-ahead.
    manager.appendSamples(ramp(33280));
    manager.processBufferedAudio();
    // Only frames 0 to 12 are decoded so far, and 12 * 4 = 48 is the last id.
    EXPECT_EQ(manager.getPartialTranscript(), "t0 t4 t8 t12 t16 t20 t24 t28 t32 t36 t40 t44 t48");
    const std::string text = manager.finish();
    // finish() decodes the look-ahead that was held back, frames 13 to 25, so the last ids are 24
    // * 4 and 25 * 4.
    EXPECT_TRUE(text.ends_with("t96 t100"));
    const std::vector<TokenTiming> timings = manager.consumeTokenTimings();
    // One token for each of the 26 frames, so none was lost or doubled between the partial result
    // and the flush.
    ASSERT_EQ(timings.size(), 26U);
    EXPECT_FLOAT_EQ(timings.back().confidence, 0.5F);
    // A frame lasts 1280 samples at 16 kHz, or 0.08 s, and the last token sits on frame 25.
    EXPECT_DOUBLE_EQ(timings.back().startTime, 25 * 0.08);
}

TEST_F(UnifiedTorchScriptTests, OfflineRecognizerDownloadsTheOfflineVariant) {
    // The offline encoder carries no context suffix in its name, unlike the streaming one.
    serve(Repo::parakeetUnified,
          {"parakeet_unified_preprocessor.mlmodelc", "parakeet_unified_encoder_int8.mlmodelc",
           "parakeet_unified_decoder.mlmodelc",
           "parakeet_unified_joint_decision_single_step.mlmodelc"},
          {{"vocab.json", vocabulary()}, {"metadata.json", "{}"}});

    UnifiedAsrManager manager(std::nullopt, UnifiedConfig::catalogue(),
                              UnifiedEncoderPrecision::int8);
    manager.loadModels(models_, std::nullopt, {});

    // A request for a file inside the encoder folder shows that this variant was downloaded, not
    // merely listed.
    EXPECT_GE(fileRequests(Repo::parakeetUnified, "parakeet_unified_encoder_int8.mlmodelc/" +
                                                      std::string(test::testModelFileName)),
              1U);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "parakeet_unified_encoder_int8.mlmodelc"));
    // Without audio the loaded recognizer returns an empty transcript.
    EXPECT_EQ(manager.finish(), "");
}

} // namespace
} // namespace kestrune

namespace kestrune {
namespace {

TEST_F(UnifiedTorchScriptTests, StreamingRecognizerDownloadsWhenItsEncoderIsMissing) {
    // The fp16 encoder has no precision suffix, whereas the int8 one ends in _int8.
    serve(Repo::parakeetUnified,
          {"parakeet_unified_preprocessor.mlmodelc",
           "parakeet_unified_encoder_streaming_70_13_13.mlmodelc",
           "parakeet_unified_decoder.mlmodelc",
           "parakeet_unified_joint_decision_single_step.mlmodelc"},
          {{"vocab.json", vocabulary()}, {"metadata.json", "{}"}});
    // Only the encoder of the precision is looked for: the 8-bit one does
    // not stand in for it.
    place(folder_, {"parakeet_unified_encoder_streaming_70_13_13_int8.mlmodelc"}, {});

    StreamingUnifiedAsrManager manager(std::nullopt, UnifiedConfig::catalogue(),
                                       UnifiedEncoderPrecision::fp16);
    manager.loadModels(models_, std::nullopt, {});

    // If the cached 8-bit encoder were accepted, this count would stay at 0.
    EXPECT_GE(fileRequests(Repo::parakeetUnified,
                           "parakeet_unified_encoder_streaming_70_13_13.mlmodelc/" +
                               std::string(test::testModelFileName)),
              1U);
    EXPECT_EQ(manager.finish(), "");
}

} // namespace
} // namespace kestrune
