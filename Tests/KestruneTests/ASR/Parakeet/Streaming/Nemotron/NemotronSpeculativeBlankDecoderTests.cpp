#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronSpeculativeBlankDecoder.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "ScriptedMultilingualDecodeModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace kestrune {
namespace {
namespace nemotronSpeculativeBlankDecoderTests {

using Speculative = NemotronSpeculativeBlankDecoder;
using Models = test::ScriptedMultilingualDecodeModels;
using ml::MLMultiArray;
using F = ml::MLMultiArrayDataType;

constexpr std::int64_t blank = Models::blank;
constexpr std::int64_t width = Speculative::projectionWidth;

// [1, frames, 640]: row t holds 100 + t.
MLMultiArray projection(std::int64_t frames, F type = F::float32) {
    MLMultiArray array({1, frames, width}, type);
    for (std::int64_t index = 0; index < array.count(); ++index) {
        array.setValue(index, static_cast<double>(100 + index / width));
    }
    return array;
}

// The bare decoder and joint of the scripted set, and a batched joint that
// answers blank for every row except the frames listed in `hits`. Each
// batched call is recorded as the first element of each of its rows, so a
// padded row shows as 0.
class NemotronSpeculativeBlankDecoderTests : public testing::Test {
protected:
    NemotronSpeculativeBlankDecoderTests() : state_(models_.state({false, false, false, true})) {
        state_.models.jointNoEncProjBatchedK = 8;
        state_.models.jointNoEncProjBatched = batchedJoint(8);
    }

    ml::MLModel batchedJoint(std::int64_t rows) {
        ml::MLModelDescription description{
            {test::feature("encoder_proj", F::float32, {1, rows, width}),
             test::feature("decoder", F::float32, {1, Models::hidden, 1})},
            {test::feature("logits", F::float32, {1, rows, 1, blank + 1})},
            {}};
        if (omitLogits_) {
            description.outputs.clear();
        }
        auto script = [this, rows](const ml::TensorViewMap& inputs) {
            const std::vector<float> window = test::floatsOf(inputs.at("encoder_proj"));
            std::vector<float> rowStarts;
            std::vector<float> logits(static_cast<std::size_t>(rows * (blank + 1)), -1);
            for (std::int64_t row = 0; row < rows; ++row) {
                const float first = window.at(static_cast<std::size_t>(row * width));
                const float last = window.at(static_cast<std::size_t>(row * width + width - 1));
                EXPECT_EQ(first, last);
                rowStarts.push_back(first);
                const auto hit = hits_.find(static_cast<std::int64_t>(first) - 100);
                const std::int64_t token = first != 0 && hit != hits_.end() ? hit->second : blank;
                logits.at(static_cast<std::size_t>(row * (blank + 1) + token)) = 5;
            }
            batchedCalls_.push_back(rowStarts);
            ml::TensorBufferMap outputs;
            outputs.emplace("logits", test::buffer<float>({1, rows, 1, blank + 1}, logits));
            return outputs;
        };
        return test::scriptedModel("joint_noencproj_batched", std::move(description),
                                   std::make_shared<test::ScriptedTorchModel>(script));
    }

    std::vector<std::int64_t> decode(const MLMultiArray& encoderProj, std::int64_t frames) {
        Speculative decoder(state_, statistics_);
        cursor_ = Speculative::DecoderCursor{state_.lastToken, *state_.hState, *state_.cState};
        std::vector<std::int64_t> newTokens;
        decoder.decode(Models::encoded(frames), encoderProj, frames, *cursor_, newTokens);
        return newTokens;
    }

