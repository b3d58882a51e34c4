/*
 * Loads and runs models through MLModel, using either a real Torch module that writeModel puts in
 * a folder or a ScriptedModel handed straight to the constructor. Real modules check computed
 * values; the scripted one records the views it receives and how often it ran, which reveals
 * copies and shows whether a refusal came before or after the run. Outputs come back in new arrays
 * or in the backings given with the options. Tests that load the same written model share its
 * folder, so none of them may change it.
 */
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/ML/Memory/ANEMemoryUtils.h"
#include "Kestrune/ML/TorchBackendLoader.h"
#include "Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrune::ml {
namespace {
namespace mLModelTests {

using test::TestFeatureType;
using test::TestModel;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using Shape = std::vector<std::int64_t>;

constexpr auto float32 = MLMultiArrayDataType::float32;

// Returns its input unchanged, whatever layout it arrives in.
const TestModel identityModel{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"] + 0}
)",
    {{"x", TestFeatureType::float32, {1, 640, 5}}},
    {{"y", TestFeatureType::float32, {1, 640, 5}}},
};

// A recurrent step: the new states are written back into the arrays that
// hold the old ones.
const TestModel stateModel{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    x = inputs["x"]
    return {"h_out": inputs["h_in"] * 0.5 + x, "c_out": inputs["c_in"] + 1, "y": x * 2}
)",
    {{"x", TestFeatureType::float32, {1, 640}},
     {"h_in", TestFeatureType::float32, {2, 1, 640}},
     {"c_in", TestFeatureType::float32, {2, 1, 640}}},
    {{"h_out", TestFeatureType::float32, {2, 1, 640}},
     {"c_out", TestFeatureType::float32, {2, 1, 640}},
     {"y", TestFeatureType::float32, {1, 640}}},
};

// Raises as soon as the sum of "x" is above 0. The test feeds two ones, so the sum is 2 and the
// message has to reach the caller.
const TestModel raisingModel{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    assert bool(inputs["x"].sum() <= 0), "the encoder state is stale"
    return {"y": inputs["x"]}
)",
    {{"x", TestFeatureType::float32, {2}}},
    {{"y", TestFeatureType::float32, {2}}},
};

// The description promises "logits" but forward returns "y" alone. Loading cannot notice this; it
// shows when a prediction collects the outputs.
const TestModel omittingModel{
    R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"y": inputs["x"]}
)",
    {{"x", TestFeatureType::float32, {2}}},
    {{"y", TestFeatureType::float32, {2}}, {"logits", TestFeatureType::float32, {2}}},
};

// Compiling a module takes a LibTorch start-up, so each model is written
// once per test process and its folder reused by every test that loads it.
std::filesystem::path writeModel(const TestModel& model, const std::string& name) {
    // Guards the map and the writing itself, so two threads asking for one name cannot write the
    // same folder at once.
    static std::mutex mutex;
    static std::map<std::string, std::filesystem::path> written;
    const std::lock_guard lock(mutex);
    // The name alone is the key. A different model under a name already used would get the earlier
    // folder back, so each distinct model needs a name of its own.
    if (const auto found = written.find(name); found != written.end()) {
        return found->second;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("MLModelTests." + name + ".mlmodelc");
    // The map starts empty in each process while the folder's path stays the same, so a folder
    // left by an earlier run is dropped here and not reused.
    std::filesystem::remove_all(folder);
    test::writeTorchTestModel(folder, model);
    return written.emplace(name, folder).first->second;
}

// Reads by element index, not by memory position, so padding between rows is skipped: in a {2, 20}
// array whose rows are padded to 32, element 20 is the first of the second row.
std::vector<double> elements(const MLMultiArray& array) {
    std::vector<double> values;
    for (std::int64_t i = 0; i < array.count(); ++i) {
        values.push_back(array.value(i));
    }
    return values;
}

// Distinct rising values, such as 0, 1, 2 for a count of 3, make a swapped or shifted element
// visible where a constant fill would hide it.
std::vector<double> ramp(std::int64_t count, double start = 0) {
    std::vector<double> values;
    for (std::int64_t i = 0; i < count; ++i) {
        values.push_back(start + static_cast<double>(i));
    }
    return values;
}

// Writes by element index as well. The array must have at least as many elements as there are
// values; any beyond them keep what they held.
void fill(MLMultiArray& array, const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        array.setValue(static_cast<std::int64_t>(i), values[i]);
    }
}

