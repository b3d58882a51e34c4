/*
 * Checks two helpers used when models are set up: one picks compute units from an environment
 * variable, the other allocates reusable output arrays for predictions. Some calls go through the
 * manager and others to the setup class directly, so both entry points have to follow the same
 * rules. Log lines are compared word for word, and the models are scripted ones whose declared
 * outputs are all that matters.
 */
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronMultilingualModelSetup.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Support/EnvironmentOverride.h"
#include "Support/RecordingLogSink.h"
#include "Support/ScriptedTorchModel.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {
namespace nemotronMultilingualModelSetupTests {

using ml::MLComputeUnits;
using ml::MLMultiArrayDataType;
using Shape = std::vector<std::int64_t>;

const char* const category = "NemotronMultilingualStreaming";

TEST(NemotronMultilingualModelSetupTests, EnvironmentWordsChooseComputeUnits) {
    const AppLogger logger(category);
    const ml::MLModelConfiguration base =
        ml::MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuAndNeuralEngine);
    // The variable's text, the units it must select and the exact log line. The number at the end
    // of the line is the numeric value of the chosen units.
    struct Case {
        const char* value;
        MLComputeUnits units;
        const char* line;
    };
    // Matching ignores case and the log shows the upper-cased word: "Cpu" is logged as CPU and
    // selects cpuOnly, number 0. CPU and CPU_ONLY mean the same.
    const Case cases[] = {
        {"all", MLComputeUnits::all, "KESTRUNE_JOINT_CU=ALL \u2192 MLComputeUnits.2"},
        {"Cpu", MLComputeUnits::cpuOnly, "KESTRUNE_JOINT_CU=CPU \u2192 MLComputeUnits.0"},
        {"cpu_only", MLComputeUnits::cpuOnly, "KESTRUNE_JOINT_CU=CPU_ONLY \u2192 MLComputeUnits.0"},
        {"CPU_AND_GPU", MLComputeUnits::cpuAndGPU,
         "KESTRUNE_JOINT_CU=CPU_AND_GPU \u2192 MLComputeUnits.1"},
        {"cpu_and_ne", MLComputeUnits::cpuAndNeuralEngine,
         "KESTRUNE_JOINT_CU=CPU_AND_NE \u2192 MLComputeUnits.3"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.value);
        // Both the setting and the log sink live for one iteration, so each case is judged on its
        // own variable value and its own entries.
        const test::EnvironmentOverride setting("KESTRUNE_JOINT_CU", testCase.value);
        const auto logs = test::RecordingLogSink::install();
        const ml::MLModelConfiguration chosen =
            StreamingNemotronMultilingualAsrManager::computeUnitOverride("KESTRUNE_JOINT_CU", base,
                                                                         logger);
        // Only the compute units are set: the base's other settings are not kept.
        EXPECT_EQ(chosen, (ml::MLModelConfiguration{testCase.units, false}));
        // One line is logged for each choice. The assertion ends the test before the indexing
        // below if there is none.
        ASSERT_EQ(logs.sink().entries().size(), 1U);
        EXPECT_EQ(logs.sink().entries()[0].level, LogLevel::info);
        EXPECT_EQ(logs.sink().entries()[0].message, testCase.line);
    }
}

TEST(NemotronMultilingualModelSetupTests, OtherValuesKeepTheBase) {
    const AppLogger logger(category);
    // The second setting is true, while a recognized word gives false, so equality with this base
    // shows that it came back whole.
    const ml::MLModelConfiguration base{MLComputeUnits::cpuAndGPU, true};
    {
        // An unset variable is the ordinary case and keeps the base without a log line.
        const test::EnvironmentOverride unset("KESTRUNE_JOINT_CU", std::nullopt);
        const auto logs = test::RecordingLogSink::install();
        EXPECT_EQ(
            NemotronMultilingualModelSetup::computeUnitOverride("KESTRUNE_JOINT_CU", base, logger),
            base);
        EXPECT_TRUE(logs.sink().entries().empty());
    }
    struct Case {
        const char* value;
        const char* line;
    };
    // None of these match: "gpu" alone is not a known word, surrounding spaces are not trimmed,
    // and a variable set to an empty string is treated as an unknown value, not as an unset one.
    // Each keeps the base but leaves a warning that quotes the upper-cased text.
    const Case cases[] = {
        {"gpu", "Unknown value for KESTRUNE_JOINT_CU: GPU; ignoring"},
        {"", "Unknown value for KESTRUNE_JOINT_CU: ; ignoring"},
        {" ALL", "Unknown value for KESTRUNE_JOINT_CU:  ALL; ignoring"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.value);
        const test::EnvironmentOverride setting("KESTRUNE_JOINT_CU", testCase.value);
        const auto logs = test::RecordingLogSink::install();
        EXPECT_EQ(
            NemotronMultilingualModelSetup::computeUnitOverride("KESTRUNE_JOINT_CU", base, logger),
            base);
        ASSERT_EQ(logs.sink().entries().size(), 1U);
        EXPECT_EQ(logs.sink().entries()[0].level, LogLevel::warning);
        EXPECT_EQ(logs.sink().entries()[0].message, testCase.line);
    }
}

