/*
 * Loads the end-of-utterance streaming engine from disk and checks which folder, hub file and
 * token network it ends up using. Tiny TorchScript models are written once for the suite and then
 * copied into a folder for each test. Their token values are chosen so that the transcript tells
 * what ran: "five six" needs the reference networks and encoder caches carried from chunk to
 * chunk, "fused fusedsix" needs the fused network. Log lines and hub requests cover what the
 * transcript cannot show, such as whether anything was downloaded.
 */
#include "ASR/Parakeet/ParakeetModelHubTest.h"
#include "Kestrune/ASR/Parakeet/Streaming/StreamingEouAsrManager.h"
#include "Kestrune/ML/MLModelError.h"
#include "Support/RecordingLogSink.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrune {
namespace {
namespace streamingEouModelLoadingTests {

using test::TestFeatureType;
using test::TestModel;

// The encoder script spells this as the literal 8 in its expand call, so both must change
// together, or the output no longer has the declared encoded_output shape.
constexpr std::int64_t width = 8;

// Emits token 5 + the length cache on the first frame of every chunk and
// counts the length cache up, so each chunk's token shows that the engine
// fed the encoder the caches of the chunk before.
const TestModel streamingEncoder{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    length = inputs["cache_last_channel_len"]
    token = length.float() + 5.0 + inputs["audio_signal"].sum() * 0.0
    encoded = token.reshape(1, 1, 1).expand(1, 8, 3).contiguous()
    return {"encoded_output": encoded,
            "new_pre_cache": inputs["pre_cache"] + 0.0,
            "new_cache_last_channel": inputs["cache_last_channel"] + 1.0,
            "new_cache_last_time": inputs["cache_last_time"] + 0.0,
            "new_cache_last_channel_len": length + 1}
)",
    {{"audio_signal", TestFeatureType::float32, {1, 128, 17}},
     {"audio_length", TestFeatureType::int32, {1}},
     {"pre_cache", TestFeatureType::float32, {1, 128, 16}},
     {"cache_last_channel", TestFeatureType::float32, {17, 1, 70, 512}},
     {"cache_last_time", TestFeatureType::float32, {17, 1, 512, 8}},
     {"cache_last_channel_len", TestFeatureType::int32, {1}}},
    {{"encoded_output", TestFeatureType::float32, {1, width, 3}},
     {"new_pre_cache", TestFeatureType::float32, {1, 128, 16}},
     {"new_cache_last_channel", TestFeatureType::float32, {17, 1, 70, 512}},
     {"new_cache_last_time", TestFeatureType::float32, {17, 1, 512, 8}},
     {"new_cache_last_channel_len", TestFeatureType::int32, {1}}},
};

// The decoder output carries the last token itself: token 5 with a target_length of 1 fills all
// 640 values with 5, so the joint network can compare it with the encoder frame. The encoder gives
// all three frames of a chunk the same value. The first frame yields 5, the repeats compare equal
// and yield 1026, and the chunk adds one token instead of three.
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
    {{"encoder_step", TestFeatureType::float32, {1, width, 1}},
     {"decoder_step", TestFeatureType::float32, {1, 640, 1}}},
    {{"token_id", TestFeatureType::int32, {1, 1, 1}}},
};

// The fused network answers 100 above the frame's value, so its tokens
// differ from the reference networks' ones.
const TestModel fusedNetwork{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    candidate = inputs["encoder_step"][0, 0, 0] + 100.0
    last = inputs["targets"].float()[0, 0]
    token = torch.where(candidate == last, torch.full_like(candidate, 1026.0), candidate)
    return {"token_id": token.int().reshape(1, 1, 1),
            "h_out": inputs["h_in"] + 1.0, "c_out": inputs["c_in"] + 1.0}
)",
    {{"targets", TestFeatureType::int32, {1, 1}},
     {"h_in", TestFeatureType::float32, {1, 1, 640}},
     {"c_in", TestFeatureType::float32, {1, 1, 640}},
     {"encoder_step", TestFeatureType::float32, {1, width, 1}}},
    {{"token_id", TestFeatureType::int32, {1, 1, 1}},
     {"h_out", TestFeatureType::float32, {1, 1, 640}},
     {"c_out", TestFeatureType::float32, {1, 1, 640}}},
};