// Throws when the output is absent or not an array, so callers can chain calls on the result. It
// returns the array by value because the looked-up feature value ends with this function; the copy
// still refers to the same memory, which the pointer comparisons rely on.
MLMultiArray outputArray(const MLFeatureProvider& outputs, const std::string& name) {
    const std::optional<MLFeatureValue> value = outputs.featureValue(name);
    if (!value || value->multiArrayValue() == nullptr) {
        throw std::runtime_error("no array output " + name);
    }
    return *value->multiArrayValue();
}

// An in-process model: runs a script and records what it was handed.
class ScriptedModel final : public TorchModel {
public:
    using Script = std::function<TorchOutcome<TensorBufferMap>(const TensorViewMap&)>;

    explicit ScriptedModel(Script script) : script_(std::move(script)) {}

    int calls() const { return calls_; }
    const TensorViewMap& lastInputs() const { return lastInputs_; }

protected:
    // The function is noexcept, so a script must report failure through its outcome: an exception
    // leaving it would end the process.
    TorchOutcome<TensorBufferMap> doForward(const TensorViewMap& inputs) const noexcept override {
        ++calls_;
        lastInputs_ = inputs;
        return script_(inputs);
    }

private:
    Script script_;
    // Mutable because doForward is const. A plain int without a lock, so one scripted model must
    // not be run from several threads.
    mutable int calls_ = 0;
    // Keeps the views of the latest call, overwriting earlier ones. They point at the caller's
    // arrays, which have to be alive for as long as a test reads through them.
    mutable TensorViewMap lastInputs_;
};

// Returns the given outputs, each a zero buffer of its shape and type.
ScriptedModel::Script returning(std::vector<std::pair<std::string, Shape>> outputs,
                                TensorElementType type = TensorElementType::float32) {
    // Captures by value, since the script runs long after this function has returned. New buffers
    // are built on each call, so they can be moved out without emptying the next call's result.
    return [outputs, type](const TensorViewMap&) {
        TensorBufferMap buffers;
        for (const auto& [name, shape] : outputs) {
            buffers.emplace(name, TensorBuffer(type, shape));
        }
        return TorchOutcome<TensorBufferMap>::success(std::move(buffers));
    };
}

MLModelDescription describe(std::vector<MLFeatureDescription> inputs,
                            std::vector<MLFeatureDescription> outputs) {
    // The empty third member is the metadata.
    return {std::move(inputs), std::move(outputs), {}};
}

// Runs the call and requires an MLModelError with this code, this feature name (empty when no
// feature is to blame) and each fragment somewhere in its message. Other exception types are not
// caught and fail the whole test.
template <typename Call>
void expectModelError(Call call, MLModelError::Code code, const std::string& feature,
                      const std::vector<std::string>& fragments) {
    try {
        call();
        // Non-fatal, so that a table of cases goes on after one that did not throw.
        ADD_FAILURE() << "no error";
    } catch (const MLModelError& error) {
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(error.featureName(), feature);
        for (const std::string& fragment : fragments) {
            EXPECT_THAT(error.what(), HasSubstr(fragment));
        }
    }
}

TEST(MLModel, LoadsTheFolderAndDescribesItsFeatures) {
    // Works on a copy because the shared model is constant, and writes it under its own name:
    // under "State", writeModel could return the folder that has no metadata.
    TestModel model = stateModel;
    model.metadata = {{"author", "Kestrune tests"}};
    const std::filesystem::path folder = writeModel(model, "StateWithMetadata");
    const MLModelConfiguration configuration =
        MLModelConfigurationUtils::defaultConfiguration(MLComputeUnits::cpuAndNeuralEngine);

    const MLModel loaded = MLModel::load(folder, configuration);

    EXPECT_EQ(loaded.folder(), folder);
    EXPECT_EQ(loaded.configuration(), configuration);
    const MLModelDescription& description = loaded.modelDescription();
    // Fatal, because the next lines dereference the result.
    ASSERT_NE(description.input("h_in"), nullptr);
    EXPECT_EQ(description.input("h_in")->shape, (Shape{2, 1, 640}));
    EXPECT_EQ(description.input("h_in")->dataType, float32);
    EXPECT_NE(description.output("c_out"), nullptr);
    // "c_out" is an output, and the input lookup must not find it.
    EXPECT_EQ(description.input("c_out"), nullptr);
    EXPECT_EQ(description.inputs.size(), 3u);
    EXPECT_EQ(description.outputs.size(), 3u);
    EXPECT_EQ(description.metadata.at("author"), "Kestrune tests");
}

