/*
 * Builds small folders of test models and text files, runs preloadShared on them and checks what
 * comes back: the model slots that are filled, the configuration the models got, the lines that
 * were logged, or the error that ended the preload. The fixture owns one temporary folder, which a
 * test fills through writeFolder and may change by hand before preloading again. Log checks need
 * the recording sink installed before the preload starts. Together the tests pin an order of
 * steps: metadata first, then the models, and the vocabulary last.
 */
#include "ASR/Parakeet/Streaming/Nemotron/MultilingualTestModels.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/EnvironmentOverride.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrune {
namespace {
namespace sharedNemotronMultilingualModelsTests {

using test::MultilingualTestModels;

// Messages are fetched from the sink by this category, so lines logged under another one do not
// disturb the exact lists compared below.
const char* const category = "NemotronMultilingualStreaming";
const std::string leanLine =
    "Lean B1 ship: bare decoder/joint omitted; using fused decode path only.";

class SharedNemotronMultilingualModelsTests : public testing::Test {
protected:
    void SetUp() override {
        // A run that was cut short can leave models behind, and a stray bundle could change which
        // decode path is chosen, so the folder is emptied before use.
        folder_ = test::temporaryTestFolder("models");
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Metadata, vocabulary, preprocessor and encoder, then `models` (file
    // names; the decoder and batched joint get their own kind of model).
    void writeFolder(const std::vector<std::string>& models, bool metadata = true,
                     bool vocabulary = true) {
        // Leaving out the metadata or the vocabulary lets a test reach the failure for that one
        // file while the models are still there.
        if (metadata) {
            test::writeTextFile(folder_ / "metadata.json", test::multilingualMetadata);
        }
        if (vocabulary) {
            test::writeTextFile(folder_ / "tokenizer.json", test::multilingualVocabulary);
        }
        for (const std::string& name : models) {
            // The dot in "decoder." matters: decoder.mlmodelc gets the decoder kind, while
            // decoder_joint.mlmodelc does not match the prefix and gets pass_through, as do the
            // other fused models, the plain joint and the front end. Matching on the prefix also
            // lets the same name work with .mlmodelc and .mlpackage.
            const std::string kind = name.starts_with("decoder.")                  ? "decoder"
                                     : name.starts_with("joint_noencproj_batched") ? "batched_joint"
                                                                                   : "pass_through";
            MultilingualTestModels::copy(kind, folder_ / name);
        }
    }
    // Takes the list by value because it puts the two front end bundles in front of it; the
    // caller's list, such as testCase.models, stays as it was and can be searched afterwards.
    void writeFolderWithFrontEnd(std::vector<std::string> models) {
        models.insert(models.begin(), {"preprocessor.mlmodelc", "encoder.mlmodelc"});
        writeFolder(models);
    }

    // Compares whole lines, so a message that merely contains the text does not count as logged.
    bool logged(const test::RecordingLogSink& sink, const std::string& line) const {
        const std::vector<std::string> messages = sink.messages(category);
        return std::find(messages.begin(), messages.end(), line) != messages.end();
    }

    // Turns the outcome of a preload into a string, so a preload that unexpectedly succeeds shows
    // up as "no failure" in the comparison. An exception that is not an ASRError passes through
    // and fails the test.
    std::string preprocessFailure() {
        try {
            StreamingNemotronMultilingualAsrManager::preloadShared(folder_);
        } catch (const ASRError& error) {
            return error.message();
        }
        return "no failure";
    }

    std::filesystem::path folder_;
};

TEST_F(SharedNemotronMultilingualModelsTests, LeanFolderWithOneFusedModelLoads) {
    writeFolderWithFrontEnd({"decoder_joint.mlmodelc"});
    // Installed ahead of the preload, since the very first expected line is written as the preload
    // begins.
    const auto logs = test::RecordingLogSink::install();
    const SharedNemotronMultilingualModels shared =
        StreamingNemotronMultilingualAsrManager::preloadShared(folder_);

    EXPECT_TRUE(shared.decoderJoint());
    EXPECT_FALSE(shared.decoder());
    EXPECT_FALSE(shared.joint());
    EXPECT_FALSE(shared.jointNoEncProjBatched());
    EXPECT_FALSE(shared.encoderIsStateful());
    EXPECT_EQ(shared.config().chunkMs, 560);
    EXPECT_EQ(shared.tokenizer()->langTagTokenId("fr"), 8);
    // No configuration was passed to preloadShared, so this is its default: the one built for the
    // CPU and the neural engine.
    EXPECT_EQ(shared.mlConfiguration(), ml::MLModelConfigurationUtils::defaultConfiguration(
                                            ml::MLComputeUnits::cpuAndNeuralEngine));
    // The full list is compared, in order, so an extra, missing or moved log line fails the test.
    // The lean line appears because the folder has a fused model but no bare pair.
    EXPECT_EQ(logs.sink().messages(category),
              (std::vector<std::string>{
                  "Preloading shared Nemotron multilingual models from " + folder_.string() + "...",
                  "Loaded multilingual config: 560ms chunks, vocab=10, 4 prompts",
                  "Loaded shared decoder_joint.mlmodelc",
                  leanLine,
                  "Shared models preload complete \u2014 ready for N consumers",
              }));
}

TEST_F(SharedNemotronMultilingualModelsTests, AStatefulEncoderGivesEveryConsumerAStateOfItsOwn) {
    writeFolderWithFrontEnd({"decoder_joint.mlmodelc"});
    // writeFolderWithFrontEnd has already put a stateless encoder under this name; it has to go
    // before the stateful one is copied to the same path.
    std::filesystem::remove_all(folder_ / "encoder.mlmodelc");
    MultilingualTestModels::copy("stateful_pass_through", folder_ / "encoder.mlmodelc");
    const auto logs = test::RecordingLogSink::install();
    const SharedNemotronMultilingualModels shared =
        StreamingNemotronMultilingualAsrManager::preloadShared(folder_);

    EXPECT_TRUE(shared.encoderIsStateful());
    // The flag must survive copying, because a shared set may be handed on by value.
    EXPECT_TRUE(SharedNemotronMultilingualModels(shared).encoderIsStateful());
    EXPECT_EQ(logs.sink().messages(category),
              (std::vector<std::string>{
                  "Preloading shared Nemotron multilingual models from " + folder_.string() + "...",
                  "Loaded multilingual config: 560ms chunks, vocab=10, 4 prompts",
                  "Encoder has MLState \u2014 per-stream state will be allocated on consumer init",
                  "Loaded shared decoder_joint.mlmodelc",
                  leanLine,
                  "Shared models preload complete \u2014 ready for N consumers",
              }));
    // Two managers load from the same shared object, which is the situation that would expose a
    // state kept in the shared models instead of in the consumer.
    StreamingNemotronMultilingualAsrManager first;
    StreamingNemotronMultilingualAsrManager second;
    first.loadFromShared(shared);
    second.loadFromShared(shared);
    const std::optional<ml::MLState> firstState = first.streamState().encoderState;
    const std::optional<ml::MLState> secondState = second.streamState().encoderState;
    // A fatal check, because both optionals are dereferenced right after it.
    ASSERT_TRUE(firstState && secondState);
    EXPECT_EQ(firstState->multiArray("context").shape(), (std::vector<std::int64_t>{1, 2}));
    // Equal shapes say nothing about sharing; different data addresses show that one stream cannot
    // write into the other's context.
    EXPECT_NE(firstState->multiArray("context").dataPointer(),
              secondState->multiArray("context").dataPointer());
}

// With three fused models present, the order of choice is argmax, then noencproj, then the plain
// decoder_joint. The test removes the first choice to show that the second takes over.
TEST_F(SharedNemotronMultilingualModelsTests, OnlyTheFirstFusedModelPresentIsLoaded) {
    writeFolderWithFrontEnd({"decoder_joint_argmax.mlmodelc", "decoder_joint_noencproj.mlmodelc",
                             "decoder_joint.mlmodelc"});
    SharedNemotronMultilingualModels shared =
        StreamingNemotronMultilingualAsrManager::preloadShared(folder_);
    EXPECT_TRUE(shared.decoderJointArgmax());
    EXPECT_FALSE(shared.decoderJointNoEncProj());
    EXPECT_FALSE(shared.decoderJoint());

    // A fused model counts as present in either form; a broken package
    // ends the preload, there is no falling back to the next choice.
    std::filesystem::remove_all(folder_ / "decoder_joint_argmax.mlmodelc");
    // An empty directory is enough to count as a package by its name, yet it cannot be turned into
    // a model. The throw therefore shows that argmax was still chosen although two working bundles
    // lie beside it.
    std::filesystem::create_directories(folder_ / "decoder_joint_argmax.mlpackage");
    EXPECT_THROW(StreamingNemotronMultilingualAsrManager::preloadShared(folder_), ml::MLModelError);
    std::filesystem::remove_all(folder_ / "decoder_joint_argmax.mlpackage");
    shared = StreamingNemotronMultilingualAsrManager::preloadShared(folder_);
    EXPECT_TRUE(shared.decoderJointNoEncProj());
    EXPECT_FALSE(shared.decoderJoint());
}

TEST_F(SharedNemotronMultilingualModelsTests, BarePairAloneIsADecodePath) {
    writeFolderWithFrontEnd(
        {"decoder.mlmodelc", "joint.mlmodelc", "joint_noencproj_batched.mlmodelc"});
    const auto logs = test::RecordingLogSink::install();
    const SharedNemotronMultilingualModels shared =
        StreamingNemotronMultilingualAsrManager::preloadShared(folder_);
    EXPECT_TRUE(shared.decoder());
    EXPECT_TRUE(shared.joint());
    EXPECT_TRUE(shared.jointNoEncProjBatched());
    // The lean line reports that the bare pair was left out, so it must be absent when both halves
    // are loaded.
    EXPECT_FALSE(logged(logs.sink(), leanLine));
}

TEST_F(SharedNemotronMultilingualModelsTests, FoldersWithoutAUsableDecodePathAreRefused) {
    const std::string noPath =
        "No decode path in " + folder_.string() +
        ": provide a fused decoder_joint (B1/B3) or both bare decoder.mlmodelc + joint.mlmodelc.";
    // Expected when a fused model already gives a decode path but the bare pair beside the batched
    // joint is incomplete. With no fused model the same gap is reported as a missing decode path
    // instead, as the second case shows.
    const std::string smartSpec =
        "Smart-spec asset joint_noencproj_batched present but bare decoder/joint missing \u2014 "
        "K=4 needs both. Either add them or remove the smart-spec asset.";
    struct Case {
        const char* name;
        std::vector<std::string> models;
        std::string message;
    };
    const Case cases[] = {
        {"a decoder alone", {"decoder.mlmodelc"}, noPath},
        {"a batched joint without a decode path", {"joint_noencproj_batched.mlmodelc"}, noPath},
        {"a batched joint beside a fused model only",
         {"decoder_joint.mlmodelc", "joint_noencproj_batched.mlmodelc"},
         smartSpec},
        {"a batched joint beside a fused model and the decoder",
         {"decoder.mlmodelc", "decoder_joint.mlmodelc", "joint_noencproj_batched.mlmodelc"},
         smartSpec},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // writeFolder only adds files, so without this the decoder from one case would still be
        // there in the next and change its outcome.
        std::filesystem::remove_all(folder_);
        writeFolderWithFrontEnd(testCase.models);
        const auto logs = test::RecordingLogSink::install();
        EXPECT_EQ(preprocessFailure(), testCase.message);
        EXPECT_FALSE(logged(logs.sink(), leanLine));
        // The refusal comes after loading: the batched joint is reported as loaded even though the
        // preload then fails.
        if (std::find(testCase.models.begin(), testCase.models.end(),
                      "joint_noencproj_batched.mlmodelc") != testCase.models.end()) {
            EXPECT_TRUE(logged(logs.sink(), "Loaded shared joint_noencproj_batched.mlmodelc"));
        }
    }
}

TEST_F(SharedNemotronMultilingualModelsTests, RequiredFilesAreCheckedInOrder) {
    // No metadata: nothing is loaded.
    writeFolder({"preprocessor.mlmodelc", "encoder.mlmodelc", "decoder_joint.mlmodelc"}, false);
    {
        // The block ends this sink's lifetime before the test installs its second one further
        // down.
        const auto logs = test::RecordingLogSink::install();
        EXPECT_EQ(preprocessFailure(),
                  "metadata.json not found at " + (folder_ / "metadata.json").string() + ".");
        // The single line is the opening one; the missing metadata stops the preload before a
        // model or the configuration is reported.
        EXPECT_EQ(logs.sink().messages(category).size(), 1U);
    }
    // No encoder in either form.
    test::writeTextFile(folder_ / "metadata.json", test::multilingualMetadata);
    std::filesystem::remove_all(folder_ / "encoder.mlmodelc");
    EXPECT_EQ(preprocessFailure(),
              "Neither encoder.mlmodelc nor encoder.mlpackage found in " + folder_.string());
    // No vocabulary: every model is loaded first, then its read error ends it.
    MultilingualTestModels::copy("pass_through", folder_ / "encoder.mlmodelc");
    std::filesystem::remove(folder_ / "tokenizer.json");
    const auto logs = test::RecordingLogSink::install();
    EXPECT_THROW(StreamingNemotronMultilingualAsrManager::preloadShared(folder_),
                 std::filesystem::filesystem_error);
    // The lean line is written after the decoder models are loaded, so finding it proves that the
    // vocabulary was read later than those.
    EXPECT_TRUE(logged(logs.sink(), leanLine));
}

TEST_F(SharedNemotronMultilingualModelsTests, PackagesAreCompiledForTheLoadOnly) {
    writeFolder({"preprocessor.mlpackage", "encoder.mlmodelc", "decoder_joint.mlpackage"});
    // A broken package beside a compiled bundle is never looked at.
    std::filesystem::create_directories(folder_ / "encoder.mlpackage");
    const auto logs = test::RecordingLogSink::install();
    const SharedNemotronMultilingualModels shared =
        StreamingNemotronMultilingualAsrManager::preloadShared(folder_);
    EXPECT_TRUE(shared.decoderJoint());
    EXPECT_TRUE(logged(logs.sink(), "Compiled + loaded shared decoder_joint.mlpackage"));
    // The compiled copies must not stay beside their packages. If they did, a later preload would
    // find the bundle first and ignore a package that had since been replaced.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "preprocessor.mlmodelc"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "decoder_joint.mlmodelc"));
    // The model stays usable after its compiled copy is gone.
    EXPECT_EQ(shared.preprocessor().modelDescription().outputs.front().name, "y");
}

TEST_F(SharedNemotronMultilingualModelsTests, BatchedJointComputeUnitsComeFromTheEnvironment) {
    // Differs from the default units, so a model reporting this value must have received the
    // argument.
    const ml::MLModelConfiguration given{ml::MLComputeUnits::cpuAndGPU, true};
    writeFolderWithFrontEnd({"decoder_joint.mlmodelc"});
    {
        // Read even without a batched joint.
        const test::EnvironmentOverride setting("KESTRUNE_JOINT_BATCHED_CU", "gpu");
        const auto logs = test::RecordingLogSink::install();
        const SharedNemotronMultilingualModels shared =
            StreamingNemotronMultilingualAsrManager::preloadShared(folder_, given);
        // The value was set as "gpu" but is reported as "GPU", so it is converted to upper case
        // before it is looked up. An unknown value is logged and does not end the preload.
        EXPECT_TRUE(
            logged(logs.sink(), "Unknown value for KESTRUNE_JOINT_BATCHED_CU: GPU; ignoring"));
        EXPECT_EQ(shared.mlConfiguration(), given);
    }
    // Clears out the fused model from the first half, leaving a folder with just the bare pair and
    // the batched joint.
    std::filesystem::remove_all(folder_);
    writeFolderWithFrontEnd(
        {"decoder.mlmodelc", "joint.mlmodelc", "joint_noencproj_batched.mlmodelc"});
    const test::EnvironmentOverride setting("KESTRUNE_JOINT_BATCHED_CU", "all");
    const SharedNemotronMultilingualModels shared =
        StreamingNemotronMultilingualAsrManager::preloadShared(folder_, given);
    // The variable replaces the whole configuration for the batched joint, not just its units: the
    // second field is false here although the passed configuration has true. The decoder and
    // encoder keep what was passed.
    EXPECT_EQ(shared.jointNoEncProjBatched()->configuration(),
              (ml::MLModelConfiguration{ml::MLComputeUnits::all, false}));
    EXPECT_EQ(shared.decoder()->configuration(), given);
    EXPECT_EQ(shared.encoder().configuration(), given);
}

} // namespace sharedNemotronMultilingualModelsTests
} // namespace
} // namespace kestrune