    Models models_;
    NemotronMultilingualDecodingState state_;
    Speculative::Statistics statistics_;
    std::optional<Speculative::DecoderCursor> cursor_;
    std::map<std::int64_t, std::int64_t> hits_;
    std::vector<std::vector<float>> batchedCalls_;
    bool omitLogits_ = false;
};

TEST_F(NemotronSpeculativeBlankDecoderTests, AnAllBlankChunkCostsTwoCallsPerWindow) {
    EXPECT_TRUE(decode(projection(10), 10).empty());

    EXPECT_EQ(models_.callsTo("decoder").size(), 2U);
    EXPECT_TRUE(models_.callsTo("joint").empty());
    ASSERT_EQ(batchedCalls_.size(), 2U);
    EXPECT_EQ(batchedCalls_[0], (std::vector<float>{100, 101, 102, 103, 104, 105, 106, 107}));
    // The second window holds the last two frames; the rest is zero.
    EXPECT_EQ(batchedCalls_[1], (std::vector<float>{108, 109, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(statistics_.specWindowsTotal, 2);
    EXPECT_EQ(statistics_.specWindowsAllBlank, 2);
    EXPECT_EQ(statistics_.specWindowsHitNonBlank, 0);
    EXPECT_EQ(cursor_->token, blank);
    EXPECT_EQ(cursor_->h.value(0), 0);
    EXPECT_TRUE(state_.accumulatedTokenIds.empty());
}

TEST_F(NemotronSpeculativeBlankDecoderTests, AHitIsEmittedDrainedAndTheNextWindowFollowsIt) {
    hits_ = {{3, 1}};
    models_.answers = {0}; // The drain finds one more word on frame 3.

    EXPECT_EQ(decode(projection(10), 10), (std::vector<std::int64_t>{1, 0}));

    ASSERT_EQ(batchedCalls_.size(), 2U);
    EXPECT_EQ(batchedCalls_[1].front(), 104);
    EXPECT_EQ(batchedCalls_[1][5], 109);
    EXPECT_EQ(batchedCalls_[1][6], 0);
    // Window decoder, the drain's two steps (decoder + joint each), the next
    // window's decoder.
    EXPECT_EQ(models_.modelsCalled(), (std::vector<std::string>{"decoder", "decoder", "joint",
                                                                "decoder", "joint", "decoder"}));
    const std::vector<test::DecodeCall> joints = models_.callsTo("joint");
    EXPECT_EQ(joints[0].frame, 30); // Frame 3 of the encoder output.
    EXPECT_EQ(joints[1].frame, 30);
    // The drain starts from the hit token and the window decoder's state.
    const std::vector<test::DecodeCall> decoders = models_.callsTo("decoder");
    EXPECT_EQ(decoders[1].token, 1);
    EXPECT_EQ(decoders[1].hidden, 1);
    EXPECT_EQ(cursor_->token, 0);
    EXPECT_EQ(cursor_->h.value(0), 2);
    EXPECT_EQ(state_.accumulatedTokenIds, (std::vector<std::int64_t>{1, 0}));
    ASSERT_EQ(state_.accumulatedTokenTimings.size(), 2U);
    EXPECT_DOUBLE_EQ(state_.accumulatedTokenTimings[0].startTime, 3 * 0.08);
    EXPECT_EQ(statistics_.specWindowsTotal, 2);
    EXPECT_EQ(statistics_.specWindowsHitNonBlank, 1);
    EXPECT_EQ(statistics_.specWindowsAllBlank, 1);
}

TEST_F(NemotronSpeculativeBlankDecoderTests, ALanguageTagHitRecordsTheFirstLanguageOnly) {
    hits_ = {{0, 3}, {2, 4}};
    decode(projection(4), 4);
    EXPECT_EQ(state_.firstDetectedLanguage, std::optional<std::string>("de"));
    EXPECT_EQ(state_.accumulatedTokenIds, (std::vector<std::int64_t>{3, 4}));
    // Language tags get no timing.
    EXPECT_TRUE(state_.accumulatedTokenTimings.empty());
}

TEST_F(NemotronSpeculativeBlankDecoderTests, AHalfPrecisionProjectionGivesTheSameTokens) {
    hits_ = {{2, 1}, {9, 2}};
    const std::vector<std::int64_t> single = decode(projection(10), 10);
    const std::vector<std::vector<float>> singleCalls = batchedCalls_;
    batchedCalls_.clear();
    state_.accumulatedTokenIds.clear();

    EXPECT_EQ(decode(projection(10, F::float16), 10), single);
    EXPECT_EQ(batchedCalls_, singleCalls);
    EXPECT_EQ(single, (std::vector<std::int64_t>{1, 2}));
}

TEST_F(NemotronSpeculativeBlankDecoderTests, AStridedProjectionIsReadThroughItsStrides) {
    // Stored frame-minor: element (t, d) at d * frames + t.
    constexpr std::int64_t frames = 3;
    const std::size_t bytes = static_cast<std::size_t>(frames * width) * sizeof(float);
    std::shared_ptr<std::byte> memory(new std::byte[bytes], std::default_delete<std::byte[]>());
    const MLMultiArray strided(memory, bytes, {1, frames, width}, F::float32,
                               {frames * width, 1, frames});
    for (std::int64_t d = 0; d < width; ++d) {
        for (std::int64_t t = 0; t < frames; ++t) {
            reinterpret_cast<float*>(memory.get())[d * frames + t] = static_cast<float>(100 + t);
        }
    }
    decode(strided, frames);
    ASSERT_EQ(batchedCalls_.size(), 1U);
    EXPECT_EQ(batchedCalls_[0], (std::vector<float>{100, 101, 102, 0, 0, 0, 0, 0}));
}

TEST_F(NemotronSpeculativeBlankDecoderTests, NoFramesRunNoModelAndChangeNothing) {
    state_.stepBuffers.encProjBatchReusable = MLMultiArray({1, 4, width}, F::float32);
    EXPECT_TRUE(decode(projection(0), 0).empty());
    EXPECT_TRUE(models_.calls.empty());
    EXPECT_TRUE(batchedCalls_.empty());
    EXPECT_EQ(statistics_, Speculative::Statistics{});
    // The window buffer follows the batched joint's width.
    EXPECT_EQ(state_.stepBuffers.encProjBatchReusable->shape(),
              (std::vector<std::int64_t>{1, 8, width}));
}

TEST_F(NemotronSpeculativeBlankDecoderTests, TheWindowBufferIsReusedWhileTheWidthStays) {
    decode(projection(2), 2);
    const std::byte* first = state_.stepBuffers.encProjBatchReusable->dataPointer();
    decode(projection(2), 2);
    EXPECT_EQ(state_.stepBuffers.encProjBatchReusable->dataPointer(), first);
}

TEST_F(NemotronSpeculativeBlankDecoderTests, MissingOutputsNameTheFailingModel) {
    models_.omittedOutputs = {"h_out"};
    state_ = models_.state({false, false, false, true});
    state_.models.jointNoEncProjBatched = batchedJoint(8);
    try {
        decode(projection(3), 3);
        FAIL() << "decoding went on without the decoder state";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(), "Speculative decoder failed");
    }

    models_.omittedOutputs.clear();
    omitLogits_ = true;
    state_ = models_.state({false, false, false, true});
    state_.models.jointNoEncProjBatched = batchedJoint(8);
    try {
        decode(projection(3), 3);
        FAIL() << "decoding went on without logits";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.message(), "Speculative joint_noencproj_batched failed");
    }
}

TEST_F(NemotronSpeculativeBlankDecoderTests, ATokenFoundBeforeAFailureStays) {
    hits_ = {{1, 2}};
    models_.answers = {-1}; // The drain's joint fails.
    EXPECT_THROW(decode(projection(4), 4), std::exception);
    EXPECT_EQ(state_.accumulatedTokenIds, (std::vector<std::int64_t>{2}));
    EXPECT_EQ(statistics_.specWindowsHitNonBlank, 1);
}

// Row arg-max over [1, rows, 1, 4] logits.
struct ArgMaxCase {
    const char* name;
    F type;
    std::vector<float> row;
    std::int64_t blankId;
    std::int64_t expected;
};

class NemotronSpeculativeRowArgMaxTests : public testing::TestWithParam<ArgMaxCase> {};

TEST_P(NemotronSpeculativeRowArgMaxTests, PicksTheDocumentedEntry) {
    const ArgMaxCase& testCase = GetParam();
    MLMultiArray logits({1, 2, 1, 4}, testCase.type);
    for (std::int64_t index = 0; index < 4; ++index) {
        logits.setValue(index, 9); // Row 0 must not be read.
        logits.setValue(4 + index, testCase.row[static_cast<std::size_t>(index)]);
    }
    EXPECT_EQ(Speculative::rowArgMax(logits, 1, testCase.blankId), testCase.expected);
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float lowest = std::numeric_limits<float>::lowest();
constexpr float negativeInfinity = -std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Rows, NemotronSpeculativeRowArgMaxTests,
    testing::Values(
        ArgMaxCase{"ContiguousTieKeepsLowerId", F::float32, {1, 3, 3, 2}, 0, 1},
        ArgMaxCase{"BlankTiedWithHigherIdStaysBlank", F::float32, {1, 3, 0, 3}, 1, 1},
        ArgMaxCase{"HalfTieKeepsLowerId", F::float16, {1, 3, 3, 2}, 0, 1},
        ArgMaxCase{"HalfNanNeverWins", F::float16, {nan, 1, nan, 0}, 3, 1},
        ArgMaxCase{"HalfAllNanIsBlank", F::float16, {nan, nan, nan, nan}, 2, 2},
        ArgMaxCase{"HalfNothingAboveLowestIsBlank",
                   F::float16,
                   {negativeInfinity, negativeInfinity, negativeInfinity, negativeInfinity},
                   2,
                   2},
        ArgMaxCase{"HalfBlankTiedWithHigherIdStaysBlank", F::float16, {0, 3, 1, 3}, 1, 1}),
    [](const testing::TestParamInfo<ArgMaxCase>& info) { return std::string(info.param.name); });

TEST(NemotronSpeculativeRowArgMax, AStridedFloatRowIsScannedFromTheLowestFloat) {
    // Vocabulary stride 2: the scan starts at the lowest float with blank.
    std::shared_ptr<std::byte> memory(new std::byte[8 * sizeof(float)],
                                      std::default_delete<std::byte[]>());
    float* values = reinterpret_cast<float*>(memory.get());
    const float row[] = {lowest, 0, lowest, 0, lowest, 0, lowest, 0};
    std::copy(std::begin(row), std::end(row), values);
    const MLMultiArray logits(memory, 8 * sizeof(float), {1, 1, 1, 4}, F::float32, {8, 8, 8, 2});
    EXPECT_EQ(Speculative::rowArgMax(logits, 0, 3), 3);
    values[4] = 1;
    EXPECT_EQ(Speculative::rowArgMax(logits, 0, 3), 2);
}

} // namespace nemotronSpeculativeBlankDecoderTests
} // namespace
} // namespace kestrune