TEST(MLModel, RunsPaddedInputsAsTheyLieInMemory) {
    const MLModel model = MLModel::load(writeModel(identityModel, "Identity"));
    MLMultiArray x = ANEMemoryUtils::createAlignedArray({1, 640, 5}, float32, true);
    // A row of 5 floats takes 20 bytes and is padded to 64, which is 16 floats. 640 such rows make
    // the outer stride 640 * 16 = 10240.
    ASSERT_EQ(x.strides(), (Shape{10240, 16, 1}));
    // Holds 0 to 3199. Element 5 lies at memory position 16, so a module that read the memory as
    // dense would return padding in its place.
    fill(x, ramp(x.count()));

    const MLDictionaryFeatureProvider outputs =
        model.prediction(MLDictionaryFeatureProvider({{"x", MLFeatureValue(x)}}));

    EXPECT_THAT(outputs.featureNames(), ElementsAre("y"));
    const MLMultiArray y = outputArray(outputs, "y");
    EXPECT_EQ(y.shape(), (Shape{1, 640, 5}));
    EXPECT_EQ(y.dataType(), float32);
    // Output arrays start on a 64-byte boundary, even though this one was not requested through
    // ANEMemoryUtils.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(y.dataPointer()) % 64, 0u);
    EXPECT_THAT(elements(y), ElementsAreArray(ramp(x.count())));
}

TEST(MLModel, HandsInputsOverWithTheirOwnStridesWithoutCopying) {
    auto scripted = std::make_shared<ScriptedModel>(returning({{"y", {1, 640, 5}}}));
    // Given its module directly, the model reads nothing from disk; the folder serves as a name.
    const MLModel model("Scripted.mlmodelc",
                        describe({{"x", float32, {1, 640, 5}}}, {{"y", float32, {1, 640, 5}}}), {},
                        scripted);
    const MLMultiArray x = ANEMemoryUtils::createAlignedArray({1, 640, 5}, float32, true);

    model.prediction(MLDictionaryFeatureProvider({{"x", MLFeatureValue(x)}}));

    const TensorView& view = scripted->lastInputs().at("x");
    // The same address shows that the padded array was not packed into a dense one first. The
    // strides below must therefore come along, or the module would misread the rows.
    EXPECT_EQ(view.data, x.dataPointer());
    EXPECT_EQ(view.strides, (Shape{10240, 16, 1}));
    EXPECT_EQ(view.shape, (Shape{1, 640, 5}));
    EXPECT_EQ(view.elementType, TensorElementType::float32);
}

TEST(MLModel, WritesBackedOutputsIntoTheirBackings) {
    const MLModel model = MLModel::load(writeModel(stateModel, "State"));
    MLMultiArray h = ANEMemoryUtils::createAlignedArray({2, 1, 640}, float32, true);
    MLMultiArray c = ANEMemoryUtils::createAlignedArray({2, 1, 640}, float32, true);
    MLMultiArray x({1, 640}, float32);
    // The start value of the recurrence; "c" is left as it was created and starts from 0.
    h.reset(4);
    x.reset(1);
    MLPredictionOptions options;
    // The backing shares its memory with "h", which is also the "h_in" input below. That is what
    // feeds each step's state into the next.
    options.outputBackings.emplace("h_out", h);
    options.outputBackings.emplace("c_out", c);
    // Built once before the loop: the values refer to the arrays' memory, so later steps see the
    // updated states without new inputs.
    const MLDictionaryFeatureProvider inputs(
        {{"x", MLFeatureValue(x)}, {"h_in", MLFeatureValue(h)}, {"c_in", MLFeatureValue(c)}});

    for (int step = 0; step < 3; ++step) {
        const MLDictionaryFeatureProvider outputs = model.prediction(inputs, options);
        EXPECT_EQ(outputArray(outputs, "h_out").dataPointer(), h.dataPointer());
        EXPECT_EQ(outputArray(outputs, "c_out").dataPointer(), c.dataPointer());
        // "y" has no backing and gets memory of its own; it must not be written over the input.
        EXPECT_NE(outputArray(outputs, "y").dataPointer(), x.dataPointer());
        // "x" stays 1 throughout, so "y" is 1 * 2 in each step, whatever the states are.
        EXPECT_THAT(elements(outputArray(outputs, "y")), testing::Each(2.0));
    }
    // h: 4 -> 3 -> 2.5 -> 2.25; c: 0 -> 1 -> 2 -> 3.
    EXPECT_THAT(elements(h), testing::Each(2.25));
    // Each step adds 1, so three steps give 3. Had a step read the original state instead of the
    // updated one, this would stay at 1.
    EXPECT_THAT(elements(c), testing::Each(3.0));
}

