#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronStagedChunkEncoder.h"
#include "Support/EnvironmentOverride.h"
#include "Support/ScriptedTorchModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stop_token>

namespace kestrune {
namespace {

using Staged = NemotronStagedChunkEncoder;
using ml::MLMultiArray;
using F = ml::MLMultiArrayDataType;

// A preprocessor and an encoder that count their runs; the preprocessor
// first runs `duringPreprocessing`.
class NemotronStagedChunkEncoderTests : public testing::Test {
protected:
    Staged::Inputs inputs() {
        auto preprocess = [this](const ml::TensorViewMap&) {
            ++preprocessorRuns_;
            if (duringPreprocessing_) {
                duringPreprocessing_();
            }
            ml::TensorBufferMap outputs;
            outputs.emplace("mel", test::buffer<float>({1, 2, 4}, std::vector<float>(8, 1)));
            return outputs;
        };
        auto encode = [this](const ml::TensorViewMap&) {
            ++encoderRuns_;
            ml::TensorBufferMap outputs;
            outputs.emplace("encoded", test::buffer<float>({1, 2, 1}, {1, 1}));
            outputs.emplace("cache_channel_out", test::buffer<float>({1}, {1}));
            outputs.emplace("cache_time_out", test::buffer<float>({1}, {1}));
            outputs.emplace("cache_len_out", test::buffer<std::int32_t>({1}, {1}));
            return outputs;
        };
        const ml::MLModel preprocessor =
            test::scriptedModel("preprocessor",
                                {{test::feature("audio", F::float32, {1, 4})},
                                 {test::feature("mel", F::float32, {1, 2, 4})},
                                 {}},
                                std::make_shared<test::ScriptedTorchModel>(preprocess));
        const ml::MLModel encoder =
            test::scriptedModel("encoder",
                                {{test::feature("mel", F::float32, {1, 2, 6})},
                                 {test::feature("encoded", F::float32, {1, 2, 1}),
                                  test::feature("cache_channel_out", F::float32, {1}),
                                  test::feature("cache_time_out", F::float32, {1}),
                                  test::feature("cache_len_out", F::int32, {1})},
                                 {}},
                                std::make_shared<test::ScriptedTorchModel>(encode));
        return Staged::Inputs{
            std::vector<float>(4, 0.5F),
            preprocessor,
            encoder,
            MLMultiArray({1}, F::float32),
            MLMultiArray({1}, F::float32),
            MLMultiArray({1}, F::int32),
            std::nullopt,
            std::nullopt,
            std::nullopt,
            0,
            6,
            2,
            2,
            0,
        };
    }

    test::EnvironmentOverride disabled_{Staged::disableVariable, std::nullopt};
    std::function<void()> duringPreprocessing_;
    std::atomic<int> preprocessorRuns_ = 0;
    std::atomic<int> encoderRuns_ = 0;
};

TEST_F(NemotronStagedChunkEncoderTests, PreparesTheNextChunkOnAThreadOfItsOwn) {
    Staged staged(inputs());
    ASSERT_TRUE(staged.started());
    const std::optional<Staged::Result> result = staged.take();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->newMelCache.shape(), (std::vector<std::int64_t>{1, 2, 2}));
    EXPECT_FALSE(result->encoderProj);
    EXPECT_EQ(encoderRuns_, 1);
}

TEST_F(NemotronStagedChunkEncoderTests, DeclinesWhatCannotBePreparedAhead) {
    EXPECT_FALSE(Staged::accepts(std::nullopt));

    Staged::Inputs withoutCache = inputs();
    withoutCache.cacheTime.reset();
    EXPECT_FALSE(Staged::accepts(withoutCache));

    Staged::Inputs quiet = inputs();
    quiet.vadRmsThreshold = 0.9F;
    EXPECT_FALSE(Staged::accepts(quiet));
    quiet.vadRmsThreshold = 0.1F;
    EXPECT_TRUE(Staged::accepts(quiet));

    const test::EnvironmentOverride off(Staged::disableVariable, "");
    Staged staged(inputs());
    EXPECT_FALSE(staged.started());
    EXPECT_FALSE(staged.take());
    EXPECT_EQ(preprocessorRuns_, 0);
}

TEST_F(NemotronStagedChunkEncoderTests, AStopRaisedWhilePreprocessingKeepsTheEncoderFromRunning) {
    std::stop_source stop;
    duringPreprocessing_ = [&stop] {
        stop.request_stop();
    };
    EXPECT_FALSE(Staged::prepare(inputs(), stop.get_token()));
    EXPECT_EQ(preprocessorRuns_, 1);
    EXPECT_EQ(encoderRuns_, 0);

    // Raised before the start, nothing runs.
    EXPECT_FALSE(Staged::prepare(inputs(), stop.get_token()));
    EXPECT_EQ(preprocessorRuns_, 1);
}

} // namespace
} // namespace kestrune
