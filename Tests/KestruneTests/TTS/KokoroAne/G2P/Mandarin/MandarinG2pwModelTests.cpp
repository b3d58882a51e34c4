/*
 * Checks how a g2pW model turns per-label scores into one reading for a polyphonic character, and
 * what it feeds the network to get them. Most tests wrap a C++ callback as the network: the
 * callback picks the scores from the token at the target position, and the inputs are kept for
 * later checks. One test instead writes TorchScript models to disk and loads them, so that path is
 * covered with real tensors. The remaining checks cover failures passed to the caller and the
 * static helpers that build input arrays and flatten logits.
 */
#include "Kestrune/TTS/KokoroAne/G2P/Mandarin/MandarinG2pwModel.h"
#include "MandarinG2pwTestModel.h"
#include "Support/ScriptedTorchModel.h"
#include "Support/TemporaryTestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Decisions = std::map<std::int64_t, std::string>;
using testing::ElementsAre;

const std::string wei = "\u4e3a";  // 为, token 4, candidates [5, 4]
const std::string hang = "\u884c"; // 行, token 5, candidates [3, 2]
const std::string hao = "\u597d";  // 好, token 6, candidates [0, 1]
const std::string ni = "\u4f60";   // 你, token 7, not polyphonic
// Labels of these readings in the test catalog: weiRising 4, weiFalling 5, hangRising 2,
// xingRising 3, haoFalling 1, haoDipping 0. The scores in the tests are indexed by these numbers.
const std::string weiRising = "\u3128\u311f\u02ca";
const std::string weiFalling = "\u3128\u311f\u02cb";
const std::string hangRising = "\u310f\u3124\u02ca";
const std::string xingRising = "\u3112\u3127\u3125\u02ca";
const std::string haoFalling = "\u310f\u3120\u02cb";
const std::string haoDipping = "\u310f\u3120\u02c7";

// What one run of an in-process model was handed.
struct RecordedRun {
    std::vector<std::int32_t> inputIds;
    std::vector<std::int32_t> attentionMask;
    std::vector<std::int32_t> tokenTypeIds;
    // Index into inputIds, not into the characters: [CLS] takes slot 0, so character 1 is at
    // position 2.
    std::int32_t targetPosition = 0;
};

// Copies the elements out, so a recorded run does not depend on the view's memory afterwards. The
// view must hold int32 data, as the cast does not check it.
std::vector<std::int32_t> int32Values(const ml::TensorView& view) {
    const auto* data = static_cast<const std::int32_t*>(view.data);
    return {data, data + ml::elementCount(view.shape)};
}

// An in-process g2pW model over sequences of `length` tokens: `scores` gives
// the logits for the token at the target position; each run is recorded.
class ScriptedG2pw {
public:
    using Scores = std::function<std::vector<float>(std::int32_t token)>;

    // outputName is used both in the description and in the returned map, so another name gives a
    // model that is consistent in itself but offers no "logits".
    explicit ScriptedG2pw(Scores scores, int length = 16,
                          const std::string& outputName = "logits") {
        // The callback holds its own reference to the run list, so it never has to point back into
        // this object.
        const auto script = [runs = runs_, scores = std::move(scores),
                             outputName](const ml::TensorViewMap& inputs) {
            RecordedRun run{int32Values(inputs.at("input_ids")),
                            int32Values(inputs.at("attention_mask")),
                            int32Values(inputs.at("token_type_ids")),
                            int32Values(inputs.at("target_position")).at(0)};
            // The token has to be read before run is moved into the list on the next statement.
            const std::int32_t token =
                run.inputIds.at(static_cast<std::size_t>(run.targetPosition));
            // Recorded before the scores are asked for, so a run whose callback throws still
            // counts.
            runs->push_back(std::move(run));
            const std::vector<float> logits = scores(token);
            ml::TensorBufferMap outputs;
            // The shape follows the number of scores returned, while the description keeps
            // promising g2pwLabelCount. Tests use this to hand over rows that are too short or
            // empty, such as {1, 5} or {1, 0}.
            outputs.emplace(outputName, test::buffer<float>(
                                            {1, static_cast<std::int64_t>(logits.size())}, logits));
            return outputs;
        };
        const ml::MLModelDescription description = test::g2pwScriptedDescription(
            length, {test::feature(outputName, ml::MLMultiArrayDataType::float32,
                                   {1, test::g2pwLabelCount})});
        model_ = std::make_unique<MandarinG2pwModel>(
            test::scriptedModel("g2pw.mlmodelc", description,
                                std::make_shared<test::ScriptedTorchModel>(script)),
            test::g2pwTestTokenizer(), test::g2pwTestCatalog(), length);
    }

    const MandarinG2pwModel& model() const { return *model_; }
    const std::vector<RecordedRun>& runs() const { return *runs_; }

private:
    std::shared_ptr<std::vector<RecordedRun>> runs_ = std::make_shared<std::vector<RecordedRun>>();
    std::unique_ptr<MandarinG2pwModel> model_;
};

