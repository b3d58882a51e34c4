/*
 * Drives the manager mostly with models made in memory, to check its configuration, prompt choice,
 * decoder seeding, reset and cleanup apart from loading a folder. scriptedSet builds a shared set
 * whose model descriptions determine the buffers and options the manager makes; setWithDecoder
 * swaps in a TorchScript decoder where a prediction has to run. A test hands such a set to
 * loadFromShared and then reads the manager's state through its accessors. Where log lines are
 * compared, the sink is installed after the setup calls whose lines should not count.
 */
#include "ASR/Parakeet/Streaming/Nemotron/MultilingualTestModels.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Support/RecordingLogSink.h"
#include "Support/ScriptedTorchModel.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrune {
namespace {
namespace streamingNemotronMultilingualAsrManagerTests {

using Manager = StreamingNemotronMultilingualAsrManager;
using ml::MLMultiArrayDataType;
using Shape = std::vector<std::int64_t>;

const char* const category = "NemotronMultilingualStreaming";

// The prediction function returns an empty map, so these models serve only through their
// descriptions: names, types and shapes of inputs and outputs. A test that needs real output
// values must use setWithDecoder.
ml::MLModel scripted(const std::string& name, std::vector<ml::MLFeatureDescription> inputs,
                     std::vector<ml::MLFeatureDescription> outputs) {
    ml::MLModelDescription description;
    description.inputs = std::move(inputs);
    description.outputs = std::move(outputs);
    return test::scriptedModel(name, description,
                               std::make_shared<test::ScriptedTorchModel>(
                                   [](const ml::TensorViewMap&) { return ml::TensorBufferMap{}; }));
}

// Reads by flat index, so the shape is lost and has to be checked on its own. The conversion to
// float is exact for the small numbers used here.
std::vector<float> values(const ml::MLMultiArray& array) {
    std::vector<float> result;
    for (std::int64_t index = 0; index < array.count(); ++index) {
        result.push_back(static_cast<float>(array.value(index)));
    }
    return result;
}

// An array without elements also counts as all zero, so the shape checks beside it matter.
bool allZero(const ml::MLMultiArray& array) {
    const std::vector<float> elements = values(array);
    return std::all_of(elements.begin(), elements.end(), [](float value) { return value == 0; });
}

class StreamingNemotronMultilingualAsrManagerTests : public testing::Test {
protected:
    // Only the vocabulary and the metadata are written; the scripted models need no files.
    void SetUp() override {
        folder_ = test::temporaryTestFolder("models");
        std::filesystem::remove_all(folder_);
        test::writeTextFile(folder_ / "tokenizer.json", test::multilingualVocabulary);
        test::writeTextFile(folder_ / "metadata.json", test::multilingualMetadata);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Parses the file on each call, so every test gets a fresh config that it can change without
    // affecting another set.
    NemotronMultilingualStreamingConfig metadata() const {
        return NemotronMultilingualStreamingConfig::fromFile(folder_ / "metadata.json");
    }
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer() const {
        return std::make_shared<const NemotronMultilingualTokenizer>(folder_ / "tokenizer.json",
                                                                     metadata().langTagTokenIds);
    }

    // A set of scripted models: the bare pair and, when given, a batched
    // joint whose "encoder_proj" input has this shape.
    SharedNemotronMultilingualModels
    scriptedSet(std::optional<Shape> batchedInput = std::nullopt,
                std::optional<NemotronMultilingualStreamingConfig> config = std::nullopt) {
        // The first two members are the required models. "cache_len_out" here and "h_out" in the
        // decoder below are outputs that are fed back, present so that a test can show they get no
        // output backing.
        SharedNemotronMultilingualModels::Models models{
            scripted("preprocessor", {},
                     {test::feature("mel", MLMultiArrayDataType::float32, {1, 2, 56})}),
            scripted("encoder", {},
                     {test::feature("encoded", MLMultiArrayDataType::float32, {1, 2, 7}),
                      test::feature("cache_len_out", MLMultiArrayDataType::int32, {1})}),
        };
        models.decoder =
            scripted("decoder", {},
                     {test::feature("decoder_out", MLMultiArrayDataType::float32, {1, 3, 1}),
                      test::feature("h_out", MLMultiArrayDataType::float32, {1, 1, 3})});
        models.joint = scripted("joint", {},
                                {test::feature("logits", MLMultiArrayDataType::float32, {1, 10})});
        // This joint is described with no outputs at all, which is why the manager makes no
        // prediction options for it.
        if (batchedInput) {
            models.jointNoEncProjBatched = scripted(
                "batched",
                {test::feature("encoder_proj", MLMultiArrayDataType::float32, *batchedInput)}, {});
        }
        // A given config replaces the metadata for the set only; the tokenizer still comes from
        // the files. The compute units are set to cpuOnly so that taking over the set's
        // configuration can be seen.
        return SharedNemotronMultilingualModels(std::move(models), config.value_or(metadata()),
                                                tokenizer(), {ml::MLComputeUnits::cpuOnly, false});
    }

    // The set with the TorchScript decoder of the test models.
    SharedNemotronMultilingualModels setWithDecoder(const std::string& kind) {
        // Each kind gets its own subfolder, so decoders of different kinds can exist side by side
        // in one test.
        test::MultilingualTestModels::copy(kind, folder_ / kind / "decoder.mlmodelc");
        SharedNemotronMultilingualModels::Models models = scriptedSet().models();
        models.decoder = ml::MLModel::load(folder_ / kind / "decoder.mlmodelc");
        return SharedNemotronMultilingualModels(std::move(models), metadata(), tokenizer(), {});
    }

    std::filesystem::path folder_;
};

TEST_F(StreamingNemotronMultilingualAsrManagerTests, StartsUnloadedWithTheBuiltInMetadata) {
    const Manager manager;
    EXPECT_EQ(manager.config(), NemotronMultilingualStreamingConfig());
    EXPECT_EQ(manager.promptId(), 101);
    EXPECT_FALSE(manager.forcedPrefixEnabled());
    EXPECT_EQ(manager.detectedLanguage(), std::nullopt);
    // The last token of a fresh stream is the blank index of the config, 13087 for the built-in
    // values.
    EXPECT_EQ(manager.streamState().lastToken, 13087);
    EXPECT_FALSE(manager.streamState().hState);
    EXPECT_FALSE(manager.models().encoder);
    EXPECT_EQ(manager.models().jointNoEncProjBatchedK, 8);
    EXPECT_EQ(manager.tokenizer(), nullptr);
    EXPECT_TRUE(manager.accumulatedTokenIds().empty());
    EXPECT_TRUE(manager.accumulatedTokenTimings().empty());
    EXPECT_TRUE(manager.lastFinishTokenTimings().empty());
    EXPECT_EQ(manager.bufferedSampleCount(), 0U);
    EXPECT_EQ(manager.statistics(), Manager::Statistics());
    EXPECT_FALSE(manager.appendTerminalPunctuation());
    EXPECT_EQ(manager.mlConfiguration(), ml::MLModelConfigurationUtils::defaultConfiguration(
                                             ml::MLComputeUnits::cpuAndNeuralEngine));
    // A configuration passed in is kept as it is; the default with the neural engine applies only
    // when none is given.
    EXPECT_EQ(Manager(ml::MLModelConfiguration{}).mlConfiguration(), ml::MLModelConfiguration{});
}

TEST_F(StreamingNemotronMultilingualAsrManagerTests,
       LanguageSelectsThePromptWithoutSeedingUnloaded) {
    Manager manager;
    NemotronMultilingualStreamingConfig config;
    // The keys differ from the codes used below: "en_us" still finds "en-US" and prompt 5, so the
    // lookup ignores letter case and treats an underscore as a hyphen.
    config.promptDictionary = {{"en-US", 5}, {"de", 3}};
    manager.setConfig(config);
    const auto logs = test::RecordingLogSink::install();
    manager.setForcedPrefix(true);
    manager.setLanguage("en_us");
    EXPECT_EQ(manager.promptId(), 5);
    // No language selects the default prompt, and the log calls it "auto".
    manager.setLanguage(std::nullopt);
    EXPECT_EQ(manager.promptId(), 101);
    // Any number is taken, even a negative one, and setting it directly logs nothing, as the list
    // below shows.
    manager.setPromptId(-4);
    EXPECT_EQ(manager.promptId(), -4);
    EXPECT_TRUE(manager.forcedPrefixEnabled());
    // The prefix is on and a language was set, but without models there is nothing to seed: no
    // seeding line, no detected language and no error.
    EXPECT_EQ(manager.detectedLanguage(), std::nullopt);
    EXPECT_EQ(
        logs.sink().messages(category),
        (std::vector<std::string>{"Forced prefix enabled", "Prompt id set to 5 for language en_us",
                                  "Prompt id set to 101 for language auto"}));

    // 2147483648 is one more than the largest 32-bit signed integer. setConfig refuses it before
    // it stores anything, so the config keeps the blank index 13087.
    config.blankIdx = 1LL << 31;
    EXPECT_THROW(manager.setConfig(config), ASRError);
    EXPECT_EQ(manager.config().blankIdx, 13087);
}

TEST_F(StreamingNemotronMultilingualAsrManagerTests, ConsumersShareModelsAndOwnTheirState) {
    const SharedNemotronMultilingualModels shared = scriptedSet(Shape{1, 4, 640});
    Manager first;
    Manager second;
    // Loading overwrites this choice with the default prompt 3 of the shared config, so a prompt
    // has to be set after the load to last.
    first.setPromptId(9);
    const auto logs = test::RecordingLogSink::install();
    first.loadFromShared(shared);
    second.loadFromShared(shared);
    EXPECT_EQ(
        logs.sink().messages(category),
        (std::vector<std::string>(
            2, "Nemotron multilingual manager initialized from shared models (560ms chunks).")));

    EXPECT_EQ(first.config(), shared.config());
    EXPECT_EQ(first.mlConfiguration(), shared.mlConfiguration());
    EXPECT_EQ(first.promptId(), 3);
    EXPECT_EQ(first.tokenizer(), shared.tokenizer());
    const Manager::Models models = first.models();
    // Equal addresses mean that both managers and the set refer to one and the same model, so a
    // second consumer does not hold a second copy.
    EXPECT_EQ(&models.encoder->modelDescription(), &second.models().encoder->modelDescription());
    EXPECT_EQ(&models.encoder->modelDescription(), &shared.encoder().modelDescription());
    EXPECT_EQ(models.jointNoEncProjBatchedK, 4);
    EXPECT_FALSE(models.decoderJoint);

    const Manager::StreamState state = first.streamState();
    ASSERT_TRUE(state.cacheChannel && state.cacheTime && state.cacheLen && state.hState &&
                state.cState);
    EXPECT_EQ(state.cacheChannel->shape(), (Shape{1, 1, 2, 2}));
    // The cache length starts at 1, not 0, so it is left out of the zero check below.
    EXPECT_EQ(state.cacheLen->value(0), 1);
    EXPECT_EQ(state.hState->shape(), (Shape{1, 1, 3}));
    EXPECT_TRUE(allZero(*state.hState) && allZero(*state.cState) && allZero(*state.cacheTime));
    EXPECT_EQ(state.lastToken, 10);
    // Each stream writes its own state. If two managers shared this memory, audio in one would
    // change the transcript of the other.
    EXPECT_NE(state.hState->dataPointer(), second.streamState().hState->dataPointer());
    EXPECT_NE(state.cacheLen->dataPointer(), second.streamState().cacheLen->dataPointer());

    const Manager::PredictionOptionsSet options = first.predictionOptions();
    ASSERT_TRUE(options.decoder);
    // The decoder has two outputs but only one backing. "h_out" becomes the next step's input, and
    // with a fixed backing a prediction would write into the memory it is reading. The encoder's
    // "cache_len_out" is left out in the same way.
    EXPECT_EQ(options.decoder->outputBackings.size(), 1U);
    EXPECT_TRUE(options.decoder->outputBackings.contains("decoder_out"));
    EXPECT_TRUE(options.encoder->outputBackings.contains("encoded"));
    EXPECT_FALSE(options.encoder->outputBackings.contains("cache_len_out"));
    EXPECT_FALSE(options.jointNoEncProjBatched);
    // Backings are written by each prediction, so they too must be separate although the joint
    // itself is shared.
    EXPECT_NE(options.joint->outputBackings.at("logits").dataPointer(),
              second.predictionOptions().joint->outputBackings.at("logits").dataPointer());

    const Manager::StepBuffers buffers = first.stepBuffers();
    EXPECT_EQ(buffers.encoderStepBuf->shape(), (Shape{1, 2, 1}));
    EXPECT_EQ(buffers.encoderProjStepBuf->shape(), (Shape{1, 1, 640}));
    EXPECT_EQ(buffers.tokenInputBuf->dataType(), MLMultiArrayDataType::int32);
    EXPECT_EQ(buffers.tokenLenBuf->value(0), 1);
    // Loading from a shared set leaves these empty here, and the batch buffer as well, even though
    // a batched joint with K of 4 is present.
    EXPECT_FALSE(buffers.audioInputBuf);
    EXPECT_FALSE(buffers.audioLenBuf);
    EXPECT_FALSE(buffers.encProjBatchReusable);
}

TEST_F(StreamingNemotronMultilingualAsrManagerTests, BatchWidthComesFromTheEncoderProjectionInput) {
    struct Case {
        const char* name;
        std::optional<Shape> input;
        std::int64_t k;
    };
    // K is the middle dimension of the input. {640} has no such dimension and {1, 0, 640} has one
    // that is not positive; in both cases, as without a joint, K falls back to 8.
    const Case cases[] = {
        {"four frames", Shape{1, 4, 640}, 4},
        {"rank 1 keeps the default", Shape{640}, 8},
        {"no frames keeps the default", Shape{1, 0, 640}, 8},
        {"no batched joint keeps the default", std::nullopt, 8},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Manager manager;
        manager.loadFromShared(scriptedSet(testCase.input));
        EXPECT_EQ(manager.models().jointNoEncProjBatchedK, testCase.k);
    }
}

TEST_F(StreamingNemotronMultilingualAsrManagerTests, SetsWithIdsBeyond32BitsAreNotInstalled) {
    NemotronMultilingualStreamingConfig config = metadata();
    // Minus two to the power of 40 lies far below the 32-bit range, so the lower bound is covered
    // here and the upper bound in the setConfig test.
    config.defaultPromptId = -(1LL << 40);
    Manager manager;
    try {
        manager.loadFromShared(scriptedSet(std::nullopt, config));
        FAIL() << "installed";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
    }
    // The ids are checked before anything is installed, so a refused set leaves the manager as if
    // it had just been made.
    EXPECT_FALSE(manager.models().encoder);
    EXPECT_EQ(manager.config(), NemotronMultilingualStreamingConfig());
}

TEST_F(StreamingNemotronMultilingualAsrManagerTests,
       ForcedPrefixSeedsTheDecoderWithTheLanguageTag) {
    Manager manager;
    manager.loadFromShared(setWithDecoder("decoder"));
    const auto logs = test::RecordingLogSink::install();
    // Switching the prefix on without a language seeds nothing, so the last token stays at 10.
    manager.setForcedPrefix(true);
    EXPECT_EQ(manager.streamState().lastToken, 10);

    manager.setLanguage("de");
    Manager::StreamState state = manager.streamState();
    EXPECT_EQ(state.lastToken, 7);
    // This decoder makes the seed visible: fed tag 7 from zero state, it returns 7 in each hidden
    // element and -7 in each cell element.
    EXPECT_EQ(values(*state.hState), (std::vector<float>{7, 7, 7}));
    EXPECT_EQ(values(*state.cState), (std::vector<float>{-7, -7, -7}));
    EXPECT_EQ(manager.detectedLanguage(), "de");
    EXPECT_EQ(manager.promptId(), 1);

    // A code without a tag leaves the seed as it was; so does switching off.
    manager.setLanguage("DE");
    manager.setForcedPrefix(false);
    EXPECT_EQ(manager.streamState().lastToken, 7);
    EXPECT_EQ(manager.detectedLanguage(), "de");
    // The order matters too: the prompt is chosen before the seed is tried. "DE" gets prompt 1 but
    // no tag, so the prompt lookup ignores letter case while the tag lookup does not.
    EXPECT_EQ(logs.sink().messages(category),
              (std::vector<std::string>{
                  "Forced prefix enabled",
                  "Prompt id set to 1 for language de",
                  "Forced prefix: seeded decoder with lang-tag token id 7 for de",
                  "Prompt id set to 1 for language DE",
                  "Forced prefix: no lang-tag token for DE; skipping seed",
                  "Forced prefix disabled",
              }));

    // A reset starts from zero state and, with the prefix on, seeds again.
    manager.reset();
    EXPECT_EQ(manager.detectedLanguage(), std::nullopt);
    EXPECT_EQ(manager.streamState().lastToken, 10);
    // Set while the prefix is off, this only chooses the prompt; the tag is used once the prefix
    // is on.
    manager.setLanguage("fr");
    manager.setForcedPrefix(true);
    manager.reset();
    state = manager.streamState();
    EXPECT_EQ(state.lastToken, 8);
    // Plain eights show that the seed ran on cleared state and that nothing of the earlier 7 is
    // left in it.
    EXPECT_EQ(values(*state.hState), (std::vector<float>{8, 8, 8}));
    EXPECT_EQ(manager.detectedLanguage(), "fr");
}

TEST_F(StreamingNemotronMultilingualAsrManagerTests, SeedingProblemsAreOnlyLogged) {
    Manager manager;
    manager.loadFromShared(setWithDecoder("stateless_decoder"));
    manager.setForcedPrefix(true);
    {
        const auto logs = test::RecordingLogSink::install();
        manager.setLanguage("de");
        const std::vector<test::RecordedLogEntry> entries = logs.sink().entries();
        // One entry for the prompt and one for the skipped seed. The manager keeps token 10 and
        // reports no language, so a failed seed does not leave a half-updated stream.
        ASSERT_EQ(entries.size(), 2U);
        EXPECT_EQ(entries[1].level, LogLevel::warning);
        EXPECT_EQ(entries[1].message,
                  "Forced prefix: decoder did not return h_out/c_out; skipping");
        EXPECT_EQ(manager.streamState().lastToken, 10);
        EXPECT_EQ(manager.detectedLanguage(), std::nullopt);
    }
    // A decoder state the model does not take makes the prediction fail.
    Manager mismatched;
    mismatched.loadFromShared(setWithDecoder("decoder"));
    NemotronMultilingualStreamingConfig wider = mismatched.config();
    // The model takes a hidden state of width 3, so a state of width 4 makes its prediction fail.
    wider.decoderHidden = 4;
    mismatched.setConfig(wider);
    // setConfig does not resize the state that already exists; the reset allocates it again with
    // the new width.
    mismatched.resetStates();
    mismatched.setLanguage("de");
    const auto logs = test::RecordingLogSink::install();
    // The language is already chosen, so switching the prefix on seeds at once. The two entries
    // are the "enabled" line and the error, which is logged and not thrown.
    mismatched.setForcedPrefix(true);
    const std::vector<test::RecordedLogEntry> entries = logs.sink().entries();
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[1].level, LogLevel::error);
    EXPECT_TRUE(entries[1].message.starts_with("Forced prefix seeding failed: "));
    EXPECT_EQ(mismatched.streamState().lastToken, 10);
    EXPECT_EQ(mismatched.detectedLanguage(), std::nullopt);
}

TEST_F(StreamingNemotronMultilingualAsrManagerTests, ResetRebuildsStateAndLogsAFailure) {
    Manager manager;
    manager.loadFromShared(scriptedSet());
    // Copies of the state refer to the same storage. Keeping this one alive means the old address
    // cannot be reused, so a different pointer proves a new array.
    const Manager::StreamState before = manager.streamState();
    manager.reset();
    const Manager::StreamState after = manager.streamState();
    EXPECT_NE(after.hState->dataPointer(), before.hState->dataPointer());
    EXPECT_EQ(after.cacheLen->value(0), 1);

    NemotronMultilingualStreamingConfig broken = manager.config();
    // The config is accepted, because a negative dimension is noticed only when an array of that
    // shape is made.
    broken.cacheTimeShape = {1, -1};
    manager.setConfig(broken);
    const auto logs = test::RecordingLogSink::install();
    manager.reset();
    const std::vector<test::RecordedLogEntry> entries = logs.sink().entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].level, LogLevel::error);
    EXPECT_TRUE(entries[0].message.starts_with("Failed to reset states: "));
    // A failure to make the caches changes nothing.
    EXPECT_EQ(manager.streamState().cacheTime->dataPointer(), after.cacheTime->dataPointer());
    // resetStates passes the exception on, while reset catches the same failure and logs it.
    // Callers that need to know must use resetStates.
    EXPECT_THROW(manager.resetStates(), std::invalid_argument);
}

