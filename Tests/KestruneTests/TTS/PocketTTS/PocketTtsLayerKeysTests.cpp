/*
 * Exercises how PocketTtsLayerKeys picks the cache, position and flow-LM output names out of a
 * model description, using feature shapes and the numbers inside the names. Small helpers build
 * descriptions in memory from name-and-shape pairs, and failure() turns a DiscoveryError into its
 * text so that whole messages can be compared. One test writes a model to disk and loads it, to
 * show that discovery works the same on a loaded model's declared shapes. The last tests cover the
 * fixed names from aneKeys and the parser trailingNumber, which need no model.
 */
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsLayerKeys.h"
#include "KestruneTests/Support/TemporaryTestFolder.h"
#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrune {
namespace {

using Keys = PocketTtsLayerKeys;
using Kind = PocketTtsLayerKeys::ModelKind;
using Shape = std::vector<std::int64_t>;

// Names in these tests are partly arbitrary ("out", "logit", "p"), so shape has to decide the role
// of an output. The four shapes all differ, which means that a feature can fit one role at most.
const Shape cache{2, 1, 512, 16, 64};
const Shape position{1};
const Shape hidden{1, 1, 1024};
const Shape eos{1, 1, 1};

// Fills the outputs only and keeps the order of the list, so each test controls the order in which
// discovery meets them.
ml::MLModelDescription outputs(const std::vector<std::pair<std::string, Shape>>& features) {
    ml::MLModelDescription description;
    for (const auto& [name, shape] : features) {
        description.outputs.push_back({name, ml::MLMultiArrayDataType::float16, shape});
    }
    return description;
}

// `layers` caches "new_cache_<2i+1>_k" and positions "position<i>", listed
// last layer first, plus the flow-LM outputs.
std::vector<std::pair<std::string, Shape>> flowOutputs(int layers) {
    // The two flow-LM outputs take indexes 0 and 1. Tests below erase them by index, so their
    // place at the front must not change.
    std::vector<std::pair<std::string, Shape>> features{{"hidden", hidden}, {"eos", eos}};
    // Counting down gives new_cache_3_k, position1, new_cache_1_k, position0 for two layers. An
    // ascending result therefore proves that discovery sorts and does not just pass the list
    // through.
    for (int layer = layers - 1; layer >= 0; --layer) {
        features.push_back({"new_cache_" + std::to_string(2 * layer + 1) + "_k", cache});
        features.push_back({"position" + std::to_string(layer), position});
    }
    return features;
}

// Catches DiscoveryError alone, so an exception of another type escapes and fails the test. A
// normal return gives "no error", which then shows up in the failed comparison.
std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const Keys::DiscoveryError& error) {
        return error.what();
    }
    return "no error";
}

TEST(PocketTtsLayerKeysTests, OrdersCachesByLayerAndPositionsByTrailingNumber) {
    // Caches arrive as 5, 1, 3 and positions as 12, 3, 7. The name new_cache_1_small looks like a
    // cache, but its third dimension is 256 instead of 512, so it must be left out; counting it
    // would give four caches where three are expected.
    const Keys keys = Keys::discover(outputs({{"new_cache_5_a", cache},
                                              {"new_cache_1_b", cache},
                                              {"new_cache_3_c", cache},
                                              {"pos_12", position},
                                              {"pos_3", position},
                                              {"pos_7", position},
                                              {"out", hidden},
                                              {"logit", eos},
                                              {"new_cache_1_small", {2, 1, 256, 16, 64}}}),
                                     Kind::flowLM, 3, "flowlm_step");

    EXPECT_EQ(keys.cacheKeys,
              (std::vector<std::string>{"new_cache_1_b", "new_cache_3_c", "new_cache_5_a"}));
    // Comparing as text would put pos_12 first; comparing the trailing numbers gives 3, 7, 12.
    EXPECT_EQ(keys.positionKeys, (std::vector<std::string>{"pos_3", "pos_7", "pos_12"}));
    // Discovery by shape leaves this optional unset, while aneKeys fills it.
    EXPECT_FALSE(keys.vCacheKeys.has_value());
    EXPECT_EQ(keys.transformerOut, "out");
    EXPECT_EQ(keys.eosLogit, "logit");
}