const std::string vocabulary =
    R"({"5": "\u2581five", "6": "\u2581six", "105": "\u2581fused", "106": "\u2581fusedsix"})";

// The end-of-utterance model set as TorchScript models with the real names
// and cache shapes, under a temporary data folder, with a loopback hub.
class StreamingEouModelLoadingTests : public test::ParakeetModelHubTest {
protected:
    static void SetUpTestSuite() {
        ParakeetModelHubTest::SetUpTestSuite();
        // Clears a folder left behind by an earlier process that had the same id.
        std::filesystem::remove_all(modelSet());
        test::writeTorchTestModel(modelSet() / "streaming_encoder.mlmodelc", streamingEncoder);
        test::writeTorchTestModel(modelSet() / "decoder.mlmodelc", predictionNetwork);
        test::writeTorchTestModel(modelSet() / "joint_decision.mlmodelc", jointNetwork);
        test::writeTorchTestModel(modelSet() / "decoder_joint_decision_fused.mlmodelc",
                                  fusedNetwork);
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(modelSet());
        ParakeetModelHubTest::TearDownTestSuite();
    }

    // The process id keeps test processes that run at the same time out of each other's folders.
    static std::filesystem::path modelSet() {
        return std::filesystem::temp_directory_path() /
               ("kestrune-eou-test-models-" + std::to_string(::getpid()));
    }

    // Where the default base folder puts the 160 ms set.
    std::filesystem::path defaultModelFolder() const {
        // The repeated name is first the base folder and then the repository folder inside it,
        // followed by the chunk size. Two parents up from here is therefore the base folder that
        // the download message names.
        return root_ / "data" / "Kestrune" / "Models" / "parakeet-eou-streaming" /
               "parakeet-eou-streaming" / "160ms";
    }

    static void placeModels(const std::filesystem::path& folder, bool withVocabulary,
                            bool withFused = false) {
        // Copying a directory creates the target itself but not its parents, so the folder has to
        // exist first.
        std::filesystem::create_directories(folder);
        for (const char* model :
             {"streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc"}) {
            // Each model is a directory; without the recursive option, subfolders inside it would
            // be left out.
            std::filesystem::copy(modelSet() / model, folder / model,
                                  std::filesystem::copy_options::recursive);
        }
        if (withFused) {
            std::filesystem::copy(modelSet() / "decoder_joint_decision_fused.mlmodelc",
                                  folder / "decoder_joint_decision_fused.mlmodelc",
                                  std::filesystem::copy_options::recursive);
        }
        if (withVocabulary) {
            writeFile(folder / "vocab.json", vocabulary);
        }
    }

    // Two 160 ms chunks through the engine; their transcript.
    static std::string recognizeTwoChunks(StreamingEouAsrManager& engine) {
        // 0.24 s is less than two 160 ms chunks laid end to end (0.32 s), yet the encoder is
        // expected to run twice on it. If it ran only once, the transcript would end after "five".
        engine.injectSilence(0.24);
        engine.processBufferedAudio();
        return engine.getPartialTranscript();
    }

