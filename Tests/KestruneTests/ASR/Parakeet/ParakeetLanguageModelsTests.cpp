/*
 * Runs two compile-time pack descriptions through ParakeetLanguageModels against a loopback hub
 * and temporary folders. The fixture's constructor publishes the repository before a test body
 * runs; a test then either downloads from it or places model folders by hand. Results are judged
 * by what lies on disk, by the folder a loaded model came from, by logged messages and by the
 * hub's record of requests. Model files and vocabulary can come from different folders, and
 * several tests pin down which one is used.
 */
#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Kestrune/ASR/Parakeet/ParakeetLanguageModels.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/Download/OfflineError.h"
#include "ParakeetModelHubTest.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace parakeetLanguageModelsTests {

using test::RecordingLogSink;
using testing::Contains;
using testing::IsEmpty;

// A pack with a joint and a full-precision encoder beside the 8-bit one.
struct JointPack {
    // Differs from the 1024 of the other pack, so the blankId() checks show that the value comes
    // from the pack and is not a shared constant.
    static constexpr int blankId = 3072;
    static constexpr Repo repo = Repo::parakeetJa;
    static constexpr std::string_view displayName = "Test Japanese";
    static constexpr std::string_view logCategory = "TestJapanese";
    static constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
    static constexpr std::string_view encoderFile = "Encoder.mlmodelc";
    static constexpr std::string_view decoderFile = "Decoderv2.mlmodelc";
    static constexpr std::string_view vocabularyFile = "vocab.json";
    static constexpr std::optional<std::string_view> jointFile = "Jointerv2.mlmodelc";
    static constexpr bool hasFp32Encoder = true;
    static constexpr std::optional<std::string_view> fp32EncoderFile = "EncoderFp32.mlmodelc";
};

// A pack without a separate joint that claims a full-precision encoder but
// names none.
struct JointlessPack {
    static constexpr int blankId = 1024;
    // Both packs name the same repository and so share the folder parakeet-ja. What sets them
    // apart on disk is the vocabulary file and the joint.
    static constexpr Repo repo = Repo::parakeetJa;
    static constexpr std::string_view displayName = "Jointless";
    static constexpr std::string_view logCategory = "Jointless";
    static constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
    static constexpr std::string_view encoderFile = "Encoder.mlmodelc";
    static constexpr std::string_view decoderFile = "Decoderv2.mlmodelc";
    // Another name than vocab.json, so a folder holding just this vocabulary counts as complete
    // for this pack.
    static constexpr std::string_view vocabularyFile = "tokens.json";
    static constexpr std::optional<std::string_view> jointFile = std::nullopt;
    static constexpr bool hasFp32Encoder = true;
    // With no name to look for, a request for full precision ends at encoderFile, as
    // APackWithoutAJoint expects.
    static constexpr std::optional<std::string_view> fp32EncoderFile = std::nullopt;
};

using JointModels = ParakeetLanguageModels<JointPack>;
using JointlessModels = ParakeetLanguageModels<JointlessPack>;

// Everything the hub publishes as model folders, with both encoders and the joint. Tests that need
// a smaller set spell out their own list.
const std::vector<std::string> packModels{"Preprocessor.mlmodelc", "Encoder.mlmodelc",
                                          "EncoderFp32.mlmodelc", "Decoderv2.mlmodelc",
                                          "Jointerv2.mlmodelc"};

// Every model folder holds a copy of the same template, so the contents cannot show which encoder
// was chosen. The last component of the folder path can.
std::string fileName(const ml::MLModel& model) {
    return model.folder().filename().string();
}

// The constructor body runs after the base class is built, so hub_ is ready, and after
// SetUpTestSuite has written the template that serve() reads.
class ParakeetLanguageModelsTests : public test::ParakeetModelHubTest {
protected:
    ParakeetLanguageModelsTests() {
        // The two vocabularies differ in length, 4 against 2 pieces, so a size check also tells
        // which file was read.
        serve(Repo::parakeetJa, packModels,
              {{"vocab.json", vocabularyList(4)}, {"tokens.json", vocabularyList(2)}});
    }

    // Its last component is the folder name the pack's repository maps to. A load or download
    // given a sibling such as models_ / "japanese" still finds or puts the models here.
    const std::filesystem::path packFolder_ = models_ / "parakeet-ja";
};

