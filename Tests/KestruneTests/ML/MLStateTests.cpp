/*
 * Checks that a prediction's state lives in tensors outside the model, and that functions loaded
 * from one model folder can work on the same state. A small scripted model is written to disk, its
 * functions are loaded by name, and predictions get a state whose tensors the script changes in
 * place. The helpers build ramp inputs and read arrays by linear index, so expected values can be
 * worked out by hand. Further tests pass states built by the caller, with padded strides, a
 * lacking tensor or a wrong type, and load a model without state.
 */
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLState.h"
#include "Kestrune/ML/Memory/Float16.h"
#include "Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace kestrune::ml {
namespace {
namespace mLStateTests {

using test::TestFeatureType;
using test::TestModel;
using testing::ElementsAre;
using testing::HasSubstr;

// Two functions over one state: "accumulate" adds its input to the float16
// tensor "acc" and counts its calls in "calls"; "read" returns twice the
// accumulated values and the call count without changing anything.
TestModel accumulatorModel() {
    TestModel model;
    // copy_ writes into the tensor that the state holds; rebinding the local name with a plain
    // assignment would leave the state unchanged. Adding 0.0 to "calls" returns a new tensor
    // instead of the state's own memory.
    model.source = R"(
def accumulate(self, inputs: Dict[str, Tensor], state: Dict[str, Tensor]) -> Dict[str, Tensor]:
    acc = state["acc"]
    acc.copy_(acc + inputs["x"].to(acc.dtype))
    calls = state["calls"]
    calls.copy_(calls + 1.0)
    return {"total": acc.float().sum().reshape([1])}

def read(self, inputs: Dict[str, Tensor], state: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"doubled": state["acc"].float() * inputs["scale"],
            "calls": state["calls"] + 0.0}
)";
    // "acc" is float16 while "x" arrives as float32, which is why the script converts the input to
    // acc.dtype before adding.
    model.states = {{"acc", TestFeatureType::float16, {2, 3}},
                    {"calls", TestFeatureType::float32, {1}}};
    model.functions = {
        {"accumulate",
         {{{"x", TestFeatureType::float32, {2, 3}}}, {{"total", TestFeatureType::float32, {1}}}}},
        {"read",
         {{{"scale", TestFeatureType::float32, {1}}},
          {{"doubled", TestFeatureType::float32, {2, 3}},
           {"calls", TestFeatureType::float32, {1}}}}},
    };
    return model;
}

// Compiling a module takes a LibTorch start-up, so the model is written once
// per test process.
const std::filesystem::path& accumulatorFolder() {
    static std::once_flag once;
    static const std::filesystem::path folder = test::temporaryTestFolder("state") / "acc.mlmodelc";
    // The lambda needs no capture because the folder is static. If writing throws, the flag stays
    // unset and the next call tries again.
    std::call_once(once, [] { test::writeTorchTestModel(folder, accumulatorModel()); });
    return folder;
}

MLModel function(const std::string& name) {
    MLModelConfiguration configuration;
    configuration.functionName = name;
    return MLModel::load(accumulatorFolder(), configuration);
}

// Element i holds value + i: shape {2, 3} with value 1 gives 1 to 6, and shape {1} gives just the
// value.
MLDictionaryFeatureProvider input(const std::string& name, std::vector<std::int64_t> shape,
                                  double value) {
    MLMultiArray array(std::move(shape), MLMultiArrayDataType::float32);
    for (std::int64_t i = 0; i < array.count(); ++i) {
        array.setValue(i, value + static_cast<double>(i));
    }
    return MLDictionaryFeatureProvider({{name, MLFeatureValue(array)}});
}

std::vector<double> elements(const MLMultiArray& array) {
    std::vector<double> values;
    for (std::int64_t i = 0; i < array.count(); ++i) {
        values.push_back(array.value(i));
    }
    return values;
}

// Neither lookup is checked, so the name must be an output that holds a multi-array.
double output(const MLDictionaryFeatureProvider& outputs, const std::string& name,
              std::int64_t index = 0) {
    return outputs.featureValue(name)->multiArrayValue()->value(index);
}

// Returns the message of what the action throws. The fallback text makes a HasSubstr check fail
// with a readable message when nothing was thrown.
std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

TEST(MLState, FunctionsShareTheStateTheyUpdateInPlace) {
    const MLModel accumulate = function("accumulate");
    const MLModel read = function("read");
    EXPECT_EQ(accumulate.modelDescription().inputs.front().name, "x");
    EXPECT_EQ(read.modelDescription().outputs.size(), 2u);

    // The state is made by one function's model and then passed to the other's, so both must agree
    // on its tensors.
    const MLState state = read.makeState();
    state.withMultiArray("acc", [](const MLMultiArray& acc) {
        EXPECT_EQ(acc.dataType(), MLMultiArrayDataType::float16);
        EXPECT_THAT(elements(acc), ElementsAre(0, 0, 0, 0, 0, 0));
    });

    // The inputs are 1 to 6, which sum to 21, and then 10 to 15, which sum to 75. The second total
    // is 96 only if the first call's values were kept.
    EXPECT_EQ(output(accumulate.prediction(input("x", {2, 3}, 1), state), "total"), 21);
    EXPECT_EQ(output(accumulate.prediction(input("x", {2, 3}, 10), state), "total"), 21 + 75);
    EXPECT_THAT(elements(state.multiArray("acc")), ElementsAre(11, 13, 15, 17, 19, 21));

    // Doubling 11 to 21 gives 22 to 42, and the count of 2 shows that reading is not counted as a
    // call.
    const MLDictionaryFeatureProvider seen = read.prediction(input("scale", {1}, 2), state);
    EXPECT_THAT(elements(*seen.featureValue("doubled")->multiArrayValue()),
                ElementsAre(22, 26, 30, 34, 38, 42));
    EXPECT_EQ(output(seen, "calls"), 2);

    // A value written by the caller is what the model reads next.
    MLMultiArray written = state.multiArray("acc");
    // The array shares its memory with the state, so nothing has to be stored back.
    written.setValue(0, -4);
    EXPECT_EQ(output(read.prediction(input("scale", {1}, 1), state), "doubled"), -4);

    // Another state starts from zero and leaves the first one alone.
    const MLState other = accumulate.makeState();
    accumulate.prediction(input("x", {2, 3}, 0), other);
    EXPECT_THAT(elements(other.multiArray("acc")), ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_EQ(state.multiArray("acc").value(0), -4);
}

TEST(MLState, StridedStateTensorsAreUpdatedThroughTheirStrides) {
    // Rows of 3 half values padded to 8, with a marker in the padding.
    auto memory =
        std::shared_ptr<std::byte>(new std::byte[32](), std::default_delete<std::byte[]>());
    // The 32 bytes hold 16 half values, with rows starting at elements 0 and 8. Elements 3 and 11
    // are the first ones after each row's three values. A dense write of six values would put 4
    // over the marker at element 3.
    const std::uint16_t marker = float16Bits(99.0f);
    std::memcpy(memory.get() + 3 * 2, &marker, 2);
    std::memcpy(memory.get() + 11 * 2, &marker, 2);
    const MLMultiArray acc(memory, 32, {2, 3}, MLMultiArrayDataType::float16, {8, 1});
    const MLState state(
        MLState::Arrays{{"acc", acc}, {"calls", MLMultiArray({1}, MLMultiArrayDataType::float32)}});

    // The state was built from a copy of acc, yet the results are read through acc itself, so the
    // update must reach the caller's memory.
    function("accumulate").prediction(input("x", {2, 3}, 1), state);

    EXPECT_THAT(elements(acc), ElementsAre(1, 2, 3, 4, 5, 6));
    std::uint16_t padding = 0;
    std::memcpy(&padding, memory.get() + 3 * 2, 2);
    EXPECT_EQ(padding, marker);
    std::memcpy(&padding, memory.get() + 11 * 2, 2);
    EXPECT_EQ(padding, marker);
}

TEST(MLState, MisusedStatesAndFunctionsAreRefusedByName) {
    const MLModel accumulate = function("accumulate");

    MLModelConfiguration unknown;
    unknown.functionName = "decode";
    EXPECT_THAT(failure([&] { MLModel::load(accumulatorFolder(), unknown); }),
                HasSubstr("it has no function \"decode\""));

    EXPECT_THAT(failure([&] {
                    accumulate.prediction(input("x", {2, 3}, 0));
                }),
                HasSubstr("keeps a state, which the prediction was not given"));

    const MLState lacking(
        MLState::Arrays{{"acc", MLMultiArray({2, 3}, MLMultiArrayDataType::float16)}});
    // Caught by hand because the error's code and feature name are checked, not just its text.
    try {
        accumulate.prediction(input("x", {2, 3}, 0), lacking);
        ADD_FAILURE() << "a state without \"calls\" was taken";
    } catch (const MLModelError& error) {
        EXPECT_EQ(error.code(), MLModelError::Code::featureType);
        EXPECT_EQ(error.featureName(), "calls");
    }

    // Here "acc" is float32 where the model declares float16; names and shapes match, so the type
    // alone causes the refusal.
    const MLState mistyped(
        MLState::Arrays{{"acc", MLMultiArray({2, 3}, MLMultiArrayDataType::float32)},
                        {"calls", MLMultiArray({1}, MLMultiArrayDataType::float32)}});
    EXPECT_THAT(failure([&] {
                    accumulate.prediction(input("x", {2, 3}, 0), mistyped);
                }),
                HasSubstr("The state tensor \"acc\""));
    EXPECT_EQ(mistyped.multiArray("acc").value(0), 0);

    EXPECT_THROW(accumulate.makeState().multiArray("k_cache0"), std::invalid_argument);
}

TEST(MLState, StatelessModelsHaveNoStateToMake) {
    const std::filesystem::path folder = test::temporaryTestFolder("stateless") / "m.mlmodelc";
    test::writeTorchTestModel(
        folder, {"def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:\n"
                 "    return inputs\n",
                 {{"x", TestFeatureType::float32, {1}}},
                 {{"x", TestFeatureType::float32, {1}}}});
    // No function name is configured, and the model declares no states, so makeState has nothing
    // to build and must throw.
    const MLModel model = MLModel::load(folder);
    try {
        model.makeState();
        ADD_FAILURE() << "a stateless model made a state";
    } catch (const MLModelError& error) {
        EXPECT_EQ(error.code(), MLModelError::Code::generic);
        EXPECT_THAT(error.what(), HasSubstr("keeps no state"));
    }
}

} // namespace mLStateTests
} // namespace
} // namespace kestrune::ml
