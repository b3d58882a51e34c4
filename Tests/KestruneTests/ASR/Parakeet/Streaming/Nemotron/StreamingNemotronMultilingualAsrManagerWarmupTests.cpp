/*
 * Checks which models the warm-up runs, and with what inputs, by using scripted models that record
 * each run instead of computing. RecordingModels builds them and keeps their runs by name; the
 * fixture assembles them into a shared set, with a config and tokenizer read from a temporary
 * folder, and loads that into a manager. Each test then calls warmupModels and inspects the
 * recorded runs, the log or both. The models refer back to their recorder, so a test declares it
 * before the manager and it outlives the manager.
 */
#include "ASR/Parakeet/Streaming/Nemotron/MultilingualTestModels.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.h"
#include "Support/RecordingLogSink.h"
#include "Support/ScriptedTorchModel.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace kestrune {
namespace {
namespace streamingNemotronMultilingualAsrManagerWarmupTests {

using Manager = StreamingNemotronMultilingualAsrManager;
using ml::MLMultiArrayDataType;
using Shape = std::vector<std::int64_t>;

// Has to equal the category the manager logs under; with a different one, the check for no
// messages would pass without testing anything.
const char* const category = "NemotronMultilingualStreaming";

// What one run of a model was handed: each input's shape and first element.
struct RecordedInput {
    Shape shape;
    double first = 0;

    friend bool operator==(const RecordedInput&, const RecordedInput&) = default;
};
using RecordedRun = std::map<std::string, RecordedInput>;

// Reads anything that is not int32 as float32, which suffices because the fixture declares just
// those two types. The view must hold at least one element.
double firstElement(const ml::TensorView& view) {
    if (view.elementType == ml::TensorElementType::int32) {
        return *static_cast<const std::int32_t*>(view.data);
    }
    return *static_cast<const float*>(view.data);
}

// Models whose runs are recorded by name; with `failing` every run throws.
class RecordingModels {
public:
    explicit RecordingModels(bool failing = false) : failing_(failing) {}

    // The script captures this, so the recorder must stay alive and in place for as long as a
    // model made here can run. The name is the key in runs_, so two models with one name would
    // share a list.
    ml::MLModel model(const std::string& name, std::vector<ml::MLFeatureDescription> inputs) {
        ml::MLModelDescription description;
        description.inputs = std::move(inputs);
        auto script = [this, name](const ml::TensorViewMap& views) {
            RecordedRun run;
            for (const auto& [input, view] : views) {
                // Shape and value are copied, so the record does not depend on the input memory
                // after the run.
                run[input] = {view.shape, firstElement(view)};
            }
            // Recorded before the throw, so a failing run still counts.
            runs_[name].push_back(run);
            if (failing_) {
                throw std::runtime_error("model failed");
            }
            // No outputs are produced, so a later model's inputs cannot come from an earlier
            // model's result.
            return ml::TensorBufferMap{};
        };
        return test::scriptedModel(name, description,
                                   std::make_shared<test::ScriptedTorchModel>(script));
    }