TEST_F(ParakeetLanguageModelsTests, DownloadBothEncodersThenLoadTheFullPrecisionOne) {
    // Installed before the download because the messages checked at the end come from both the
    // download and the load.
    const auto logs = RecordingLogSink::install();

    const std::filesystem::path folder = JointModels::download(std::nullopt, false, true);

    EXPECT_EQ(folder, JointModels::defaultCacheDirectory());
    // The default location follows XDG_DATA_HOME, which the base fixture points at root_ / "data".
    // Without that override the test would write into the real data folder of the user.
    EXPECT_EQ(folder, root_ / "data" / "Kestrune" / "Models" / "parakeet-ja");
    EXPECT_TRUE(std::filesystem::exists(folder / "EncoderFp32.mlmodelc" / "model.pt"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Encoder.mlmodelc" / "model.pt"));
    EXPECT_TRUE(JointModels::modelsExist(folder));

    // Both encoders are on disk at this point, so the false passed here is what makes load() take
    // EncoderFp32.mlmodelc.
    const JointModels models = JointModels::load(folder, false);

    EXPECT_EQ(fileName(models.encoder()), "EncoderFp32.mlmodelc");
    ASSERT_TRUE(models.joint().has_value());
    EXPECT_EQ(fileName(*models.joint()), "Jointerv2.mlmodelc");
    EXPECT_EQ(models.blankId(), 3072);
    EXPECT_EQ(models.vocabulary().size(), 4u);
    EXPECT_EQ(models.configuration(), JointModels::defaultConfiguration());
    EXPECT_EQ(models.decoder().configuration().computeUnits,
              ml::MLComputeUnits::cpuAndNeuralEngine);
    // Messages are selected by the pack's logCategory, "TestJapanese", while their text carries
    // its displayName, "Test Japanese". Contains leaves room for further messages in between.
    const std::vector<std::string> messages = logs.sink().messages("TestJapanese");
    EXPECT_THAT(messages, Contains("Preparing Test Japanese models at: " + folder.string()));
    EXPECT_THAT(messages, Contains("Successfully downloaded Test Japanese models"));
    EXPECT_THAT(messages, Contains("Loaded preprocessor, encoder (fp32), decoder, and joint"));
    EXPECT_THAT(messages, Contains("Successfully loaded Test Japanese models with 4 tokens"));
}

TEST_F(ParakeetLanguageModelsTests, TheEightBitEncoderAloneUnlessBothAreAsked) {
    const JointModels models = JointModels::downloadAndLoad(packFolder_);

    EXPECT_EQ(fileName(models.encoder()), "Encoder.mlmodelc");
    EXPECT_FALSE(std::filesystem::exists(packFolder_ / "EncoderFp32.mlmodelc"));
    // The missing folder alone would not rule out a file that was fetched and then dropped; a
    // count of zero requests does.
    EXPECT_EQ(fileRequests(Repo::parakeetJa, "EncoderFp32.mlmodelc/model.pt"), 0u);
}

TEST_F(ParakeetLanguageModelsTests, APackWithoutAJoint) {
    place(packFolder_,
          {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"},
          {{"tokens.json", R"(["a", "b"])"}});
    // The joint is not looked for.
    std::filesystem::remove_all(packFolder_ / "Jointerv2.mlmodelc");
    EXPECT_TRUE(JointlessModels::modelsExist(packFolder_));
    // The joint returns before the load, so the empty joint() below results from the pack naming
    // none and not from the file being absent.
    place(packFolder_, {"Jointerv2.mlmodelc"}, {});
    const auto logs = RecordingLogSink::install();

    const JointlessModels models = JointlessModels::load(packFolder_, false);

    EXPECT_FALSE(models.joint().has_value());
    EXPECT_EQ(fileName(models.encoder()), "Encoder.mlmodelc");
    EXPECT_EQ(models.blankId(), 1024);
    // In a JSON list the position is the id: ["a", "b"] becomes 0 for "a" and 1 for "b".
    EXPECT_EQ(models.vocabulary(), (ParakeetVocabulary{{0, "a"}, {1, "b"}}));
    EXPECT_THAT(logs.sink().messages("Jointless"),
                Contains("Loaded preprocessor, encoder (fp32), decoder"));
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

TEST_F(ParakeetLanguageModelsTests, PresenceOfAPack) {
    struct Case {
        const char* label;
        std::vector<std::string> models;
        bool vocabulary;
        bool expected;
    };
    // Either encoder is enough, so the full-precision one alone counts as present. A missing
    // vocabulary, joint or both encoders makes the pack incomplete.
    const Case cases[] = {
        {"complete", packModels, true, true},
        {"without vocabulary", packModels, false, false},
        {"full-precision encoder only",
         {"Preprocessor.mlmodelc", "EncoderFp32.mlmodelc", "Decoderv2.mlmodelc",
          "Jointerv2.mlmodelc"},
         true,
         true},
        {"no encoder",
         {"Preprocessor.mlmodelc", "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"},
         true,
         false},
        {"no joint",
         {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoderv2.mlmodelc"},
         true,
         false},
    };
    for (const Case& entry : cases) {
        // Clears what the previous case left behind, which could otherwise make an incomplete pack
        // look complete. On the first pass the folder does not exist, and remove_all accepts that.
        std::filesystem::remove_all(packFolder_);
        for (const std::string& model : entry.models) {
            // Empty directories are enough here, since modelsExist() is expected to judge by
            // presence and not by content. The same goes for the "[]" vocabulary.
            std::filesystem::create_directories(packFolder_ / model);
        }
        if (entry.vocabulary) {
            writeFile(packFolder_ / "vocab.json", "[]");
        }
        EXPECT_EQ(JointModels::modelsExist(packFolder_), entry.expected) << entry.label;
    }
}

// Without its vocabulary a folder is incomplete, so download() fetches
// again; the models already there are kept and only the missing file is
// asked for.
TEST_F(ParakeetLanguageModelsTests, AFolderWithoutItsVocabularyIsDownloadedAgain) {
    place(packFolder_, packModels, {});
    JointModels::download(packFolder_);
    EXPECT_EQ(readFile(packFolder_ / "vocab.json"), vocabularyList(4));
    EXPECT_EQ(fileRequests(Repo::parakeetJa, "Encoder.mlmodelc/model.pt"), 0u);

    // The hub's copy now differs from the one on disk. The folder is complete, though, so the
    // second download must return without a single request and never notice the change.
    hub_.setFile(remotePath(Repo::parakeetJa), "vocab.json", "[]");
    const std::size_t before = hub_.requests().size();
    JointModels::download(packFolder_);
    EXPECT_EQ(hub_.requests().size(), before);
}

TEST_F(ParakeetLanguageModelsTests, VocabularyIsReadFromTheGivenFolder) {
    const std::filesystem::path given = models_ / "japanese";
    place(packFolder_, packModels, {{"vocab.json", R"(["from the pack folder"])"}});
    // Keys of a JSON object are parsed as signed integers: "+1" gives 1 and "-2" gives -2. The
    // keys "x" and "" are no numbers, and their entries are dropped without failing the load.
    writeFile(given / "vocab.json", R"({"0": "a", "+1": "b", "-2": "c", "x": "d", "": "e"})");

    const JointModels models = JointModels::load(given);

    EXPECT_EQ(models.vocabulary(), (ParakeetVocabulary{{0, "a"}, {1, "b"}, {-2, "c"}}));
    // The vocabulary came from the given folder, but the models come from parakeet-ja beside it.
    EXPECT_EQ(models.preprocessor().folder(), packFolder_ / "Preprocessor.mlmodelc");
}

TEST_F(ParakeetLanguageModelsTests, VocabularyFailures) {
    place(packFolder_, packModels, {});
    // A process-wide flag; the base fixture's destructor sets it back to false, so it does not
    // leak into later tests.
    DownloadUtils::enforceOffline = true;
    const std::filesystem::path vocabulary = packFolder_ / "vocab.json";
    try {
        JointModels::load(packFolder_);
        ADD_FAILURE() << "a missing vocabulary must fail";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.errorCase(), AsrModelsError::Case::modelNotFound);
        EXPECT_EQ(std::string(error.what()),
                  "ASR model 'vocab.json' not found at: " + vocabulary.string());
    }

    // Valid JSON whose values are not all strings. One wrong value rejects the whole vocabulary,
    // as in ["a", {"b": "c"}], unlike a non-numeric key, which costs just its own entry.
    for (const char* shape : {R"([1, 2])", R"({"0": 1})", R"(["a", {"b": "c"}])"}) {
        writeFile(vocabulary, shape);
        try {
            JointModels::load(packFolder_);
            ADD_FAILURE() << shape << ": must fail";
        } catch (const AsrModelsError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Failed to load ASR models: Failed to parse vocab.json - expected array or "
                      "dictionary format")
                << shape;
        }
    }
    // Texts that are no JSON document fail with the reader's own error.
    for (const char* text : {"not json", "12"}) {
        writeFile(vocabulary, text);
        EXPECT_THROW(JointModels::load(packFolder_), PlatformError) << text;
    }
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

// A forced download renews the pack's folder the files land in, never a
// differently named folder the caller gave.
TEST_F(ParakeetLanguageModelsTests, AForcedDownloadKeepsTheGivenFolder) {
    const std::filesystem::path given = models_ / "my-pack";
    writeFile(given / "sentinel.txt", "mine");
    // The hub does not serve stale.bin, so its disappearance shows that the folder was removed and
    // not merely written over. The "[]" vocabulary likewise has to give way to the served list of
    // 4.
    place(packFolder_, packModels, {{"vocab.json", "[]"}, {"stale.bin", "old"}});

    const std::filesystem::path folder = JointModels::download(given, true, false, true);

    // The caller gets back the path it passed, even though the files landed in packFolder_.
    EXPECT_EQ(folder, given);
    EXPECT_EQ(readFile(given / "sentinel.txt"), "mine");
    EXPECT_FALSE(std::filesystem::exists(packFolder_ / "stale.bin"));
    EXPECT_EQ(readFile(packFolder_ / "vocab.json"), vocabularyList(4));

    // A forced download of a folder that is not there just fetches.
    std::filesystem::remove_all(packFolder_);
    JointModels::download(packFolder_, true, false, true);
    EXPECT_TRUE(JointModels::modelsExist(packFolder_));
}

TEST_F(ParakeetLanguageModelsTests, OfflineMissingModelsFailWithTheHubsError) {
    // Set before the call, with packFolder_ not yet created. The failure has to surface as
    // OfflineError, and before a request reaches the hub.
    DownloadUtils::enforceOffline = true;
    EXPECT_THROW(JointModels::downloadAndLoad(packFolder_), OfflineError);
    EXPECT_THAT(hub_.requests(), IsEmpty());
}

} // namespace parakeetLanguageModelsTests
} // namespace
} // namespace kestrune