// oneHot(4) gives {0, 0, 0, 0, 1, 0}. The label must be from 0 to 5, since the index is not
// checked.
std::vector<float> oneHot(std::int64_t label) {
    std::vector<float> scores(test::g2pwLabelCount, 0.0f);
    scores[static_cast<std::size_t>(label)] = 1.0f;
    return scores;
}

TEST(MandarinG2pwModelTests, TorchScriptModelDecidesAlikeInEveryFloatType) {
    // 为 → ㄨㄟˊ (4), 行 → ㄏㄤˊ (2), 好 → ㄏㄠˋ (1); 你 has a favourite
    // but is not polyphonic, so it is never asked about.
    const std::map<std::int32_t, std::int64_t> favoured{{4, 4}, {5, 2}, {6, 1}, {7, 0}};
    // Each favoured label is the second candidate of its character, so falling back to the first
    // candidate would not pass. Position 2 is absent because 你 gets no decision.
    const Decisions expected{{0, weiRising}, {1, hangRising}, {3, haoFalling}};
    // For float64 the written description still declares float32 logits, so the values have to be
    // read by the type of the tensor that comes back.
    for (const test::G2pwLogitsType type :
         {test::G2pwLogitsType::float32, test::G2pwLogitsType::float16,
          test::G2pwLogitsType::float64}) {
        SCOPED_TRACE(static_cast<int>(type));
        const std::filesystem::path folder =
            test::temporaryTestFolder("g2pw" + std::to_string(static_cast<int>(type)));
        const auto model = test::makeG2pwTestModel(folder, favoured, 16, type);
        EXPECT_EQ(model->disambiguate({wei, hang, ni, hao}, {0, 1, 2, 3}), expected);
        // Only the token at the target position decides.
        EXPECT_EQ(model->disambiguate({hao, wei}, {1, 0}),
                  (Decisions{{0, haoFalling}, {1, weiRising}}));
        std::filesystem::remove_all(folder);
    }
}

TEST(MandarinG2pwModelTests, RunsOncePerDecidableTargetWithTheEncodedSentence) {
    // Label 4 is a candidate of 为 only. For 行 both candidates, 3 and 2, score 0, and the tie goes
    // to the first listed, 3, which is xingRising.
    const ScriptedG2pw g2pw([](std::int32_t) { return oneHot(4); });
    EXPECT_TRUE(g2pw.model().disambiguate({wei, hang}, {}).empty());
    EXPECT_TRUE(g2pw.model().disambiguate({}, {}).empty());
    // Negative, past the end, not polyphonic.
    EXPECT_TRUE(g2pw.model().disambiguate({wei, ni}, {-1, 2, 1, 7}).empty());
    // Covers all the calls above at once, so they must stay ahead of the first call that does run
    // the model.
    EXPECT_TRUE(g2pw.runs().empty());

    // A repeated target is decided again.
    EXPECT_EQ(g2pw.model().disambiguate({ni, wei, hang}, {1, 2, 1}),
              (Decisions{{1, weiRising}, {2, xingRising}}));
    ASSERT_EQ(g2pw.runs().size(), 3u);
    // [CLS] 2, then 你 7, 为 4, 行 5, then [SEP] 3, and [PAD] 0 up to the length of 16. The mask is 1
    // for just those first five slots.
    const std::vector<std::int32_t> ids{2, 7, 4, 5, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::int32_t> mask{1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const RecordedRun& run : g2pw.runs()) {
        EXPECT_EQ(run.inputIds, ids);
        EXPECT_EQ(run.attentionMask, mask);
        EXPECT_EQ(run.tokenTypeIds, std::vector<std::int32_t>(16, 0));
    }
    // Runs follow the order of the requested targets 1, 2, 1, each shifted by one for [CLS].
    EXPECT_EQ(g2pw.runs()[0].targetPosition, 2);
    EXPECT_EQ(g2pw.runs()[1].targetPosition, 3);
    EXPECT_EQ(g2pw.runs()[2].targetPosition, 2);
}

TEST(MandarinG2pwModelTests, TargetsCutOffByTheTokenizerAreNotRun) {
    const ScriptedG2pw g2pw([](std::int32_t) { return oneHot(3); },
                            MandarinBertTokenizer::defaultMaxLength);
    // 512 slots less [CLS] and [SEP] leave room for 510 characters, indices 0 to 509. Of the three
    // targets only 509 survives, in slot 510, right before [SEP].
    std::vector<std::string> chars(520, ni);
    chars[509] = hang;
    chars[510] = hang;
    chars[515] = hang;
    EXPECT_EQ(g2pw.model().disambiguate(chars, {509, 510, 515}), (Decisions{{509, xingRising}}));
    ASSERT_EQ(g2pw.runs().size(), 1u);
    EXPECT_EQ(g2pw.runs()[0].inputIds.size(), 512u);
    EXPECT_EQ(g2pw.runs()[0].targetPosition, 510);
}

TEST(MandarinG2pwModelTests, PicksTheBestAllowedCandidate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* description;
        std::string character;
        // Indexed by label; may be shorter than the label count.
        std::vector<float> scores;
        std::string expected;
    };
    // In the first case 为 may only be 5 or 4, so the 9s at labels 0 to 3 do not count and 2 at
    // label 4 beats 1 at label 5. With five scores label 5 is out of range, and label 4 wins even
    // at -5.
    const Case cases[] = {
        {"the best allowed label, though another scores higher",
         wei,
         {9, 9, 9, 9, 2, 1},
         weiRising},
        {"ties go to the first listed candidate", wei, {0, 0, 0, 0, 1, 1}, weiFalling},
        {"NaN never wins", wei, {0, 0, 0, 0, 1, nan}, weiRising},
        {"NaN for every candidate keeps the first", wei, {0, 0, 0, 0, nan, nan}, weiFalling},
        {"minus infinity everywhere keeps the first",
         hao,
         {-INFINITY, -INFINITY, 0, 0, 0, 0},
         haoDipping},
        {"a candidate past the scores is ignored", wei, {0, 0, 0, 0, -5}, weiRising},
        {"scores shorter than every candidate keep the first", wei, {7}, weiFalling},
        {"no scores at all keep the first", hao, {}, haoDipping},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const ScriptedG2pw g2pw([&](std::int32_t) { return c.scores; });
        EXPECT_EQ(g2pw.model().disambiguate({c.character}, {0}), (Decisions{{0, c.expected}}));
    }
}