TEST(NemotronMultilingualModelSetupTests, EnvironmentIsReadAtEveryCall) {
    const AppLogger logger(category);
    const ml::MLModelConfiguration base;
    const test::EnvironmentOverride first("KESTRUNE_ENCODER_CU", "cpu");
    EXPECT_EQ(
        NemotronMultilingualModelSetup::computeUnitOverride("KESTRUNE_ENCODER_CU", base, logger)
            .computeUnits,
        MLComputeUnits::cpuOnly);
    // The first override is still in scope, so this one replaces its value; they are destroyed in
    // reverse order. If the first reading were remembered, the call below would still give
    // cpuOnly.
    const test::EnvironmentOverride second("KESTRUNE_ENCODER_CU", "cpu_and_gpu");
    EXPECT_EQ(
        NemotronMultilingualModelSetup::computeUnitOverride("KESTRUNE_ENCODER_CU", base, logger)
            .computeUnits,
        MLComputeUnits::cpuAndGPU);
}

// Builds a model for its output descriptions alone. Its function answers nothing, which is enough
// because these tests never run a prediction.
ml::MLModel modelWithOutputs(std::vector<ml::MLFeatureDescription> outputs) {
    ml::MLModelDescription description;
    description.outputs = std::move(outputs);
    return test::scriptedModel("outputs", description,
                               std::make_shared<test::ScriptedTorchModel>(
                                   [](const ml::TensorViewMap&) { return ml::TensorBufferMap{}; }));
}

// Backing means that an output gets an array allocated in advance, which every prediction made
// with the same options writes into. That does not suit outputs that return as inputs of the next
// call, such as the decoder states and encoder caches, since one array would then be read and
// written in the same call.
TEST(NemotronMultilingualModelSetupTests, BacksFixedOutputsExceptTheLoopBackOnes) {
    ml::MLFeatureDescription flexible =
        test::feature("encoded", MLMultiArrayDataType::float32, {1, 4, 2});
    // The last dimension may be anything from 1 to 10, so there is no single size to allocate,
    // even though the default shape is a definite {1, 4, 2}.
    flexible.shapeRange = {{1, 1}, {4, 4}, {1, 10}};
    const ml::MLModel model = modelWithOutputs({
        test::feature("logits", MLMultiArrayDataType::float32, {1, 1, 1, 5}),
        test::feature("token_id", MLMultiArrayDataType::int32, {1}),
        test::feature("h_out", MLMultiArrayDataType::float32, {2, 1, 3}),
        test::feature("c_out", MLMultiArrayDataType::float32, {2, 1, 3}),
        test::feature("cache_channel_out", MLMultiArrayDataType::float32, {1, 2}),
        test::feature("cache_time_out", MLMultiArrayDataType::float32, {1, 2}),
        test::feature("cache_len_out", MLMultiArrayDataType::int32, {1}),
        test::feature("mel_cache_out", MLMultiArrayDataType::float32, {1, 2, 9}),
        test::feature("empty", MLMultiArrayDataType::float32, {1, 0}),
        flexible,
    });
    const std::optional<ml::MLPredictionOptions> options =
        StreamingNemotronMultilingualAsrManager::makePredictionOptions(&model);
    ASSERT_TRUE(options);
    // Ten outputs are declared and two are backed. Five names starting with h_, c_ or cache_ and
    // mel_cache_out are loop-back outputs, "empty" has no elements, and "encoded" has a flexible
    // shape.
    ASSERT_EQ(options->outputBackings.size(), 2U);
    const ml::MLMultiArray& logits = options->outputBackings.at("logits");
    // A backing takes both its shape and its element type from the output's description, so the
    // token id keeps int32.
    EXPECT_EQ(logits.shape(), (Shape{1, 1, 1, 5}));
    EXPECT_EQ(logits.dataType(), MLMultiArrayDataType::float32);
    EXPECT_EQ(options->outputBackings.at("token_id").dataType(), MLMultiArrayDataType::int32);

    // When no output qualifies, the result is no options at all, not options with an empty map.
    const ml::MLModel loopBackOnly = modelWithOutputs({
        test::feature("h_out", MLMultiArrayDataType::float32, {2, 1, 3}),
        test::feature("cache_len_out", MLMultiArrayDataType::int32, {1}),
        flexible,
    });
    EXPECT_FALSE(NemotronMultilingualModelSetup::makePredictionOptions(&loopBackOnly));
    // A null model is accepted and gives no options.
    EXPECT_FALSE(NemotronMultilingualModelSetup::makePredictionOptions(nullptr));
}

} // namespace nemotronMultilingualModelSetupTests
} // namespace
} // namespace kestrune
