/*
 * Runs StreamingNemotronAsrManager from audio to text on tiny TorchScript models whose output can
 * be worked out by hand. The encoder script derives frame values from its cache length, and the
 * later scripts turn a frame value into a token or a blank, so the expected text shows which
 * chunks and which models took part. Two model sets are written to disk on first use and shared by
 * the tests of one process: a split decoder and joint pair, and a fused model next to a pair that
 * fails when run. The last test serves the fused set through the fixture's hub to check download
 * and reuse.
 */
#include "ASR/Parakeet/ParakeetModelHubTest.h"
#include "Kestrune/ASR/Parakeet/Streaming/NemotronChunkSize.h"
#include "Kestrune/ASR/Parakeet/Streaming/StreamingNemotronAsrManager.h"
#include "Kestrune/ML/MLModelError.h"
#include "Kestrune/Repo.h"
#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kestrune {
namespace {
namespace streamingNemotronAsrManagerTorchScriptTests {

using test::TestFeatureType;
using test::TestModel;

// A 560 ms model set in miniature: two mel rows, a window of 56 + 9
// frames, three encoder frames of width 2, a prediction network of width 3
// and a vocabulary of four pieces with the blank at 4.
const std::string metadata = R"({"sample_rate": 16000, "mel_features": 2,
    "chunk_mel_frames": 56, "chunk_ms": 560, "pre_encode_cache": 9, "total_mel_frames": 65,
    "vocab_size": 4, "blank_idx": 4, "encoder_dim": 2, "decoder_hidden": 3,
    "decoder_layers": 1, "cache_channel_shape": [1, 1, 1, 2], "cache_time_shape": [1, 1, 2, 1]})";
// Pieces 0 and 2 begin a word, so their mark turns into a space except at the start of the text:
// ids 0, 1, 2 read "ab c".
const std::string vocabulary = R"({"0": "▁a", "1": "b", "2": "▁c", "3": "d"})";

// The mel values vary with the audio, but the encoder script never reads them. Only the shapes
// have to fit: 8960 samples go in and 56 frames come out, which is 160 samples a frame.
const TestModel preprocessor{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    level = inputs["audio"].sum() + inputs["audio_length"].float().sum()
    return {"mel": torch.zeros(1, 2, 56) + level}
)",
    {{"audio", TestFeatureType::float32, {1, 8960}}, {"audio_length", TestFeatureType::int32, {1}}},
    {{"mel", TestFeatureType::float32, {1, 2, 56}}},
};

// Frame t of the output holds t + 10 * (cache length - 1): 0, 1, 2 on the
// first chunk, 10, 11, 12 on the second.
const TestModel encoder{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    offset = (inputs["cache_len"].float() - 1.0) * 10.0
    frames = torch.arange(3).float().reshape(1, 1, 3) + offset.reshape(1, 1, 1)
    assert int(inputs["mel_length"][0]) == 65
    return {"encoded": frames.expand(1, 2, 3).contiguous(),
            "cache_channel_out": inputs["cache_channel"] + 1.0,
            "cache_time_out": inputs["cache_time"] + 1.0,
            "cache_len_out": inputs["cache_len"] + 1}
)",
    {{"mel", TestFeatureType::float32, {1, 2, 65}},
     {"mel_length", TestFeatureType::int32, {1}},
     {"cache_channel", TestFeatureType::float32, {1, 1, 1, 2}},
     {"cache_time", TestFeatureType::float32, {1, 1, 2, 1}},
     {"cache_len", TestFeatureType::int32, {1}}},
    {{"encoded", TestFeatureType::float32, {1, 2, 3}},
     {"cache_channel_out", TestFeatureType::float32, {1, 1, 1, 2}},
     {"cache_time_out", TestFeatureType::float32, {1, 1, 2, 1}},
     {"cache_len_out", TestFeatureType::int32, {1}}},
};

// Both the decoder and the fused model read this list while they are being initialised. It has to
// stay above them, because globals of one source file are initialised in the order of their
// definitions.
const std::vector<test::TestFeature> predictionInputs{
    {"token", TestFeatureType::int32, {1, 1}},
    {"token_length", TestFeatureType::int32, {1}},
    {"h_in", TestFeatureType::float32, {1, 1, 3}},
    {"c_in", TestFeatureType::float32, {1, 1, 3}}};

// Passes the token id through as its output, which is how the joint script can compare the last
// token with the frame. The h and c states grow by one per call, but no script feeds them into the
// logits, so they have no effect on the text.
const TestModel decoder{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    token = inputs["token"].float().reshape(1, 1, 1)
    return {"decoder_out": token.expand(1, 3, 1).contiguous(),
            "h_out": inputs["h_in"] + 1.0, "c_out": inputs["c_in"] + 1.0}
)",
    predictionInputs,
    {{"decoder_out", TestFeatureType::float32, {1, 3, 1}},
     {"h_out", TestFeatureType::float32, {1, 1, 3}},
     {"c_out", TestFeatureType::float32, {1, 1, 3}}},
};