    // Matches the whole message, not a part of it. A check that expects false would also pass
    // after a mere rewording in the engine, so each message needs another check that expects it to
    // be there.
    static bool logged(const test::RecordingLogSink& sink, const std::string& message) {
        const std::vector<std::string> messages = sink.messages("StreamingEOU");
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
};

TEST_F(StreamingEouModelLoadingTests, ACompleteFolderLoadsWithoutAnyRequest) {
    placeModels(defaultModelFolder(), true);
    const auto logs = test::RecordingLogSink::install();
    StreamingEouAsrManager engine({}, StreamingChunkSize::ms160, 1280, false);

    engine.loadModels();

    EXPECT_TRUE(hub_.requestPaths().empty());
    EXPECT_TRUE(logged(logs.sink(),
                       "Using cached Parakeet EOU models at " + defaultModelFolder().string()));
    EXPECT_TRUE(logged(logs.sink(),
                       "Loading TorchScript models from " + defaultModelFolder().string() + "..."));
    EXPECT_TRUE(logged(logs.sink(), "Models loaded successfully."));
    EXPECT_EQ(recognizeTwoChunks(engine), "five six");
    EXPECT_EQ(engine.finish(), "five six");
}

TEST_F(StreamingEouModelLoadingTests, AFolderLackingOnlyTheVocabularyDownloadsTheRepository) {
    placeModels(defaultModelFolder(), false);
    const std::string repository = remotePath(Repo::parakeetEou160);
    // The listing names the vocabulary alone, so the networks already in the folder must survive
    // the download: the hub has nothing to replace them with. The outer braces are the array, the
    // next pair the single file object, the innermost its keys and values.
    hub_.setListing(
        repository, "160ms",
        nlohmann::json::array(
            {{{"type", "file"}, {"path", "160ms/vocab.json"}, {"size", vocabulary.size()}}})
            .dump());
    hub_.setFile(repository, "160ms/vocab.json", vocabulary);
    const auto logs = test::RecordingLogSink::install();
    StreamingEouAsrManager engine({}, StreamingChunkSize::ms160, 1280, false);

    engine.loadModels();

    EXPECT_EQ(fileRequests(Repo::parakeetEou160, "160ms/vocab.json"), 1u);
    EXPECT_EQ(readFile(defaultModelFolder() / "vocab.json"), vocabulary);
    const std::filesystem::path base = defaultModelFolder().parent_path().parent_path();
    EXPECT_TRUE(logged(logs.sink(), "Downloading Parakeet EOU models to " + base.string() + "..."));
    EXPECT_EQ(recognizeTwoChunks(engine), "five six");
}

TEST_F(StreamingEouModelLoadingTests, TheFusedNetworkIsUsedOnlyWhenSwitchedOnAndPresent) {
    enum class Fused { absent, valid, broken };
    struct Case {
        std::optional<std::string> switchValue;
        Fused fused;
        std::string transcript;
        bool fusedMessage;
        bool warning;
    };
    // Only the value 1 switches the fused network on. The second row shows this with a broken
    // model: had "true" counted, loading would have thrown, as in the last block. In the fourth
    // row the frame values 5 and 6 become 105 and 106, hence the other words.
    const Case cases[] = {
        {std::nullopt, Fused::valid, "five six", false, false},
        {"true", Fused::broken, "five six", false, false},
        {"1", Fused::absent, "five six", false, true},
        {"1", Fused::valid, "fused fusedsix", true, false},
    };
    int index = 0;
    for (const Case& run : cases) {
        SCOPED_TRACE(run.switchValue.value_or("unset"));
        // A folder for each run, set0 to set3, keeps a fused model placed for one row from being
        // found by the next.
        const std::filesystem::path folder = root_ / ("set" + std::to_string(index++));
        placeModels(folder, true, run.fused == Fused::valid);
        if (run.fused == Fused::broken) {
            writeFile(folder / "decoder_joint_decision_fused.mlmodelc" / "description.json", "{");
        }
        // Set in every run, even to no value, and before the engine is built, so that a setting
        // from the outer environment does not decide the result.
        const test::EnvironmentOverride fusedSwitch("KESTR_EOU_FUSED", run.switchValue);
        const auto logs = test::RecordingLogSink::install();
        StreamingEouAsrManager engine({}, StreamingChunkSize::ms160, 1280, false);

        engine.loadModelsFromFolder(folder);

        EXPECT_EQ(recognizeTwoChunks(engine), run.transcript);
        EXPECT_EQ(logged(logs.sink(), "KESTR_EOU_FUSED=1: using fused decoder+joint_decision (1 "
                                      "dispatch per RNNT step)"),
                  run.fusedMessage);
        EXPECT_EQ(logged(logs.sink(), "KESTR_EOU_FUSED=1 set but "
                                      "decoder_joint_decision_fused.mlmodelc not found in " +
                                          folder.string() + "; using reference decoder+joint path"),
                  run.warning);
    }

    // A fused model that is switched on and present but unreadable is an error, not a reason to
    // fall back: the reference networks in this folder are complete, and loading still throws.
    const std::filesystem::path folder = root_ / "broken";
    placeModels(folder, true);
    writeFile(folder / "decoder_joint_decision_fused.mlmodelc" / "description.json", "{");
    const test::EnvironmentOverride fusedSwitch("KESTR_EOU_FUSED", "1");
    StreamingEouAsrManager engine({}, StreamingChunkSize::ms160, 1280, false);
    EXPECT_THROW(engine.loadModelsFromFolder(folder), ml::MLModelError);
}

} // namespace streamingEouModelLoadingTests
} // namespace
} // namespace kestrune
