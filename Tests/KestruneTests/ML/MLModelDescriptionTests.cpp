/*
 * Parses model descriptions from JSON and checks the features, shape rules, states and functions
 * that come out. fromJson either returns a complete description or throws std::invalid_argument
 * with a message that names the faulty entry. A parsed feature decides through accepts whether a
 * concrete shape fits it, and selectingFunction turns one function of a multifunction model into a
 * description of its own.
 */
#include "Kestrune/ML/MLModelDescription.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrune::ml {
namespace {

using testing::HasSubstr;

TEST(MLModelDescription, ReadsFeaturesInOrderAndTheCreatorsMetadata) {
    // The empty "states" list is allowed and means the same as leaving the key out, as the other
    // descriptions here do.
    const MLModelDescription description = MLModelDescription::fromJson(R"({
        "inputs": [
            {"name": "audio_signal", "dataType": "float32", "shape": [1, 240000]},
            {"name": "audio_length", "dataType": "int32", "shape": [1]}
        ],
        "outputs": [{"name": "mel", "dataType": "float16", "shape": [1, 128, 1501]}],
        "metadata": {"author": "Kestrune", "license": "CC-BY-4.0"},
        "states": []
    })");

    // Only inputs, outputs and metadata are given, so the comparison also requires the remaining
    // members to have their defaults.
    const MLModelDescription expected{
        {{"audio_signal", MLMultiArrayDataType::float32, {1, 240000}},
         {"audio_length", MLMultiArrayDataType::int32, {1}}},
        {{"mel", MLMultiArrayDataType::float16, {1, 128, 1501}}},
        {{"author", "Kestrune"}, {"license", "CC-BY-4.0"}},
    };
    EXPECT_EQ(description, expected);
    // The lookup returns a pointer into the description's own list, not to a copy, so it must not
    // be used after the description is gone.
    EXPECT_EQ(description.input("audio_length"), &description.inputs[1]);
    // Inputs and outputs are looked up separately: a name known as an input gives null here.
    EXPECT_EQ(description.output("audio_length"), nullptr);
}

TEST(MLModelDescription, FlexibleInputsAcceptEveryShapeWithinTheirRange) {
    // shapeRange holds one [lower, upper] pair for each dimension, both ends included: the first
    // extent must be 1, the second may run from 1 to 108.
    const MLModelDescription description = MLModelDescription::fromJson(R"({
        "inputs": [{"name": "mask", "dataType": "float16", "shape": [1, 1],
                    "shapeRange": [[1, 1], [1, 108]]}],
        "outputs": []
    })");
    const MLFeatureDescription& mask = description.inputs.front();
    EXPECT_EQ(mask.shapeRange, (std::vector<MLSizeRange>{{1, 1}, {1, 108}}));
    EXPECT_TRUE(mask.accepts({1, 1}));
    EXPECT_TRUE(mask.accepts({1, 108}));
    // One above the upper end of the second dimension.
    EXPECT_FALSE(mask.accepts({1, 109}));
    // The 5 is within its range, but the 2 exceeds the first dimension's upper end of 1; all
    // dimensions have to fit.
    EXPECT_FALSE(mask.accepts({2, 5}));
    // Both leading extents fit, yet the rank differs from the two ranges, so the shape is refused.
    EXPECT_FALSE(mask.accepts({1, 5, 1}));
    // With neither a range nor enumerated shapes, the shape itself is the one accepted.
    const MLFeatureDescription fixed{"x", MLMultiArrayDataType::int32, {1, 4}};
    EXPECT_TRUE(fixed.accepts({1, 4}));
    EXPECT_FALSE(fixed.accepts({1, 3}));
}

TEST(MLModelDescription, EnumeratedShapesAreAcceptedBesideTheDefault) {
    // Enumerated shapes are a closed list and not a range with ends.
    const MLModelDescription description = MLModelDescription::fromJson(R"({
        "inputs": [{"name": "weights", "dataType": "float32", "shape": [1, 589],
                    "enumeratedShapes": [[1, 589], [4, 589], [32, 589]]}],
        "outputs": []
    })");
    const MLFeatureDescription& weights = description.inputs.front();
    EXPECT_EQ(weights.enumeratedShapes,
              (std::vector<std::vector<std::int64_t>>{{1, 589}, {4, 589}, {32, 589}}));
    EXPECT_TRUE(weights.accepts({1, 589}));
    EXPECT_TRUE(weights.accepts({4, 589}));
    // 2 lies between the listed extents 1 and 4 but is not listed itself.
    EXPECT_FALSE(weights.accepts({2, 589}));
    // Enumerated shapes follow the same rule as the shape: a negative extent is refused while
    // reading, before accepts could ever compare against it.
    EXPECT_THROW(MLModelDescription::fromJson(R"({"inputs": [{"name": "x", "dataType": "float32",
                     "shape": [1], "enumeratedShapes": [[1, -1]]}], "outputs": []})"),
                 std::invalid_argument);
    EXPECT_THROW(MLModelDescription::fromJson(R"({"inputs": [{"name": "x", "dataType": "float32",
                     "shape": [1], "enumeratedShapes": 3}], "outputs": []})"),
                 std::invalid_argument);
}