// Emits the frame's value modulo 4 unless it was the last token, then a blank.
const TestModel joint{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frame = int(inputs["encoder"][0, 0, 0]) % 4
    last = int(inputs["decoder"][0, 0, 0])
    logits = torch.zeros(1, 1, 1, 5)
    if frame == last:
        logits[0, 0, 0, 4] = 1.0
    else:
        logits[0, 0, 0, frame] = 1.0
    return {"logits": logits}
)",
    {{"encoder", TestFeatureType::float32, {1, 2, 1}},
     {"decoder", TestFeatureType::float32, {1, 3, 1}}},
    {{"logits", TestFeatureType::float32, {1, 1, 1, 5}}},
};

// The fused model emits the frame's value plus 1 (modulo 4) once per frame.
const TestModel decoderJoint{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    frame = (int(inputs["encoder"][0, 0, 0]) + 1) % 4
    last = int(inputs["token"][0, 0])
    logits = torch.zeros(1, 1, 1, 5)
    if frame == last:
        logits[0, 0, 0, 4] = 1.0
    else:
        logits[0, 0, 0, frame] = 1.0
    return {"logits": logits, "h_out": inputs["h_in"] + 1.0, "c_out": inputs["c_in"] + 1.0}
)",
    {predictionInputs[0],
     predictionInputs[1],
     predictionInputs[2],
     predictionInputs[3],
     {"encoder", TestFeatureType::float32, {1, 2, 1}}},
    {{"logits", TestFeatureType::float32, {1, 1, 1, 5}},
     {"h_out", TestFeatureType::float32, {1, 1, 3}},
     {"c_out", TestFeatureType::float32, {1, 1, 3}}},
};

// Stands in for the split pair when the fused model is there: any call fails.
TestModel failing(TestModel model) {
    // Only the script of the copy is replaced. The declared inputs and outputs stay as they were,
    // so the model is written like the real one and the assertion fires only when it is run.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    assert False, "the split pair ran"
    return inputs
)";
    return model;
}

// Lays out the files the manager looks for, with the encoder one folder deeper than the rest. The
// metadata and the vocabulary are not written here but by modelSet, after this returns.
void writeModelSet(const std::filesystem::path& folder, bool fused) {
    test::writeTorchTestModel(folder / "preprocessor.mlmodelc", preprocessor);
    test::writeTorchTestModel(folder / "encoder" / "encoder_int8.mlmodelc", encoder);
    test::writeTorchTestModel(folder / "decoder.mlmodelc", fused ? failing(decoder) : decoder);
    test::writeTorchTestModel(folder / "joint.mlmodelc", fused ? failing(joint) : joint);
    if (fused) {
        test::writeTorchTestModel(folder / "decoder_joint.mlmodelc", decoderJoint);
    }
}

// Adds the two model sets, and a way to serve one of them, to the hub fixture. The tests share the
// sets until the suite ends, so a test must not change the files in them.
class StreamingNemotronAsrManagerTorchScriptTests : public test::ParakeetModelHubTest {
protected:
    // The process id in the name keeps test processes that run side by side out of each other's
    // folders, and the suffix keeps the fused and the split set apart.
    static std::filesystem::path modelSet(bool fused) {
        const std::filesystem::path folder =
            templateFolder().parent_path() /
            ("kestrune-nemotron-test-models-" + std::to_string(::getpid()) +
             (fused ? "-fused" : "-split"));
        // The vocabulary is the last file written, so its presence means the whole set was
        // finished. If it were written earlier, a set that broke off halfway would be taken as
        // complete by the next test.
        if (!std::filesystem::exists(folder / "tokenizer.json")) {
            writeModelSet(folder, fused);
            writeFile(folder / "metadata.json", metadata);
            writeFile(folder / "tokenizer.json", vocabulary);
        }
        return folder;
    }
    // Hides the base class's function of the same name, so the base teardown runs only through the
    // explicit call. That call comes last because modelSet still asks templateFolder() for its
    // path.
    static void TearDownTestSuite() {
        std::filesystem::remove_all(modelSet(false));
        std::filesystem::remove_all(modelSet(true));
        ParakeetModelHubTest::TearDownTestSuite();
    }

    // Exactly one chunk: 16000 samples a second for 0.56 s is 8960. Silence will do, since the
    // scripts' text depends on the number of chunks and not on the sound.
    static AudioPCMBuffer chunkOfAudio() {
        return AudioPCMBuffer::fromChannels(16000, {std::vector<float>(8960, 0.0F)}).value();
    }

    // Serves every file below `folder` as the repository's sub-path, with
    // a listing per directory.
    void serveTree(Repo repo, const std::filesystem::path& folder) {
        const std::string id = remotePath(repo);
        const std::string sub = subdirectory(NemotronChunkSize::ms2240);
        // The root listing names just one directory, so a client that walks the repository finds
        // the files only by going on into the sub-path.
        hub_.setListing(id, "",
                        nlohmann::json::array({{{"type", "directory"}, {"path", sub}}}).dump());
        serveDirectory(id, folder, sub);
    }