TEST(PocketTtsLayerKeysTests, UnindexedCacheNamesSortLastByName) {
    // A cache name counts as indexed here only when something follows its number: new_cache_7 has
    // no suffix and sorts with k_cache and new_cache_x_a, by name, after the indexed 0 and 2.
    // Positions need a trailing number instead, so plain "p" comes after p10.
    const Keys keys = Keys::discover(outputs({{"new_cache_7", cache},
                                              {"k_cache", cache},
                                              {"new_cache_x_a", cache},
                                              {"new_cache_2_a", cache},
                                              {"new_cache_0_b", cache},
                                              {"p", position},
                                              {"p2", position},
                                              {"p1", position},
                                              {"p0", position},
                                              {"p10", position}}),
                                     Kind::cond, 5, "cond_prefill");
    EXPECT_EQ(keys.cacheKeys, (std::vector<std::string>{"new_cache_0_b", "new_cache_2_a", "k_cache",
                                                        "new_cache_7", "new_cache_x_a"}));
    EXPECT_EQ(keys.positionKeys, (std::vector<std::string>{"p0", "p1", "p2", "p10", "p"}));
}

TEST(PocketTtsLayerKeysTests, ConditioningKeysDropTheFlowOutputs) {
    // The description does contain outputs with the hidden and eos shapes, so it is the model
    // kind, not their absence, that leaves both optionals empty.
    const Keys keys = Keys::discover(outputs(flowOutputs(2)), Kind::cond, 2, "cond_prefill");
    EXPECT_EQ(keys.cacheKeys, (std::vector<std::string>{"new_cache_1_k", "new_cache_3_k"}));
    EXPECT_FALSE(keys.transformerOut.has_value());
    EXPECT_FALSE(keys.eosLogit.has_value());
}

TEST(PocketTtsLayerKeysTests, ModelsThatDoNotFitAreRejectedWithTheFirstFailingCheck) {
    std::vector<std::pair<std::string, Shape>> fivePositions = flowOutputs(6);
    // Erases the first position listed, position5, which leaves six caches against five positions.
    fivePositions.erase(
        std::find_if(fivePositions.begin(), fivePositions.end(),
                     [](const auto& feature) { return feature.second == position; }));
    std::vector<std::pair<std::string, Shape>> noEos = flowOutputs(6);
    // Index 1 is eos. The hidden output stays, hence transformer=true and eos=false in the
    // message.
    noEos.erase(noEos.begin() + 1);
    // With 256 in place of 512 the only cache does not count. Zero caches and one position also
    // differ in number, yet the expected message is about the layer count, so that check has to
    // run before caches are compared with positions.
    std::vector<std::pair<std::string, Shape>> shortCaches{{"new_cache_1_a", {2, 1, 256, 16, 64}},
                                                           {"position0", position}};

    EXPECT_EQ(
        failure([&] { Keys::discover(outputs(fivePositions), Kind::flowLM, 6, "flowlm_step"); }),
        "PocketTTS layer-key discovery on flowlm_step: 6 cache outputs but 5 position outputs");
    EXPECT_EQ(
        failure([&] { Keys::discover(outputs(flowOutputs(6)), Kind::flowLM, 24, "flowlm_step"); }),
        "PocketTTS layer-key discovery on flowlm_step: expected 24 cache outputs, found 6");
    EXPECT_EQ(failure([&] { Keys::discover(outputs(shortCaches), Kind::cond, 1, "cond_prefill"); }),
              "PocketTTS layer-key discovery on cond_prefill: expected 1 cache outputs, found 0");
    EXPECT_EQ(failure([&] { Keys::discover(outputs(noEos), Kind::flowLM, 6, "flowlm_step"); }),
              "PocketTTS flowlm_step missing flowlm outputs (transformer=true, eos=false)");
    std::vector<std::pair<std::string, Shape>> neither = flowOutputs(1);
    // Dropping the first two entries leaves one cache and one position. Both count checks pass for
    // one layer, and the check for the flow-LM outputs is reached.
    neither.erase(neither.begin(), neither.begin() + 2);
    EXPECT_EQ(failure([&] { Keys::discover(outputs(neither), Kind::flowLM, 1, "flowlm_step"); }),
              "PocketTTS flowlm_step missing flowlm outputs (transformer=false, eos=false)");
}

