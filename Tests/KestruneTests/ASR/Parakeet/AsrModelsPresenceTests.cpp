/*
 * Tests how a Parakeet model set is recognised on disk, first by its file names and then by
 * loading it. The presence tests lay out empty model directories under models_ and ask
 * modelsExist, with the version either given or left to be read from the path. The validation test
 * fills the default cache folders and asks isModelValid, which looks for the files before it loads
 * them. The two questions differ: an empty Decoder.mlmodelc directory counts as present, while one
 * with an unreadable model file fails validation.
 */
#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "ParakeetModelHubTest.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace asrModelsPresenceTests {

using testing::Contains;
using testing::StartsWith;

// Differs from v2Models in the joint model's name alone, so the joint is what tells the two sets
// apart.
const std::vector<std::string> v3Models{"Preprocessor.mlmodelc", "Encoder.mlmodelc",
                                        "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"};
const std::vector<std::string> v2Models{"Preprocessor.mlmodelc", "Encoder.mlmodelc",
                                        "Decoder.mlmodelc", "JointDecision.mlmodelc"};
// No encoder is listed. A check that demanded one for every version would fail the fused cases of
// both the presence and the validation test.
const std::vector<std::string> fusedModels{"Preprocessor.mlmodelc", "Decoder.mlmodelc",
                                           "JointDecision.mlmodelc"};
// The decoder and joint have names of their own here, and so does the vocabulary, vocab.json, so
// the shared map below does not complete this set.
const std::vector<std::string> jaModels{"Preprocessor.mlmodelc", "Encoder.mlmodelc",
                                        "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"};
// An empty JSON array is enough of a body for presence and for validation alike.
const std::map<std::string, std::string> parakeetVocabulary{{"parakeet_vocab.json", "[]"}};

class AsrModelsPresenceTests : public test::ParakeetModelHubTest {};