TEST(MLModel, WritesBackingsThroughTheirPaddedStrides) {
    // 40 dense values, 0 to 39, which the script copies into its output in this order.
    std::vector<float> values(2 * 20);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(i);
    }
    const MLModel model("Padded.mlmodelc", describe({}, {{"y", float32, {2, 20}}}), {},
                        std::make_shared<ScriptedModel>([values](const TensorViewMap&) {
                            // The module's buffer is dense, so its second row starts at position
                            // 20. In the padded backing it starts at 32, since 20 floats are 80
                            // bytes and round up to 128.
                            TensorBuffer y(TensorElementType::float32, {2, 20});
                            std::copy(values.begin(), values.end(), y.values<float>().begin());
                            TensorBufferMap outputs;
                            outputs.emplace("y", std::move(y));
                            return TorchOutcome<TensorBufferMap>::success(std::move(outputs));
                        }));
    MLMultiArray backing = ANEMemoryUtils::createAlignedArray({2, 20}, float32, true);
    // Looks at the raw memory, because reading by element index would step over the padding.
    const auto* memory = reinterpret_cast<const float*>(backing.dataPointer());
    MLPredictionOptions options;
    options.outputBackings.emplace("y", backing);

    model.prediction(MLDictionaryFeatureProvider({}), options);

    EXPECT_THAT(elements(backing), ElementsAreArray(ramp(40)));
    // Positions 20 to 31 are the padding after the first row. A flat copy of the 40 values would
    // have put 20 to 31 there.
    EXPECT_THAT(std::vector<float>(memory + 20, memory + 32), testing::Each(0.0f));
}

TEST(MLModel, CompatPredictionIsTheSameCall) {
    const MLModel model = MLModel::load(writeModel(identityModel, "Identity"));
    MLMultiArray x({1, 640, 5}, float32);
    x.reset(3);

    // The empty options mean no backings, so "y" comes back in a new array.
    const MLDictionaryFeatureProvider outputs =
        model.compatPrediction(MLDictionaryFeatureProvider({{"x", MLFeatureValue(x)}}), {});

    EXPECT_THAT(elements(outputArray(outputs, "y")), testing::Each(3.0));
}

TEST(MLModel, BatchPredictionAnswersInInputOrder) {
    const MLModel model = MLModel::load(writeModel(identityModel, "Identity"));
    std::vector<MLDictionaryFeatureProvider> inputs;
    for (int i = 0; i < 3; ++i) {
        MLMultiArray x({1, 640, 5}, float32);
        // Inputs are filled with 1, 2 and 3, so an answer in the wrong place shows up as a wrong
        // value.
        x.reset(i + 1);
        inputs.emplace_back(MLFeatureDictionary{{"x", MLFeatureValue(x)}});
    }

    const std::vector<MLDictionaryFeatureProvider> outputs = model.predictions(inputs);

    ASSERT_EQ(outputs.size(), 3u);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_THAT(elements(outputArray(outputs[i], "y")), testing::Each(double(i + 1)));
    }
    // An empty batch is allowed and gives an empty answer.
    EXPECT_TRUE(model.predictions({}).empty());
}

TEST(MLModel, TwoThreadsPredictWithOneModel) {
    const MLModel model = MLModel::load(writeModel(stateModel, "State"));
    constexpr int runs = 20;
    // Atomic because both threads count up in it.
    std::atomic<int> correct = 0;
    {
        // The threads join when this vector ends with the inner block, so the count is complete
        // before it is compared.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 2; ++t) {
            // The thread number is copied, as the loop changes it while the thread runs;
            // everything else outlives the threads and is taken by reference. An exception leaving
            // this body would end the process and not just fail the test.
            threads.emplace_back([&, t] {
                for (int run = 0; run < runs; ++run) {
                    // The first thread uses 0 to 19 and the second 1000 to 1019. No value occurs
                    // twice, so results that leak from one thread to the other cannot pass as
                    // correct.
                    const double base = t * 1000 + run;
                    MLMultiArray x({1, 640}, float32);
                    MLMultiArray h({2, 1, 640}, float32);
                    MLMultiArray c({2, 1, 640}, float32);
                    x.reset(base);
                    h.reset(2);
                    const MLDictionaryFeatureProvider outputs = model.prediction(
                        MLDictionaryFeatureProvider({{"x", MLFeatureValue(x)},
                                                     {"h_in", MLFeatureValue(h)},
                                                     {"c_in", MLFeatureValue(c)}}));
                    const MLMultiArray hOut = outputArray(outputs, "h_out");
                    // The module computes 2 * 0.5 + base, which is base + 1 and exact in float32.
                    // Checking the first and last elements covers both ends of the output.
                    if (hOut.value(0) == base + 1 && hOut.value(hOut.count() - 1) == base + 1) {
                        ++correct;
                    }
                }
            });
        }
    }
    EXPECT_EQ(correct, 2 * runs);
}

