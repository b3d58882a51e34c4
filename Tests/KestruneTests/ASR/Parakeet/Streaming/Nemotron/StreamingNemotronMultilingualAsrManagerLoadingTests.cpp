/*
 * Writes small model folders to a temporary directory, has the manager load them, and checks which
 * models, stream state, step buffers and log lines result. The fixture's modelFolder fills a
 * folder with metadata, a vocabulary and copied test models, and a test may then alter single
 * files before it calls loadModels. Log checks depend on order: the recording sink must be
 * installed before the load whose lines are counted, and after any load that is to be left out.
 * Later tests cover a second load over a first, loads that fail part way, and compute units chosen
 * per model through environment variables.
 */
#include "ASR/Parakeet/Streaming/Nemotron/MultilingualTestModels.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/EnvironmentOverride.h"
#include "Support/RecordingLogSink.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace kestrune {
namespace {
namespace streamingNemotronMultilingualAsrManagerLoadingTests {

using Manager = StreamingNemotronMultilingualAsrManager;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

// The helpers filter log entries by this exact text. If it differed from the category the manager
// logs under, the lists would be empty and the checks that a line is absent would pass without
// proving anything.
const char* const category = "NemotronMultilingualStreaming";
// The three path lines share the words "inner-loop path", which the tests search for to count the
// fused models that were announced.
const std::string argmaxLine =
    "Loaded decoder_joint_argmax \u2014 using triple-fusion inner-loop path";
const std::string noEncProjLine =
    "Loaded decoder_joint_noencproj \u2014 using B3+B1 inner-loop path";
const std::string mergedLine = "Loaded decoder_joint \u2014 using merged inner-loop path";
// Ends in "inner loop" without the hyphen, so a search for "inner-loop path" does not match it.
const std::string assetsMissingLine = "Smart-spec: assets missing "
                                      "(joint_noencproj_batched.mlpackage); falling back to legacy "
                                      "inner loop";

// A joint whose "encoder_proj" input has rank one.
const test::TestModel flatBatchedJoint{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"logits": inputs["encoder_proj"] + 0}
)",
    {{"encoder_proj", test::TestFeatureType::float32, {640}}},
    {{"logits", test::TestFeatureType::float32, {640}}},
};