// Presence is asked of the folder named after the version beside the one
// given, and only existence counts.
TEST_F(AsrModelsPresenceTests, PresenceOfAVersionsFiles) {
    // The folder says where the files are written; the version and precision say what is asked
    // for. Two cases write the same 4-bit files and differ only in the precision asked, which
    // turns the answer from false to true.
    struct Case {
        const char* label;
        std::string folder;
        std::vector<std::string> models;
        std::map<std::string, std::string> files;
        AsrModelVersion version;
        ParakeetEncoderPrecision precision;
        bool expected;
    };
    const ParakeetEncoderPrecision int8 = ParakeetEncoderPrecision::int8;
    const ParakeetEncoderPrecision int4 = ParakeetEncoderPrecision::int4;
    const Case cases[] = {
        {"v3 complete", "parakeet-tdt-0.6b-v3", v3Models, parakeetVocabulary, AsrModelVersion::v3,
         int8, true},
        {"v3 without its vocabulary",
         "parakeet-tdt-0.6b-v3",
         v3Models,
         {},
         AsrModelVersion::v3,
         int8,
         false},
        {"v3 with the 4-bit encoder only, asked for 8 bits",
         "parakeet-tdt-0.6b-v3",
         {"Preprocessor.mlmodelc", "EncoderInt4.mlmodelc", "Decoder.mlmodelc",
          "JointDecisionv3.mlmodelc"},
         parakeetVocabulary,
         AsrModelVersion::v3,
         int8,
         false},
        {"v3 with the 4-bit encoder only, asked for 4 bits",
         "parakeet-tdt-0.6b-v3",
         {"Preprocessor.mlmodelc", "EncoderInt4.mlmodelc", "Decoder.mlmodelc",
          "JointDecisionv3.mlmodelc"},
         parakeetVocabulary,
         AsrModelVersion::v3,
         int4,
         true},
        {"fused set without encoder or CTC head", "parakeet-tdt-ctc-110m", fusedModels,
         parakeetVocabulary, AsrModelVersion::tdtCtc110m, int8, true},
        {"Japanese set with the other versions' vocabulary", "parakeet-ja", jaModels,
         parakeetVocabulary, AsrModelVersion::tdtJa, int8, false},
        {"Japanese set",
         "parakeet-ja",
         jaModels,
         {{"vocab.json", "[]"}},
         AsrModelVersion::tdtJa,
         int8,
         true},
        {"v2 lacking its joint",
         "parakeet-tdt-0.6b-v2",
         {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc"},
         parakeetVocabulary,
         AsrModelVersion::v2,
         int8,
         false},
    };
    for (const Case& entry : cases) {
        // Cases reuse folder names, so each must start from nothing: "v3 without its vocabulary"
        // would otherwise find the file left by "v3 complete".
        std::filesystem::remove_all(models_);
        for (const std::string& model : entry.models) {
            std::filesystem::create_directories(models_ / entry.folder / model);
        }
        for (const auto& [name, body] : entry.files) {
            writeFile(models_ / entry.folder / name, body);
        }
        EXPECT_EQ(AsrModels::modelsExist(models_ / entry.folder, entry.version, entry.precision),
                  entry.expected)
            << entry.label;
        // This folder is never created. For v3 the question still ends at
        // models_/parakeet-tdt-0.6b-v3, because only the parent of the given path is used, so the
        // answer must match the one above.
        EXPECT_EQ(
            AsrModels::modelsExist(models_ / "some-other-name", entry.version, entry.precision),
            entry.expected)
            << entry.label << ", asked through a sibling";
    }
    // Here the parent folder is missing as well, and the answer must be a plain false rather than
    // a file system error.
    EXPECT_FALSE(AsrModels::modelsExist(models_ / "nowhere" / "parakeet-tdt-0.6b-v3",
                                        AsrModelVersion::v3, ParakeetEncoderPrecision::int8));
}

TEST_F(AsrModelsPresenceTests, WithoutAVersionThePathNamesIt) {
    // Only the v2 set exists in the first half, so a true answer there can come only from reading
    // the path as v2.
    for (const std::string& model : v2Models) {
        std::filesystem::create_directories(models_ / "parakeet-tdt-0.6b-v2" / model);
    }
    writeFile(models_ / "parakeet-tdt-0.6b-v2" / "parakeet_vocab.json", "[]");

    // Read as v2 in any case; the files are looked for in the v2 folder.
    EXPECT_TRUE(AsrModels::modelsExist(models_ / "PARAKEET-TDT-0.6B-V2"));
    EXPECT_TRUE(AsrModels::modelsExist(models_ / "Parakeet-Tdt-0.6b-v2"));
    // A path naming no version is v3, whose files are missing.
    EXPECT_FALSE(AsrModels::modelsExist(models_ / "my-models"));

    // With the v3 set added, the same "my-models" path turns from false to true, which shows that
    // it was refused above for missing files and not for its name.
    for (const std::string& model : v3Models) {
        std::filesystem::create_directories(models_ / "parakeet-tdt-0.6b-v3" / model);
    }
    writeFile(models_ / "parakeet-tdt-0.6b-v3" / "parakeet_vocab.json", "[]");
    EXPECT_TRUE(AsrModels::modelsExist(models_ / "my-models"));
    // The fused version is tried first: a path naming it and v2 is the fused
    // set, absent here.
    EXPECT_FALSE(
        AsrModels::modelsExist(models_ / "parakeet-tdt-0.6b-v2" / "parakeet-tdt-ctc-110m"));
    EXPECT_FALSE(AsrModels::modelsExist(root_ / "parakeet-ja"));
}

TEST_F(AsrModelsPresenceTests, ValidationLoadsEveryModelOfTheDefaultFolder) {
    const std::filesystem::path v3 = AsrModels::defaultCacheDirectory(AsrModelVersion::v3);
    const std::filesystem::path fused =
        AsrModels::defaultCacheDirectory(AsrModelVersion::tdtCtc110m);
    {
        // The block ends this recording before the second one is installed further down, so each
        // message is looked for in the log of its own run.
        const auto logs = test::RecordingLogSink::install();
        EXPECT_FALSE(AsrModels::isModelValid(AsrModelVersion::v3, ParakeetEncoderPrecision::int8));
        EXPECT_THAT(logs.sink().messages("AsrModels"),
                    Contains("Model validation failed: model files not found"));
    }

    place(v3, v3Models, parakeetVocabulary);
    place(fused, fusedModels, parakeetVocabulary);
    EXPECT_TRUE(AsrModels::isModelValid(AsrModelVersion::v3, ParakeetEncoderPrecision::int8));
    // Three models: there is no encoder to load.
    EXPECT_TRUE(
        AsrModels::isModelValid(AsrModelVersion::tdtCtc110m, ParakeetEncoderPrecision::int8));

    // Only the content of one model is spoilt and its directory stays, so the presence check still
    // passes and the failure has to come from loading. The message must then name the Decoder.
    writeFile(v3 / "Decoder.mlmodelc" / test::testModelFileName, "not a module");
    const auto logs = test::RecordingLogSink::install();
    EXPECT_FALSE(AsrModels::isModelValid(AsrModelVersion::v3, ParakeetEncoderPrecision::int8));
    EXPECT_THAT(logs.sink().messages("AsrModels"),
                Contains(StartsWith("Model validation failed: Decoder - ")));
    // Neither the missing files at the start nor the damaged decoder may lead to a download.
    EXPECT_THAT(hub_.requests(), testing::IsEmpty());
}

} // namespace asrModelsPresenceTests
} // namespace
} // namespace kestrune