    // Walks the folder depth first. A listing holds only the direct children of its directory, and
    // each subdirectory gets a listing of its own through the recursive call.
    void serveDirectory(const std::string& id, const std::filesystem::path& local,
                        const std::string& remote) {
        nlohmann::json listing = nlohmann::json::array();
        for (const auto& entry : std::filesystem::directory_iterator(local)) {
            const std::string path = remote + "/" + entry.path().filename().string();
            if (entry.is_directory()) {
                listing.push_back({{"type", "directory"}, {"path", path}});
                serveDirectory(id, entry.path(), path);
            } else {
                const std::string body = readFile(entry.path());
                // The size is taken from the very bytes handed to the hub, so the listing and the
                // served file agree.
                listing.push_back({{"type", "file"}, {"path", path}, {"size", body.size()}});
                hub_.setFile(id, path, body);
            }
        }
        hub_.setListing(id, remote, listing.dump());
    }
};

TEST_F(StreamingNemotronAsrManagerTorchScriptTests, SplitPairDecodesAcrossChunks) {
    StreamingNemotronAsrManager manager(std::nullopt, NemotronChunkSize::ms560);
    manager.loadModelsFrom(modelSet(false));
    EXPECT_EQ(manager.displayName(), "Nemotron 0.6B (560ms)");
    EXPECT_EQ(manager.config().chunkSamples(), 8960);

    std::vector<std::string> partials;
    manager.setPartialCallback([&](const std::string& text) { partials.push_back(text); });
    // Two full chunks are waiting before the processing call, and one partial text is expected for
    // each. The second partial repeats the whole text so far, not just what is new.
    manager.appendAudio(chunkOfAudio());
    manager.appendAudio(chunkOfAudio());
    manager.processBufferedAudio();
    // Frames 0, 1, 2 then 10, 11, 12: "▁a", "b", "▁c", then "▁c" again is
    // skipped as the last token, "d", then "▁a".
    EXPECT_EQ(partials, (std::vector<std::string>{"ab c", "ab cd a"}));
    const std::vector<TokenTiming> timings = manager.getTokenTimings();
    ASSERT_EQ(timings.size(), 5U);
    // The chunks give three frames each, so the second one starts at frame 3. "d" comes from its
    // middle frame, value 11 (11 % 4 = 3), which is frame 4 of the stream and starts at 4 * 0.08 =
    // 0.32 s.
    EXPECT_DOUBLE_EQ(timings[3].startTime, 4 * 0.08);
    EXPECT_EQ(timings[3].token, "d");
    // Both chunks are used up by now, so finishing must neither lose nor repeat text.
    EXPECT_EQ(manager.finish(), "ab cd a");
}

TEST_F(StreamingNemotronAsrManagerTorchScriptTests, FusedModelIsUsedInsteadOfTheSplitPair) {
    StreamingNemotronAsrManager manager(std::nullopt, NemotronChunkSize::ms560);
    manager.loadModelsFrom(modelSet(true));
    // No processing call follows: finish() has to decode the buffered chunk itself.
    manager.appendAudio(chunkOfAudio());
    // Frames 0, 1, 2 give "b", "▁c", "d"; the split pair would fail.
    EXPECT_EQ(manager.finish(), "b cd");
}

TEST_F(StreamingNemotronAsrManagerTorchScriptTests, FirstLoadDownloadsAndSecondUsesTheCache) {
    // The repository always carries the fused model.
    const std::filesystem::path folder = modelSet(true);
    serveTree(Repo::nemotronStreaming2240, folder);

    StreamingNemotronAsrManager first;
    first.loadModels(models_, std::nullopt, {});
    // The set lands in a folder for the 2240 ms size, while the name checked below says 560 ms.
    // That matches chunk_ms in the served metadata, not the repository it came from.
    const std::filesystem::path local = models_ / "nemotron-streaming" / "2240ms";
    EXPECT_TRUE(std::filesystem::exists(local / "encoder" / "encoder_int8.mlmodelc" / "model.pt"));
    EXPECT_EQ(fileRequests(Repo::nemotronStreaming2240,
                           "nemotron_coreml_2240ms/encoder/encoder_int8.mlmodelc/model.pt"),
              1U);
    EXPECT_EQ(first.displayName(), "Nemotron 0.6B (560ms)");
    first.appendAudio(chunkOfAudio());
    EXPECT_EQ(first.finish(), "b cd");

    // Taken after the first manager is done, so the count must stay the same through the second
    // load. Even a request for a listing would break the check.
    const std::size_t requests = hub_.requests().size();
    StreamingNemotronAsrManager second;
    second.loadModels(models_, std::nullopt, {});
    EXPECT_EQ(hub_.requests().size(), requests);
    second.appendAudio(chunkOfAudio());
    EXPECT_EQ(second.finish(), "b cd");
}

} // namespace streamingNemotronAsrManagerTorchScriptTests
} // namespace
} // namespace kestrune