TEST(MLModelErrors, RefusedInputsNeverReachTheModule) {
    auto scripted = std::make_shared<ScriptedModel>(returning({{"y", {2, 3}}}));
    const MLModel model("Checked.mlmodelc",
                        describe({{"x", float32, {2, 3}}}, {{"y", float32, {2, 3}}}), {}, scripted);
    struct Case {
        const char* description;
        // Empty stands for an input that is not given at all.
        std::optional<MLFeatureValue> x;
        std::vector<std::string> fragments;
    };
    // The element count is not enough: [3, 2] and [1, 2, 3] hold six elements like the described
    // [2, 3] and are still refused.
    const Case cases[] = {
        {"missing", std::nullopt, {"needs the input \"x\", which was not given"}},
        {"an integer", MLFeatureValue(std::int64_t{3}), {"is int64, not a multi-array of float32"}},
        {"a text", MLFeatureValue(std::string("hello")), {"is string, not a multi-array"}},
        {"another element type",
         MLFeatureValue(MLMultiArray({2, 3}, MLMultiArrayDataType::float16)),
         {"holds float16 elements, not the float32 ones"}},
        {"float64, which no model takes",
         MLFeatureValue(MLMultiArray({2, 3}, MLMultiArrayDataType::float64)),
         {"holds float64 elements"}},
        {"another shape",
         MLFeatureValue(MLMultiArray({3, 2}, float32)),
         {"has the shape [3, 2], not the shape [2, 3]"}},
        {"another rank",
         MLFeatureValue(MLMultiArray({1, 2, 3}, float32)),
         {"has the shape [1, 2, 3]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // An input the model does not describe is present in each case, and the error must still
        // be about "x".
        MLFeatureDictionary inputs{{"unrelated", MLFeatureValue(1.0)}};
        if (c.x) {
            inputs.emplace("x", *c.x);
        }
        std::vector<std::string> fragments = c.fragments;
        // Whatever the fault, the message has to name the model.
        fragments.push_back("\"Checked.mlmodelc\"");
        expectModelError([&] { model.prediction(MLDictionaryFeatureProvider(inputs)); },
                         MLModelError::Code::featureType, "x", fragments);
    }
    // The checks run before the module, so none of the refused predictions may have called it.
    EXPECT_EQ(scripted->calls(), 0);
}

TEST(MLModelErrors, BackingsThatCannotTakeTheirOutputAreRefused) {
    // The module returns "z" as [3, 2] although the description below says [2, 3], which sets up
    // the last case.
    auto scripted = std::make_shared<ScriptedModel>(returning({{"y", {2, 3}}, {"z", {3, 2}}}));
    const MLModel model("Backed.mlmodelc",
                        describe({}, {{"y", float32, {2, 3}}, {"z", float32, {2, 3}}}), {},
                        scripted);
    struct Case {
        const char* description;
        std::string output;
        MLMultiArray backing;
        // How many module runs this case adds: 0 when the description is enough to refuse the
        // backing, 1 when the mismatch shows only in the returned output.
        int calls;
        std::string fragment;
    };
    const Case cases[] = {
        {"another shape than described", "y", MLMultiArray({3, 3}, float32), 0,
         "The backing of the output \"y\" of the model \"Backed.mlmodelc\" has the shape [3, 3], "
         "not the shape [2, 3]."},
        {"another element type", "y", MLMultiArray({2, 3}, MLMultiArrayDataType::int32), 0,
         "holds int32 elements, not the float32 ones"},
        {"another shape than the module returned", "z", MLMultiArray({2, 3}, float32), 1,
         "has the shape [2, 3], not the shape [3, 2] the model returned"},
    };
    // A running total, since all cases share one scripted model: after the three cases it reads 0,
    // 0 and 1.
    int calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        MLPredictionOptions options;
        options.outputBackings.emplace(c.output, c.backing);
        expectModelError([&] { model.prediction(MLDictionaryFeatureProvider({}), options); },
                         MLModelError::Code::featureType, c.output, {c.fragment});
        calls += c.calls;
        EXPECT_EQ(scripted->calls(), calls);
    }
}

TEST(MLModelErrors, ModuleFailuresNameTheModel) {
    struct Case {
        const char* description;
        TestModel model;
        const char* name;
        MLModelError::Code code;
        std::string feature;
        std::string fragment;
    };
    // A raised error belongs to no feature, so its name is empty; a missing output is reported
    // under its own name.
    const Case cases[] = {
        {"forward raises", raisingModel, "Raising", MLModelError::Code::generic, "",
         "the encoder state is stale"},
        {"an output left out", omittingModel, "Omitting", MLModelError::Code::generic, "logits",
         "did not return its output \"logits\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const std::filesystem::path folder = writeModel(c.model, c.name);
        const MLModel model = MLModel::load(folder);
        MLMultiArray x({2}, float32);
        // Two ones sum to 2, which trips the assertion in the raising model. The omitting model
        // ignores the value.
        x.reset(1);
        expectModelError(
            [&] {
                model.prediction(MLDictionaryFeatureProvider({{"x", MLFeatureValue(x)}}));
            },
            c.code, c.feature, {"\"" + folder.string() + "\"", c.fragment});
    }
}

TEST(MLModelErrors, FoldersThatCannotBeLoadedNameTheFolder) {
    const std::filesystem::path model = writeModel(identityModel, "Identity");
    // Copies the shared model and replaces its description, so each case breaks one thing while
    // the folder used by other tests stays whole.
    const auto variant = [&](const std::string& name, const std::string& description) {
        const std::filesystem::path folder = test::temporaryTestFolder(name);
        // Copying would fail on files that are already there from an earlier run.
        std::filesystem::remove_all(folder);
        std::filesystem::copy(model, folder);
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the folder is loaded.
        std::ofstream(folder / MLModel::descriptionFileName, std::ios::trunc) << description;
        return folder;
    };
    const std::filesystem::path noDescription = test::temporaryTestFolder("NoDescription");
    std::filesystem::remove_all(noDescription);
    std::filesystem::create_directories(noDescription);
    // The description is valid here, so loading gets past it and fails at the module, which is
    // removed next.
    const std::filesystem::path noModule = variant("NoModule", R"({"inputs": [], "outputs": []})");
    std::filesystem::remove(noModule / MLModel::modelFileName);

    struct Case {
        const char* description;
        std::filesystem::path folder;
        std::string fragment;
    };
    const Case cases[] = {
        {"no folder", test::temporaryTestFolder("Missing"), "does not exist"},
        {"no description", noDescription, "has no description.json"},
        {"not JSON", variant("NotJson", "{\"inputs\": ["), "cannot be read: it is not JSON"},
        {"no outputs", variant("NoOutputs", R"({"inputs": []})"), "\"outputs\" is not a list"},
        {"unknown type",
         variant(
             "UnknownType",
             R"({"inputs": [{"name": "x", "dataType": "float64", "shape": [1]}], "outputs": []})"),
         "has the unknown dataType \"float64\""},
        {"no module", noModule, "could not be loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // All these failures share the io code and name no feature; the folder and the fragment
        // are what tell them apart.
        expectModelError([&] { MLModel::load(c.folder); }, MLModelError::Code::io, "",
                         {"\"" + c.folder.string() + "\"", c.fragment});
    }
}

TEST(MLModelErrors, AMissingBackEndIsALoadError) {
    const std::filesystem::path folder = writeModel(identityModel, "Identity");
    const std::filesystem::path missing = test::temporaryTestFolder("lib") / "libkestrune_torch.so";

    expectModelError(
        [&] {
            // The third argument supplies the back end, and the list holds just the absent
            // library, so no installed one can be found instead. The return type is spelled out
            // because a lambda would otherwise drop the reference and try to return a copy. The
            // back end's own text, "is not installed", has to survive inside the load error.
            MLModel::load(folder, {},
                          [&]() -> TorchBackend& { return openTorchBackend({missing}); });
        },
        MLModelError::Code::io, "",
        {"\"" + folder.string() + "\" could not be loaded", "is not installed"});
}

} // namespace mLModelTests
} // namespace
} // namespace kestrune::ml