TEST_F(StreamingNemotronMultilingualAsrManagerTests, CleanupReleasesTheMainModelsOnly) {
    Manager manager;
    SharedNemotronMultilingualModels::Models models = scriptedSet().models();
    // scriptedSet has no fused model, so one is added to have something outside the main four that
    // cleanup leaves alone.
    models.decoderJoint = scripted("fused", {}, {});
    manager.loadFromShared(
        SharedNemotronMultilingualModels(std::move(models), metadata(), tokenizer(), {}));
    const auto logs = test::RecordingLogSink::install();
    manager.cleanup();
    const Manager::Models left = manager.models();
    EXPECT_FALSE(left.preprocessor || left.encoder || left.decoder || left.joint);
    EXPECT_TRUE(left.decoderJoint);
    EXPECT_EQ(manager.tokenizer(), nullptr);
    const Manager::StreamState state = manager.streamState();
    EXPECT_FALSE(state.cacheChannel || state.cacheTime || state.cacheLen || state.hState ||
                 state.cState);
    // The prediction options outlive the models they were made for, so their presence does not
    // mean that a model is loaded.
    EXPECT_TRUE(manager.predictionOptions().encoder);
    EXPECT_EQ(
        logs.sink().messages(category),
        (std::vector<std::string>{"StreamingNemotronMultilingualAsrManager resources cleaned up"}));
}

} // namespace streamingNemotronMultilingualAsrManagerTests
} // namespace
} // namespace kestrune