    // operator[] adds an empty list for a name that never ran, so asking about an idle model gives
    // an empty result, not an error; it also keeps this method from being const. A misspelt name
    // therefore looks like a model that did not run.
    const std::vector<RecordedRun>& runs(const std::string& name) { return runs_[name]; }

private:
    bool failing_;
    std::map<std::string, std::vector<RecordedRun>> runs_;
};

ml::MLFeatureDescription float32(std::string name, Shape shape) {
    return test::feature(std::move(name), MLMultiArrayDataType::float32, std::move(shape));
}
ml::MLFeatureDescription int32(std::string name, Shape shape) {
    return test::feature(std::move(name), MLMultiArrayDataType::int32, std::move(shape));
}

class StreamingNemotronMultilingualAsrManagerWarmupTests : public testing::Test {
protected:
    void SetUp() override {
        folder_ = test::temporaryTestFolder("warmup");
        std::filesystem::remove_all(folder_);
        test::writeTextFile(folder_ / "tokenizer.json", test::multilingualVocabulary);
        test::writeTextFile(folder_ / "metadata.json", test::multilingualMetadata);
        // The file is parsed first and two fields are then overridden, so that a mel input sized
        // from the config, {1, 2, 5}, fits the encoder declared in requiredModels.
        config_ = NemotronMultilingualStreamingConfig::fromFile(folder_ / "metadata.json");
        config_.melFeatures = 2;
        config_.totalMelFrames = 5;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::vector<ml::MLFeatureDescription> fusedInputs() const {
        return {int32("token", {1, 1}), int32("token_length", {1}), float32("h_in", {1, 1, 3}),
                float32("c_in", {1, 1, 3}), float32("encoder", {1, 2, 1})};
    }

    SharedNemotronMultilingualModels::Models requiredModels(RecordingModels& recording) const {
        return {
            recording.model("preprocessor",
                            {float32("audio", {1, 16000}), int32("audio_length", {1})}),
            recording.model("encoder", {float32("mel", {1, 2, 5}), int32("mel_length", {1}),
                                        float32("cache_channel", {1, 1, 2, 2}),
                                        float32("cache_time", {1, 1, 2, 1}),
                                        int32("cache_len", {1}), int32("prompt_id", {1})}),
        };
    }

    // Every model of the set, each recorded under its field's name.
    SharedNemotronMultilingualModels::Models allModels(RecordingModels& recording) const {
        SharedNemotronMultilingualModels::Models models = requiredModels(recording);
        models.decoder =
            recording.model("decoder", {int32("token", {1, 1}), int32("token_length", {1}),
                                        float32("h_in", {1, 1, 3}), float32("c_in", {1, 1, 3})});
        models.joint = recording.model(
            "joint", {float32("encoder", {1, 2, 1}), float32("decoder", {1, 640, 1})});
        models.decoderJoint = recording.model("decoderJoint", fusedInputs());
        models.decoderJointArgmax = recording.model("decoderJointArgmax", fusedInputs());
        models.decoderJointNoEncProj = recording.model("decoderJointNoEncProj", fusedInputs());
        models.jointNoEncProjBatched =
            recording.model("jointNoEncProjBatched", {float32("encoder_proj", {1, 4, 640}),
                                                      float32("decoder", {1, 640, 1})});
        return models;
    }

    // The set is taken by value and moved on, so a test adds or resets models before calling this.
    // The tokenizer reads the file that SetUp wrote.
    void install(Manager& manager, SharedNemotronMultilingualModels::Models models) const {
        manager.loadFromShared(SharedNemotronMultilingualModels(
            std::move(models), config_,
            std::make_shared<const NemotronMultilingualTokenizer>(folder_ / "tokenizer.json",
                                                                  config_.langTagTokenIds),
            {}));
    }

    std::filesystem::path folder_;
    NemotronMultilingualStreamingConfig config_;
};

TEST_F(StreamingNemotronMultilingualAsrManagerWarmupTests,
       RunsEachModelOnceOnFixedInputsWithTheCurrentPrompt) {
    RecordingModels recording;
    Manager manager;
    SharedNemotronMultilingualModels::Models models = requiredModels(recording);
    models.decoderJointArgmax = recording.model("decoderJointArgmax", fusedInputs());
    // The batched joint is not one of the alternative decode paths: it runs here next to the
    // argmax model, and in the failing test next to the separate decoder and joint.
    models.jointNoEncProjBatched =
        recording.model("jointNoEncProjBatched",
                        {float32("encoder_proj", {1, 4, 640}), float32("decoder", {1, 640, 1})});
    install(manager, std::move(models));
    manager.setPromptId(2);
    const auto logs = test::RecordingLogSink::install();

    manager.warmupModels();

    // Each entry is a name with a shape and a first element: {{1}, 16000} is a single value of
    // 16000, the length of the audio input, whose first sample is 0. Comparing with a one-element
    // vector also proves that the model ran exactly once.
    const RecordedRun preprocessor{{"audio", {{1, 16000}, 0}}, {"audio_length", {{1}, 16000}}};
    EXPECT_EQ(recording.runs("preprocessor"), std::vector<RecordedRun>{preprocessor});
    // mel_length is the config's totalMelFrames (5), and prompt_id is the 2 set just before the
    // warm-up; a prompt kept from loading time would show up here.
    const RecordedRun encoder{{"mel", {{1, 2, 5}, 0}},
                              {"mel_length", {{1}, 5}},
                              {"cache_channel", {{1, 1, 2, 2}, 0}},
                              {"cache_time", {{1, 1, 2, 1}, 0}},
                              {"cache_len", {{1}, 1}},
                              {"prompt_id", {{1}, 2}}};
    EXPECT_EQ(recording.runs("encoder"), std::vector<RecordedRun>{encoder});
    const RecordedRun fused{{"token", {{1, 1}, 10}},
                            {"token_length", {{1}, 1}},
                            {"h_in", {{1, 1, 3}, 0}},
                            {"c_in", {{1, 1, 3}, 0}},
                            {"encoder", {{1, 2, 1}, 0}}};
    EXPECT_EQ(recording.runs("decoderJointArgmax"), std::vector<RecordedRun>{fused});
    // K comes from the batched joint's own "encoder_proj" input.
    const RecordedRun batched{{"encoder_proj", {{1, 4, 640}, 0}}, {"decoder", {{1, 640, 1}, 0}}};
    EXPECT_EQ(recording.runs("jointNoEncProjBatched"), std::vector<RecordedRun>{batched});
    EXPECT_EQ(logs.sink().messages(category), std::vector<std::string>{"Model warm-up complete"});
}

TEST_F(StreamingNemotronMultilingualAsrManagerWarmupTests, RunsOnlyTheFirstDecodePathPresent) {
    RecordingModels recording;
    Manager manager;
    install(manager, allModels(recording));

    manager.warmupModels();

    EXPECT_EQ(recording.runs("decoderJointArgmax").size(), 1U);
    for (const char* name : {"decoderJoint", "decoder", "joint", "decoderJointNoEncProj"}) {
        EXPECT_TRUE(recording.runs(name).empty()) << name;
    }
}

TEST_F(StreamingNemotronMultilingualAsrManagerWarmupTests,
       RunsTheMergedModelOrElseTheBarePairAndNeverTheNoEncProjModel) {
    {
        RecordingModels recording;
        Manager manager;
        SharedNemotronMultilingualModels::Models models = allModels(recording);
        // Without the argmax model, the merged decoderJoint is next in line.
        models.decoderJointArgmax.reset();
        install(manager, std::move(models));
        manager.warmupModels();
        EXPECT_EQ(recording.runs("decoderJoint").size(), 1U);
        EXPECT_TRUE(recording.runs("decoder").empty());
        EXPECT_TRUE(recording.runs("decoderJointNoEncProj").empty());
    }
    {
        RecordingModels recording;
        Manager manager;
        SharedNemotronMultilingualModels::Models models = allModels(recording);
        // With both preferred models gone, the decoder and joint run separately;
        // decoderJointNoEncProj is still in the set but does not step in.
        models.decoderJointArgmax.reset();
        models.decoderJoint.reset();
        install(manager, std::move(models));
        manager.warmupModels();
        EXPECT_EQ(recording.runs("decoder").size(), 1U);
        // The scripted decoder returned nothing, so the warm-up has to supply this {1, 640, 1}
        // input itself.
        const RecordedRun joint{{"encoder", {{1, 2, 1}, 0}}, {"decoder", {{1, 640, 1}, 0}}};
        EXPECT_EQ(recording.runs("joint"), std::vector<RecordedRun>{joint});
        EXPECT_TRUE(recording.runs("decoderJointNoEncProj").empty());
    }
}

TEST_F(StreamingNemotronMultilingualAsrManagerWarmupTests,
       FailingPredictionsAreDroppedAndTheWarmupStillCompletes) {
    RecordingModels recording(/*failing=*/true);
    Manager manager;
    SharedNemotronMultilingualModels::Models models = allModels(recording);
    models.decoderJointArgmax.reset();
    models.decoderJoint.reset();
    install(manager, std::move(models));
    // Kept to show afterwards that the warm-up neither replaced the hState buffer nor changed the
    // last token. The later check compares addresses, so it says nothing about the buffer's
    // contents.
    const Manager::StreamState before = manager.streamState();
    // Installed after loading, so that only entries from the warm-up are compared.
    const auto logs = test::RecordingLogSink::install();

    manager.warmupModels();

    // The joint runs although the decoder before it failed.
    for (const char* name :
         {"preprocessor", "encoder", "decoder", "joint", "jointNoEncProjBatched"}) {
        EXPECT_EQ(recording.runs(name).size(), 1U) << name;
    }
    // Matching the exact list shows that the five failed predictions leave no log entry of their
    // own: the completion message stands alone.
    EXPECT_EQ(logs.sink().entries(),
              (std::vector<test::RecordedLogEntry>{{AppLogger::defaultSubsystem(), category,
                                                    LogLevel::info, "Model warm-up complete"}}));
    // The stream state is only read.
    EXPECT_EQ(manager.streamState().hState->dataPointer(), before.hState->dataPointer());
    EXPECT_EQ(manager.streamState().lastToken, before.lastToken);
}

TEST_F(StreamingNemotronMultilingualAsrManagerWarmupTests, WithoutModelsOrStateNothingRuns) {
    RecordingModels recording;
    Manager manager;
    install(manager, allModels(recording));
    // After cleanup the warm-up has nothing to run and must return quietly, without even the
    // completion message.
    manager.cleanup();
    const auto logs = test::RecordingLogSink::install();

    manager.warmupModels();

    EXPECT_TRUE(recording.runs("preprocessor").empty());
    EXPECT_TRUE(logs.sink().messages(category).empty());
}

} // namespace streamingNemotronMultilingualAsrManagerWarmupTests
} // namespace
} // namespace kestrune
