/*
 * Streams audio through a manager whose preprocessor and encoder are tiny TorchScript models with
 * predictable arithmetic, so the text, timings and cache contents can be worked out by hand.
 * Sample values travel unchanged: the preprocessor copies them into the mel, the encoder copies
 * one mel value into its output frames, and that number decides the token. The metadata, the
 * declared tensor shapes and the chunk size have to agree with each other, so changing one means
 * changing the rest.
 */
#include "ASR/Parakeet/Streaming/Nemotron/MultilingualTestModels.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

using Manager = StreamingNemotronMultilingualAsrManager;

// Chunks of four mel frames (640 samples); the mel repeats the audio.
const test::TestModel preprocessor{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"mel": inputs["audio"][:, :8].reshape(1, 2, 4)}
)",
    {{"audio", test::TestFeatureType::float32, {1, 640}},
     {"audio_length", test::TestFeatureType::int32, {1}}},
    {{"mel", test::TestFeatureType::float32, {1, 2, 4}}},
};

// Two frames that both hold the chunk's first mel value (the token the
// joint then names); every cache grows by 1 per run.
const test::TestModel encoder{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    e = inputs["mel"][0, 0, 2]
    return {"encoded": torch.zeros(1, 2, 2) + e,
            "cache_channel_out": inputs["cache_channel"] + 1.0,
            "cache_time_out": inputs["cache_time"] + 1.0,
            "cache_len_out": inputs["cache_len"] + 0}
)",
    {{"mel", test::TestFeatureType::float32, {1, 2, 6}},
     {"mel_length", test::TestFeatureType::int32, {1}},
     {"cache_channel", test::TestFeatureType::float32, {1, 1, 2, 2}},
     {"cache_time", test::TestFeatureType::float32, {1, 1, 2, 1}},
     {"cache_len", test::TestFeatureType::int32, {1}},
     {"prompt_id", test::TestFeatureType::int32, {1}}},
    {{"encoded", test::TestFeatureType::float32, {1, 2, 2}},
     {"cache_channel_out", test::TestFeatureType::float32, {1, 1, 2, 2}},
     {"cache_time_out", test::TestFeatureType::float32, {1, 1, 2, 1}},
     {"cache_len_out", test::TestFeatureType::int32, {1}}},
};

// total_mel_frames is the 2 cached frames plus the 4 of a chunk, which gives the encoder's mel
// shape {1, 2, 6}; index 2 in that input is therefore the chunk's own first frame. The two cache
// shapes repeat those the encoder declares.
const std::string metadata = R"({"chunk_mel_frames": 4, "mel_features": 2,
    "pre_encode_cache": 2, "total_mel_frames": 6, "vocab_size": 10, "blank_idx": 9,
    "decoder_layers": 1, "decoder_hidden": 3, "encoder_dim": 2,
    "cache_channel_shape": [1, 1, 2, 2], "cache_time_shape": [1, 1, 2, 1],
    "num_prompts": 4, "default_prompt_id": 3, "prompt_dictionary": {"de": 1, "fr": 2},
    "lang_tag_token_ids": [7, 8]})";

TEST(StreamingNemotronMultilingualAsrManagerTorchScriptTests, AStreamOfTwoChunksGivesItsWords) {
    const std::filesystem::path folder = test::temporaryTestFolder("multilingual-stream");
    std::filesystem::remove_all(folder);
    test::writeTextFile(folder / "metadata.json", metadata);
    test::writeTextFile(folder / "tokenizer.json", test::multilingualVocabulary);
    test::writeTorchTestModel(folder / "preprocessor.mlmodelc", preprocessor);
    test::writeTorchTestModel(folder / "encoder.mlmodelc", encoder);
    test::MultilingualTestModels::copy("decoder", folder / "decoder.mlmodelc");
    test::MultilingualTestModels::copy("joint", folder / "joint.mlmodelc");

    Manager manager;
    manager.loadModels(folder);
    std::vector<std::string> partials;
    manager.setPartialCallback([&partials](const std::string& text) { partials.push_back(text); });
    // Chunk 1 names token 0, chunk 2 token 1, and a short tail token 0.
    std::vector<float> samples(640, 0.0F);
    samples.insert(samples.end(), 640, 1.0F);
    samples.insert(samples.end(), 100, 0.0F);
    // The 1380 samples hold two full chunks (1280) and 100 left over. The text reaches the
    // callback while process returns an empty string; the leftover waits for
    // finishWithTokenTimings, so only two partials exist here.
    EXPECT_EQ(manager.process(samples), "");
    EXPECT_EQ(partials, (std::vector<std::string>{"Hallo", "Hallo Welt"}));

    const Manager::FinishResult result = manager.finishWithTokenTimings();
    EXPECT_EQ(result.text, "Hallo Welt Hallo");
    ASSERT_EQ(result.timings.size(), 3U);
    // Each chunk yields two encoder frames of 0.08, so chunk 2 begins at frame 2 and chunk 3 at
    // frame 4; a token's time counts from the start of the stream, not of its chunk.
    EXPECT_DOUBLE_EQ(result.timings[1].startTime, 2 * 0.08);
    EXPECT_DOUBLE_EQ(result.timings[2].startTime, 4 * 0.08);
    EXPECT_EQ(manager.lastDecodeStats(), (Manager::DecodeStats{3, std::nullopt, 3}));
    // The encoder adds 1 to this cache per run, so 3 shows that the cache began at zero and that
    // each of the three runs received the previous run's output.
    EXPECT_EQ(manager.streamState().cacheTime->value(0), 3);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kestrune