// The smart-speculative variable is unset unless a test sets it.
class StreamingNemotronMultilingualAsrManagerLoadingTests : public testing::Test {
protected:
    // Clearing the folder first keeps leftovers of an aborted run out of the test. A compiled
    // model left there would, for example, suppress the compile lines that one test counts.
    void SetUp() override {
        root_ = test::temporaryTestFolder("loading");
        std::filesystem::remove_all(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // A model folder with metadata, vocabulary, the preprocessor and the
    // encoder, plus the named models; `form` is ".mlmodelc" or ".mlpackage".
    std::filesystem::path modelFolder(const std::string& name,
                                      const std::vector<std::string>& optional = {},
                                      const std::string& form = ".mlmodelc") const {
        const std::filesystem::path folder = root_ / name;
        test::writeTextFile(folder / "metadata.json", test::multilingualMetadata);
        test::writeTextFile(folder / "tokenizer.json", test::multilingualVocabulary);
        // The preprocessor and the encoder are the two models a load cannot do without, so they
        // are written whatever `optional` holds.
        for (const char* required : {"preprocessor", "encoder"}) {
            test::MultilingualTestModels::copy("pass_through", folder / (required + form));
        }
        for (const std::string& model : optional) {
            // The file name decides which role the manager gives a model, and the source decides
            // how it behaves. Only the decoder and the batched joint get a source of their own;
            // the plain joint and the fused models can be pass-through copies because these tests
            // check that they load, not what they compute.
            const char* source = model == "decoder"                   ? "decoder"
                                 : model == "joint_noencproj_batched" ? "batched_joint"
                                                                      : "pass_through";
            test::MultilingualTestModels::copy(source, folder / (model + form));
        }
        return folder;
    }

    // Takes the entries of every level in the order they were logged; `lines` is the variant that
    // separates the levels.
    std::vector<std::string> messages(const test::RecordingLogSink& sink) const {
        return sink.messages(category);
    }
    // The log lines of one level.
    static std::vector<std::string> lines(const test::RecordingLogSink& sink, LogLevel level) {
        std::vector<std::string> result;
        for (const test::RecordedLogEntry& entry : sink.entries()) {
            if (entry.category == category && entry.level == level) {
                result.push_back(entry.message);
            }
        }
        return result;
    }
    // The prefix includes the colon and the space, so the line "Smart-spec K = 4 ..." is left out
    // and only the enabled, disabled or assets-missing verdict remains.
    static std::vector<std::string> smartSpecLines(const test::RecordingLogSink& sink) {
        std::vector<std::string> result;
        for (const std::string& message : sink.messages(category)) {
            if (message.starts_with("Smart-spec: ")) {
                result.push_back(message);
            }
        }
        return result;
    }

    // As a member it is in effect before SetUp and until after TearDown, so a value from the shell
    // that runs the tests cannot change the expected log lines. An override local to a test body
    // is created later and destroyed earlier than this one.
    test::EnvironmentOverride smartSpec_{"KESTRUNE_ENABLE_SMART_SPECULATIVE", std::nullopt};
    std::filesystem::path root_;
};

// The smallest folder that loads: every optional model is absent, yet the caches, the prompt and
// the tokenizer are ready and the warm-up has run.
TEST_F(StreamingNemotronMultilingualAsrManagerLoadingTests,
       TheRequiredModelsAloneMakeAReadyRecognizer) {
    const std::filesystem::path folder = modelFolder("minimal");
    Manager manager;
    const auto logs = test::RecordingLogSink::install();

    manager.loadModels(folder);

    const Manager::Models models = manager.models();
    EXPECT_TRUE(models.preprocessor && models.encoder);
    EXPECT_FALSE(models.decoder || models.joint || models.decoderJointArgmax ||
                 models.decoderJointNoEncProj || models.decoderJoint ||
                 models.jointNoEncProjBatched);
    // Without a batched joint there is no input shape to read K from, so it stays at its default
    // of 8.
    EXPECT_EQ(models.jointNoEncProjBatchedK, 8);
    ASSERT_TRUE(manager.tokenizer());
    // 3 is the default prompt of the metadata, as the config log line confirms; an unloaded
    // manager starts with 101 instead.
    EXPECT_EQ(manager.promptId(), 3);
    // The stream starts from token 10, which equals the vocabulary size in the metadata, because
    // no real token has been emitted yet.
    EXPECT_EQ(manager.streamState().lastToken, 10);
    EXPECT_TRUE(manager.streamState().cacheChannel && manager.streamState().hState);
    // "pass_through" has one output that is not fed back.
    EXPECT_TRUE(manager.predictionOptions().encoder);
    // Options are made per loaded model, so without a decoder there are none for it.
    EXPECT_FALSE(manager.predictionOptions().decoder);

    const std::vector<std::string> logged = messages(logs.sink());
    // Two opening lines, the smart-spec verdict and two closing lines make at least five. The
    // assertion ends the test here, before a shorter list could be indexed out of range.
    ASSERT_GE(logged.size(), 5U);
    EXPECT_EQ(logged.front(),
              "Loading Nemotron multilingual TorchScript models from " + folder.string() + "...");
    EXPECT_EQ(logged[1],
              "Loaded multilingual config: 560ms chunks, vocab=10, 4 prompts, default=3");
    EXPECT_EQ(logged[logged.size() - 2], "Model warm-up complete");
    EXPECT_EQ(logged.back(), "Nemotron multilingual models loaded successfully (560ms chunks).");
    EXPECT_THAT(logged, Not(Contains(HasSubstr("inner-loop path"))));
    EXPECT_EQ(smartSpecLines(logs.sink()), std::vector<std::string>{assetsMissingLine});
    EXPECT_THAT(lines(logs.sink(), LogLevel::info), Contains(assetsMissingLine));
}

// The text is the same as in the default case, where it has level info; setting the variable to
// "1" only raises the level.
TEST_F(StreamingNemotronMultilingualAsrManagerLoadingTests,
       MissingSmartSpecAssetsAreAWarningOnlyWhenTheVariableIsSet) {
    const std::filesystem::path folder = modelFolder("minimal");
    const test::EnvironmentOverride enabled("KESTRUNE_ENABLE_SMART_SPECULATIVE", "1");
    Manager manager;
    const auto logs = test::RecordingLogSink::install();

    manager.loadModels(folder);

    // Comparing the whole list also proves that the load gives no other warning in this category.
    EXPECT_EQ(lines(logs.sink(), LogLevel::warning), std::vector<std::string>{assetsMissingLine});
    EXPECT_EQ(smartSpecLines(logs.sink()), std::vector<std::string>{assetsMissingLine});
}

// Each case drops the most preferred model of the one before, which shows the order argmax, then
// noencproj, then the merged model. The manager has to stop at the first one it finds, so the less
// preferred files are present but stay unloaded.
TEST_F(StreamingNemotronMultilingualAsrManagerLoadingTests, OnlyTheMostPreferredFusedModelLoads) {
    struct Case {
        std::vector<std::string> present;
        std::string expectedLine;
    };
    const std::vector<Case> cases{
        {{"decoder_joint_argmax", "decoder_joint_noencproj", "decoder_joint"}, argmaxLine},
        {{"decoder_joint_noencproj", "decoder_joint"}, noEncProjLine},
        {{"decoder_joint"}, mergedLine},
    };
    for (const Case& testCase : cases) {
        // The cases hold 3, 2 and 1 models, so the folders become fused-3, fused-2 and fused-1 and
        // no case sees the files of another.
        const std::filesystem::path folder =
            modelFolder("fused-" + std::to_string(testCase.present.size()), testCase.present);
        Manager manager;
        const auto logs = test::RecordingLogSink::install();

        manager.loadModels(folder);

        const Manager::Models models = manager.models();
        const int loaded = int(models.decoderJointArgmax.has_value()) +
                           int(models.decoderJointNoEncProj.has_value()) +
                           int(models.decoderJoint.has_value());
        EXPECT_EQ(loaded, 1) << testCase.expectedLine;
        // Collecting all path lines, rather than searching for the expected one, also catches a
        // second fused model being announced.
        std::vector<std::string> pathLines;
        for (const std::string& message : messages(logs.sink())) {
            if (message.find("inner-loop path") != std::string::npos) {
                pathLines.push_back(message);
            }
        }
        EXPECT_EQ(pathLines, std::vector<std::string>{testCase.expectedLine});
    }
}

TEST_F(StreamingNemotronMultilingualAsrManagerLoadingTests,
       AStatefulEncoderGetsItsStateAsItIsLoaded) {
    const std::string statefulLine =
        "Loaded stateful encoder (MLState cache) \u2014 using ANE-resident cache path";
    struct Case {
        const char* encoder;
        bool stateful;
    };
    // The element type is spelled out because a range-for over a braced list needs one deducible
    // type.
    for (const Case& testCase :
         {Case{"pass_through", false}, Case{"stateful_pass_through", true}}) {
        SCOPED_TRACE(testCase.encoder);
        const std::filesystem::path folder = modelFolder(testCase.encoder);
        // modelFolder has already put a pass-through encoder here. It is removed first so that the
        // folder holds nothing but the files of the encoder under test.
        std::filesystem::remove_all(folder / "encoder.mlmodelc");
        test::MultilingualTestModels::copy(testCase.encoder, folder / "encoder.mlmodelc");
        Manager manager;
        const auto logs = test::RecordingLogSink::install();

        manager.loadModels(folder);

        // A local copy keeps the state alive for the checks below, which hold a reference to one
        // of its arrays.
        const std::optional<ml::MLState> state = manager.streamState().encoderState;
        ASSERT_EQ(state.has_value(), testCase.stateful);
        const std::vector<std::string> logged = messages(logs.sink());
        // The bool converts to the expected count: exactly one line for the stateful encoder and
        // none for the other.
        EXPECT_EQ(std::count(logged.begin(), logged.end(), statefulLine), testCase.stateful);
        // The warm-up's stateless encoder run fails on a stateful encoder,
        // silently; the load completes.
        EXPECT_EQ(logged.back(),
                  "Nemotron multilingual models loaded successfully (560ms chunks).");
        if (testCase.stateful) {
            // Index 2 comes right after the "Loading" line and the config line, so the state is
            // announced before the closing lines of the load.
            EXPECT_EQ(logged.at(2), statefulLine);
            const ml::MLMultiArray& context = state->multiArray("context");
            EXPECT_EQ(context.shape(), (std::vector<std::int64_t>{1, 2}));
            // The last of the two elements is still zero once the load, warm-up included, is over,
            // so a stream begins with an empty context.
            EXPECT_EQ(context.value(1), 0);
        }
    }
}

// The encoder state belongs to one encoder. Kept across a load, it would be handed to a model that
// has no such state.
TEST_F(StreamingNemotronMultilingualAsrManagerLoadingTests,
       AStatelessEncoderLoadedOverAStatefulOneRunsWithoutTheOldState) {
    const std::filesystem::path stateful = modelFolder("stateful");
    std::filesystem::remove_all(stateful / "encoder.mlmodelc");
    test::MultilingualTestModels::copy("stateful_pass_through", stateful / "encoder.mlmodelc");
    Manager manager;
    manager.loadModels(stateful);
    // Without this precondition the checks below would also pass if no state had ever been made.
    ASSERT_TRUE(manager.streamState().encoderState.has_value());

    manager.loadModels(modelFolder("stateless"));
    EXPECT_FALSE(manager.streamState().encoderState.has_value());
    // A reset rebuilds stream state, so it is checked as a second way in which the old encoder
    // state could come back.
    manager.resetStates();
    EXPECT_FALSE(manager.streamState().encoderState.has_value());
}

// Loading is cumulative for optional models: what the new folder lacks stays from before. The
// preference rule then looks at the models already held, so the old argmax model keeps the two new
// fused models out.
TEST_F(StreamingNemotronMultilingualAsrManagerLoadingTests,
       ASecondLoadReplacesWhatTheNewFolderHoldsAndKeepsEarlierFusedModels) {
    Manager manager;
    manager.loadModels(modelFolder("first", {"decoder", "decoder_joint_argmax"}));
    const Manager::Models first = manager.models();
    const std::filesystem::path second =
        modelFolder("second", {"decoder_joint_noencproj", "decoder_joint"});
    // Installed after the first load, whose own argmax path line would otherwise break the last
    // check.
    const auto logs = test::RecordingLogSink::install();

    manager.loadModels(second);

    const Manager::Models models = manager.models();
    // The fused model of the earlier load still suppresses the others.
    EXPECT_FALSE(models.decoderJointNoEncProj || models.decoderJoint);
    ASSERT_TRUE(models.decoderJointArgmax && models.decoder);
    EXPECT_EQ(models.decoderJointArgmax->folder(), first.decoderJointArgmax->folder());
    EXPECT_EQ(models.decoder->folder(), first.decoder->folder());
    EXPECT_EQ(models.encoder->folder().parent_path(), second);
    EXPECT_THAT(messages(logs.sink()), Not(Contains(HasSubstr("inner-loop path"))));
}

// Compilation writes a .mlmodelc folder next to each package, and a later load picks that up
// instead of compiling again.
TEST_F(StreamingNemotronMultilingualAsrManagerLoadingTests,
       PackagesAreCompiledOnceAndKeptBesideThem) {
    const std::filesystem::path folder =
        modelFolder("packages", {"decoder", "joint"}, ".mlpackage");
    const auto compileLines = [](const test::RecordingLogSink& sink) {
        std::vector<std::string> result;
        for (const std::string& message : sink.messages(category)) {
            if (message.starts_with("Compiling ")) {
                result.push_back(message);
            }
        }
        return result;
    };
    {
        Manager manager;
        const auto logs = test::RecordingLogSink::install();
        manager.loadModels(folder);
        // Comparing the whole list fixes the order of the models as well as one compile line for
        // each.
        EXPECT_EQ(compileLines(logs.sink()),
                  (std::vector<std::string>{
                      "Compiling preprocessor.mlpackage to .mlmodelc (first run only)...",
                      "Compiling encoder.mlpackage to .mlmodelc (first run only)...",
                      "Compiling decoder.mlpackage to .mlmodelc (first run only)...",
                      "Compiling joint.mlpackage to .mlmodelc (first run only)...",
                  }));
        EXPECT_TRUE(std::filesystem::exists(folder / "joint.mlmodelc" / "model.pt"));
    }
    // A fresh manager holds nothing from the first load, so the absence of compile lines can only
    // come from the folders kept on disk.
    Manager manager;
    const auto logs = test::RecordingLogSink::install();
    manager.loadModels(folder);
    EXPECT_TRUE(compileLines(logs.sink()).empty());
    EXPECT_TRUE(manager.models().joint);
}

// K is read from the batched joint's "encoder_proj" input. The first model gives 4; the second has
// an input of shape {640}, too short to hold a batch dimension, so K stays at 8 and no K line is
// logged, though the joint loads and speculation is enabled.
TEST_F(StreamingNemotronMultilingualAsrManagerLoadingTests,
       TheBatchedJointSetsKAndEnablesSmartSpeculation) {
    {
        Manager manager;
        const auto logs = test::RecordingLogSink::install();
        manager.loadModels(modelFolder("batched", {"joint_noencproj_batched"}));
        EXPECT_EQ(manager.models().jointNoEncProjBatchedK, 4);
        EXPECT_THAT(messages(logs.sink()),
                    Contains("Smart-spec K = 4 (from joint_noencproj_batched encoder_proj input "
                             "shape)"));
        EXPECT_EQ(
            smartSpecLines(logs.sink()),
            std::vector<std::string>{"Smart-spec: enabled (default-on; assets present; K=4)"});
        EXPECT_TRUE(manager.predictionOptions().jointNoEncProjBatched);
    }
    const std::filesystem::path flat = modelFolder("flat");
    // Written straight into the folder because modelFolder would copy the regular batched joint
    // under this name.
    test::writeTorchTestModel(flat / "joint_noencproj_batched.mlmodelc", flatBatchedJoint);
    Manager manager;
    const auto logs = test::RecordingLogSink::install();
    manager.loadModels(flat);
    EXPECT_TRUE(manager.models().jointNoEncProjBatched);
    EXPECT_EQ(manager.models().jointNoEncProjBatchedK, 8);
    EXPECT_THAT(messages(logs.sink()), Not(Contains(HasSubstr("Smart-spec K ="))));
    EXPECT_EQ(smartSpecLines(logs.sink()),
              std::vector<std::string>{"Smart-spec: enabled (default-on; assets present; K=8)"});
}

// The upper-case value shows that letter case does not matter for switching off, while the log
// repeats it unchanged. The folder has no batched joint either, but the assets-missing line does
// not appear: an explicit off is decided first.
TEST_F(StreamingNemotronMultilingualAsrManagerLoadingTests,
       ADisablingValueIsLoggedExactlyAsSetAndNothingElse) {
    const test::EnvironmentOverride disabled("KESTRUNE_ENABLE_SMART_SPECULATIVE", "FALSE");
    Manager manager;
    const auto logs = test::RecordingLogSink::install();

    manager.loadModels(modelFolder("disabled"));

    EXPECT_EQ(smartSpecLines(logs.sink()),
              std::vector<std::string>{
                  "Smart-spec: explicitly disabled via KESTRUNE_ENABLE_SMART_SPECULATIVE=FALSE"});
}

TEST_F(StreamingNemotronMultilingualAsrManagerLoadingTests, StepBuffersFollowTheMetadataGeometry) {
    const std::filesystem::path folder = modelFolder("geometry");
    // Replaces the metadata modelFolder wrote, which must happen before the load because the
    // buffers are sized from it then.
    test::writeTextFile(folder / "metadata.json",
                        R"({"chunk_mel_frames": 112, "vocab_size": 10, "encoder_dim": 2,
        "decoder_layers": 1, "decoder_hidden": 3, "cache_channel_shape": [1, 1, 2, 2],
        "cache_time_shape": [1, 1, 2, 1], "lang_tag_token_ids": [7, 8]})");
    Manager manager;

    manager.loadModels(folder);

    const Manager::StepBuffers buffers = manager.stepBuffers();
    ASSERT_TRUE(buffers.audioInputBuf && buffers.audioLenBuf);
    // 112 mel frames times 160 samples per frame gives the 17920 samples of one chunk; the length
    // buffer below holds the same number.
    EXPECT_EQ(buffers.audioInputBuf->shape(), (std::vector<std::int64_t>{1, 17920}));
    EXPECT_EQ(buffers.audioLenBuf->value(0), 17920);
    ASSERT_TRUE(buffers.encoderStepBuf && buffers.encoderProjStepBuf && buffers.tokenLenBuf);
    EXPECT_EQ(buffers.encoderStepBuf->shape(), (std::vector<std::int64_t>{1, 2, 1}));
    // The middle sizes follow encoder_dim 2 and a single step; the 640 of the projection buffer is
    // not taken from this metadata.
    EXPECT_EQ(buffers.encoderProjStepBuf->shape(), (std::vector<std::int64_t>{1, 1, 640}));
    EXPECT_EQ(buffers.tokenLenBuf->value(0), 1);
}

TEST_F(StreamingNemotronMultilingualAsrManagerLoadingTests,
       EachModelReadsItsOwnComputeUnitVariable) {
    const std::vector<const char*> variables{
        "KESTRUNE_PREPROCESSOR_CU", "KESTRUNE_ENCODER_CU",      "KESTRUNE_DECODER_CU",
        "KESTRUNE_JOINT_CU",        "KESTRUNE_DECODERJOINT_CU", "KESTRUNE_JOINT_BATCHED_CU"};
    // The overrides must stay alive until the last load of the test. Holding them by pointer keeps
    // each one in place while the vector grows.
    std::vector<std::unique_ptr<test::EnvironmentOverride>> overrides;
    for (const char* variable : variables) {
        overrides.push_back(std::make_unique<test::EnvironmentOverride>(variable, "CPU"));
    }
    // Differs from the cpuOnly that the variables ask for, so a model that ignored its variable is
    // told apart from one that read it.
    const ml::MLComputeUnits base = ml::MLComputeUnits::cpuAndGPU;
    ml::MLModelConfiguration configuration;
    configuration.computeUnits = base;
    // Also false for a model that did not load, so the checks below cover presence too.
    const auto cpuOnly = [](const std::optional<ml::MLModel>& model) {
        return model && model->configuration().computeUnits == ml::MLComputeUnits::cpuOnly;
    };
    {
        Manager manager(configuration);
        manager.loadModels(modelFolder(
            "argmax", {"decoder", "joint", "decoder_joint_argmax", "joint_noencproj_batched"}));
        const Manager::Models models = manager.models();
        EXPECT_TRUE(cpuOnly(models.preprocessor) && cpuOnly(models.encoder) &&
                    cpuOnly(models.decoder) && cpuOnly(models.joint) &&
                    cpuOnly(models.decoderJointArgmax) && cpuOnly(models.jointNoEncProjBatched));
    }
    // The two other fused models always take the base configuration.
    for (const char* fused : {"decoder_joint_noencproj", "decoder_joint"}) {
        // Each fused model gets its own manager and folder, since a preferred one would keep the
        // other from loading.
        Manager manager(configuration);
        manager.loadModels(modelFolder(fused, {fused}));
        const Manager::Models models = manager.models();
        // Only one of the two is set: for decoder_joint the first is empty and the merged model is
        // chosen. The reference points into the local `models`, which outlives its use.
        const std::optional<ml::MLModel>& model =
            models.decoderJointNoEncProj ? models.decoderJointNoEncProj : models.decoderJoint;
        ASSERT_TRUE(model) << fused;
        EXPECT_EQ(model->configuration().computeUnits, base) << fused;
    }
}

TEST_F(StreamingNemotronMultilingualAsrManagerLoadingTests, WithoutMetadataNoModelIsLookedAt) {
    // Packages are used here because compiling one would leave a .mlmodelc folder behind, which
    // the last check looks for.
    const std::filesystem::path folder = modelFolder("no-metadata", {}, ".mlpackage");
    std::filesystem::remove(folder / "metadata.json");
    Manager manager;
    const auto logs = test::RecordingLogSink::install();

    try {
        manager.loadModels(folder);
        // Reached only if the load returns; FAIL then ends the test. An exception of another type
        // passes the catch below and fails the test as well.
        FAIL() << "loaded without metadata";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        EXPECT_EQ(error.message(),
                  "metadata.json not found at " + (folder / "metadata.json").string() +
                      ". The multilingual variant requires it for prompt_dictionary and "
                      "lang_tag_token_ids.");
    }
    EXPECT_FALSE(manager.models().preprocessor);
    EXPECT_FALSE(std::filesystem::exists(folder / "preprocessor.mlmodelc"));
}

TEST_F(StreamingNemotronMultilingualAsrManagerLoadingTests,
       AFailurePartWayKeepsWhatWasLoadedBeforeIt) {
    // A required model in neither form: the metadata and the preprocessor
    // are in, the encoder of the earlier load stays.
    Manager manager;
    manager.loadModels(modelFolder("earlier"));
    // Copied out before the next load so that there is something to compare with afterwards.
    const ml::MLModel earlierEncoder = *manager.models().encoder;
    const std::filesystem::path noEncoder = modelFolder("no-encoder");
    std::filesystem::remove_all(noEncoder / "encoder.mlmodelc");
    // The chunk length of 112 frames differs from the earlier metadata, which makes it visible
    // that the new config was already installed when the load failed.
    test::writeTextFile(noEncoder / "metadata.json",
                        R"({"chunk_mel_frames": 112, "vocab_size": 10, "encoder_dim": 2,
        "decoder_layers": 1, "decoder_hidden": 3, "cache_channel_shape": [1, 1, 2, 2],
        "cache_time_shape": [1, 1, 2, 1]})");

    EXPECT_THROW(manager.loadModels(noEncoder), ASRError);

    EXPECT_EQ(manager.config().chunkMelFrames, 112);
    EXPECT_EQ(manager.models().preprocessor->folder().parent_path(), noEncoder);
    EXPECT_EQ(manager.models().encoder->folder(), earlierEncoder.folder());

    // A broken vocabulary fails after the models, keeping the old tokenizer.
    const std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer = manager.tokenizer();
    // The decoder is included as a marker: finding it installed from this folder shows that the
    // models were loaded before the vocabulary was parsed.
    const std::filesystem::path brokenVocabulary = modelFolder("broken-vocabulary", {"decoder"});
    test::writeTextFile(brokenVocabulary / "tokenizer.json", "{not json");

    EXPECT_ANY_THROW(manager.loadModels(brokenVocabulary));

    // Compares the pointers, so it has to be the same tokenizer object and not one with equal
    // content. After such a failure the manager holds new models with an old vocabulary.
    EXPECT_EQ(manager.tokenizer(), tokenizer);
    EXPECT_EQ(manager.models().decoder->folder().parent_path(), brokenVocabulary);
}

} // namespace streamingNemotronMultilingualAsrManagerLoadingTests
} // namespace
} // namespace kestrune