TEST(PocketTtsLayerKeysTests, ReadsTheDeclaredShapesOfALoadedModel) {
    const std::filesystem::path folder = test::temporaryTestFolder("flowlm_step.mlmodelc");
    // Clears what an interrupted earlier run may have left, since the folder is otherwise removed
    // only at the end of the test.
    std::filesystem::remove_all(folder);
    test::TestModel model;
    // This program returns its inputs and never produces the outputs declared below. That is
    // enough, because the test only loads the model and reads its description without running it.
    model.source = "def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:\n"
                   "    return inputs\n";
    model.inputs = {{"x", test::TestFeatureType::float32, {1}}};
    for (const auto& [name, shape] : flowOutputs(6)) {
        model.outputs.push_back({name, test::TestFeatureType::float16, shape});
    }
    test::writeTorchTestModel(folder, model);

    const Keys keys = Keys::discover(ml::MLModel::load(folder), Kind::flowLM, 6, "flowlm_step");

    EXPECT_EQ(keys.cacheKeys.front(), "new_cache_1_k");
    // The last of six layers has index 5, and 2 * 5 + 1 = 11. Sorting as text would end with
    // new_cache_9_k instead.
    EXPECT_EQ(keys.cacheKeys.back(), "new_cache_11_k");
    EXPECT_EQ(keys.positionKeys.back(), "position5");
    EXPECT_EQ(keys.transformerOut, "hidden");
    std::filesystem::remove_all(folder);
}

TEST(PocketTtsLayerKeysTests, FixedKeysFollowTheNamingRule) {
    const Keys none = Keys::aneKeys(0, Kind::cond);
    EXPECT_TRUE(none.cacheKeys.empty());
    // Zero layers must give an optional that holds an empty list. An unset optional would not
    // compare equal to the empty vector.
    EXPECT_EQ(none.vCacheKeys, std::vector<std::string>{});
    EXPECT_TRUE(none.positionKeys.empty());
    EXPECT_FALSE(none.transformerOut.has_value());

    const Keys two = Keys::aneKeys(2, Kind::flowLM);
    // Here the number is the plain layer index from 0, and keys and values have separate names,
    // unlike the odd numbers in the discovered names above.
    EXPECT_EQ(two.cacheKeys, (std::vector<std::string>{"new_k_cache0", "new_k_cache1"}));
    EXPECT_EQ(two.vCacheKeys, (std::vector<std::string>{"new_v_cache0", "new_v_cache1"}));
    EXPECT_EQ(two.positionKeys, (std::vector<std::string>{"new_position0", "new_position1"}));
    EXPECT_EQ(two.transformerOut, "transformer_out");
    EXPECT_EQ(two.eosLogit, "is_eos");
}

TEST(PocketTtsLayerKeysTests, TrailingNumbers) {
    // Only ASCII digits at the end of the name count. Leading zeros are dropped ("007" gives 7)
    // and a hyphen is not read as a sign ("a-5" gives 5). The largest 64-bit signed value is still
    // accepted, while a longer number gives no value instead of wrapping round.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
        {"position12", 12},
        {"position", std::nullopt},
        {"", std::nullopt},
        {"007", 7},
        {"a-5", 5},
        {"x\u0663", std::nullopt}, // an Arabic-Indic digit
        {"x\u00BD", std::nullopt}, // a fraction
        {"n99999999999999999999", std::nullopt},
        {"n9223372036854775807", 9223372036854775807},
    };
    for (const auto& [name, number] : cases) {
        EXPECT_EQ(Keys::trailingNumber(name), number) << name;
    }
}

} // namespace
} // namespace kestrune