TEST(MLModelDescription, AMultifunctionModelListsItsStatesAndEachFunctionsFeatures) {
    // A description with functions may leave out the top-level "inputs" and "outputs", which are
    // required otherwise. The states stand beside the functions because they are shared by them.
    const MLModelDescription description = MLModelDescription::fromJson(R"({
        "states": [{"name": "k_cache0", "dataType": "float16", "shape": [1, 512, 16, 64]}],
        "functions": {
            "prefill": {"inputs": [{"name": "valid_len", "dataType": "float32", "shape": [1]}],
                        "outputs": []},
            "generate": {"inputs": [{"name": "position", "dataType": "float32", "shape": [1]}],
                         "outputs": [{"name": "is_eos", "dataType": "float32", "shape": [1]}]}
        }
    })");
    EXPECT_TRUE(description.inputs.empty());
    ASSERT_NE(description.state("k_cache0"), nullptr);
    EXPECT_EQ(description.state("k_cache0")->dataType, MLMultiArrayDataType::float16);
    EXPECT_EQ(description.state("k_cache0")->shape, (std::vector<std::int64_t>{1, 512, 16, 64}));

    // The chosen function's features become the top-level inputs and outputs of a new description,
    // which keeps the shared states. The original description stays as it was and can be asked for
    // another function afterwards.
    const MLModelDescription generate = description.selectingFunction("generate");
    ASSERT_EQ(generate.inputs.size(), 1u);
    EXPECT_EQ(generate.inputs[0].name, "position");
    EXPECT_NE(generate.output("is_eos"), nullptr);
    EXPECT_EQ(generate.states, description.states);
    EXPECT_EQ(description.selectingFunction("prefill").input("valid_len")->name, "valid_len");
    // An unknown function name throws and does not fall back to some other function.
    EXPECT_THROW(description.selectingFunction("decode"), std::invalid_argument);
}

TEST(MLModelDescription, GarbledDescriptionsSayWhatIsWrong) {
    struct Case {
        const char* description;
        const char* json;
        const char* problem;
    };
    // Each problem is a part of the expected message. Entries are counted from 0, and the name is
    // added once it is known, as in outputs entry 0 ("y"). A fault inside a function carries the
    // function's name in front of the usual text. An empty shape is no fault: "a name twice" uses
    // one and is refused for the name. In "a shape outside its range", the 9 exceeds the upper end
    // of 8.
    const Case cases[] = {
        {"not JSON", R"({"inputs": )", "it is not JSON"},
        {"not an object", R"([1, 2])", "it is not a JSON object"},
        {"no inputs", R"({"outputs": []})", "\"inputs\" is not a list"},
        {"an entry that is not an object", R"({"inputs": [3], "outputs": []})",
         "inputs entry 0 is not an object"},
        {"no name", R"({"inputs": [{"dataType": "float32", "shape": []}], "outputs": []})",
         "inputs entry 0 has no name"},
        {"no data type", R"({"inputs": [], "outputs": [{"name": "y", "shape": [1]}]})",
         "outputs entry 0 (\"y\") has no dataType"},
        {"a data type no model takes",
         R"({"inputs": [{"name": "x", "dataType": "float64", "shape": [1]}], "outputs": []})",
         "has the unknown dataType \"float64\""},
        {"a negative extent",
         R"({"inputs": [{"name": "x", "dataType": "int32", "shape": [1, -2]}], "outputs": []})",
         "has a shape that is not a list of extents"},
        {"a fractional extent",
         R"({"inputs": [{"name": "x", "dataType": "int32", "shape": [1.5]}], "outputs": []})",
         "has a shape that is not a list of extents"},
        {"no shape", R"({"inputs": [{"name": "x", "dataType": "int32"}], "outputs": []})",
         "(\"x\") has no shape"},
        {"a name twice",
         R"({"inputs": [{"name": "x", "dataType": "int32", "shape": []},
                        {"name": "x", "dataType": "int32", "shape": []}], "outputs": []})",
         "inputs lists \"x\" twice"},
        {"metadata that is not text", R"({"inputs": [], "outputs": [], "metadata": {"v": 2}})",
         "the metadata \"v\" is not a text"},
        {"a shape range that is not a list",
         R"({"inputs": [{"name": "x", "dataType": "int32", "shape": [1], "shapeRange": 3}],
             "outputs": []})",
         "has a shapeRange that is not a list"},
        {"a shape range with upper below lower",
         R"({"inputs": [{"name": "x", "dataType": "int32", "shape": [1], "shapeRange": [[2, 1]]}],
             "outputs": []})",
         "has a shapeRange that is not a list of [lower, upper] extents"},
        {"a shape outside its range",
         R"({"inputs": [{"name": "x", "dataType": "int32", "shape": [1, 9],
                         "shapeRange": [[1, 1], [1, 8]]}], "outputs": []})",
         "has a shape outside its shapeRange"},
        {"functions that are not an object", R"({"functions": [], "inputs": [], "outputs": []})",
         "\"functions\" is not an object"},
        {"a function without outputs", R"({"functions": {"prefill": {"inputs": []}}})",
         "the function \"prefill\": \"outputs\" is not a list"},
        {"states that are not a list", R"({"inputs": [], "outputs": [], "states": {}})",
         "\"states\" is not a list"},
        {"a state of flexible shape",
         R"({"inputs": [], "outputs": [], "states": [{"name": "k", "dataType": "float16",
             "shape": [1], "shapeRange": [[1, 4]]}]})",
         "the state \"k\" has no fixed shape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        try {
            MLModelDescription::fromJson(c.json);
            // A non-fatal failure, so that the remaining cases still run when one description is
            // wrongly accepted.
            ADD_FAILURE() << "read";
        } catch (const std::invalid_argument& error) {
            // Compares a part of the text, which leaves the wording around it free to change.
            EXPECT_THAT(error.what(), HasSubstr(c.problem));
        }
    }
}

} // namespace
} // namespace kestrune::ml