TEST(MandarinG2pwModelTests, AFailingRunEndsTheCall) {
    int runs = 0;
    const ScriptedG2pw failing([&](std::int32_t) -> std::vector<float> {
        // The second run throws, so the third target is never reached and the first decision is
        // not returned either.
        if (++runs == 2) {
            throw std::runtime_error("out of memory");
        }
        return oneHot(4);
    });
    try {
        failing.model().disambiguate({wei, hang, hao}, {0, 1, 2});
        ADD_FAILURE() << "the failure was not passed on";
    } catch (const std::exception& error) {
        // Matches part of the message, so text put around it on the way would still pass.
        EXPECT_THAT(error.what(), testing::HasSubstr("out of memory"));
    }
    EXPECT_EQ(failing.runs().size(), 2u);

    // Built outside the try block: construction has to succeed, and the error must come from the
    // run itself.
    const ScriptedG2pw withoutLogits([](std::int32_t) { return oneHot(4); }, 16, "scores");
    try {
        withoutLogits.model().disambiguate({wei}, {0});
        ADD_FAILURE() << "a model without logits was accepted";
    } catch (const MandarinG2pwModel::InferenceError& error) {
        EXPECT_EQ(error.errorCase(), MandarinG2pwModel::InferenceError::Case::missingOutput);
        EXPECT_STREQ(error.what(), "g2pW model output 'logits' is missing");
    }
}

TEST(MandarinG2pwModelTests, InputArraysAndFlattening) {
    const ml::MLMultiArray ids = MandarinG2pwModel::makeInt32Array({7, -3, 9}, {1, 3});
    EXPECT_EQ(ids.dataType(), ml::MLMultiArrayDataType::int32);
    EXPECT_EQ(ids.shape(), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(ids.value(1), -3);
    // An empty shape is a scalar: the product over no extents is 1, so it takes exactly one value.
    EXPECT_EQ(MandarinG2pwModel::makeInt32Array({4}, {}).value(0), 4);
    // An extent of 0: nothing to copy, from a vector that holds no memory.
    EXPECT_EQ(MandarinG2pwModel::makeInt32Array({}, {1, 0}).count(), 0);
    EXPECT_TRUE(
        MandarinG2pwModel::flatten(ml::MLMultiArray({1, 0}, ml::MLMultiArrayDataType::float32))
            .empty());
    try {
        // The shape asks for 1 * 512 elements and the vector has 3.
        MandarinG2pwModel::makeInt32Array({1, 2, 3}, {1, 512});
        ADD_FAILURE() << "a short row was accepted";
    } catch (const MandarinG2pwModel::InferenceError& error) {
        EXPECT_EQ(error.errorCase(), MandarinG2pwModel::InferenceError::Case::shapeMismatch);
        EXPECT_STREQ(error.what(),
                     "g2pW shape mismatch: expected 512 elements for shape [1, 512], got 3");
    }

    for (const ml::MLMultiArrayDataType type :
         {ml::MLMultiArrayDataType::float32, ml::MLMultiArrayDataType::float16,
          ml::MLMultiArrayDataType::float64, ml::MLMultiArrayDataType::int32}) {
        ml::MLMultiArray logits({1, 2, 2}, type);
        for (std::int64_t i = 0; i < 4; ++i) {
            // Gives -3, -1, 1, 3, which every one of these types holds exactly, so the comparison
            // needs no tolerance.
            logits.setValue(i, static_cast<double>(i) * 2 - 3);
        }
        EXPECT_THAT(MandarinG2pwModel::flatten(logits), ElementsAre(-3.0f, -1.0f, 1.0f, 3.0f))
            << toRawValue(type);
    }
}

} // namespace
} // namespace kestrune
