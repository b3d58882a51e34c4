/*
 * Drives OfflineSegmentationProcessor::process with scripted models and checks the windows it
 * sends, the scores and speaker weights it decodes, and its errors, log lines and cancellation. A
 * test builds an ArrayAudioSampleSource and a ScriptedSegmentationModel whose callback returns
 * fixed scores, then reads the SegmentationOutput and the inputs recorded in calls(). The first
 * recorded call is the warm-up, a batch of one, so real batches start at index 1. Audio is cut
 * into one window per started step, at most 32 to a batch, with zeros after the last sample.
 */
#include "Diarizer/Offline/Segmentation/SegmentationTestModels.h"
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizationError.h"
#include "Kestrune/Diarizer/Offline/Segmentation/OfflineSegmentationProcessor.h"
#include "Kestrune/ML/MLModelError.h"
#include "Kestrune/ML/Memory/Float16.h"
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Support/FileDescriptorCapture.h"
#include "Support/RecordingLogSink.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <stdexcept>
#include <stop_token>

namespace kestrune {
namespace {
namespace offlineSegmentationProcessorTests {

using test::repeatedScores;
using test::ScriptedSegmentationModel;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;

// Samples in one window under the default configuration: 10 s at 16 kHz. Default steps are 32000
// samples, or 2 s, hence the expected offsets of 0, 2, 4 and so on.
constexpr std::int64_t defaultWindow = 160000;

// Windows of 100 samples every 20 samples.
OfflineDiarizerConfig smallConfig() {
    // The step ratio keeps its default: 20 / 100 is the same fifth as 32000 / 160000. The window
    // count is the sample count divided by 20, rounded up, so 10 samples give 1 window, 50 give 3
    // and 200 give 10.
    OfflineDiarizerConfig config;
    config.segmentation.windowDurationSeconds = 1.0;
    config.segmentation.sampleRate = 100;
    return config;
}

// Sample i holds i + 1, so every window shows where it was read from.
std::vector<float> ramp(std::int64_t count) {
    // Starting at 1 keeps real samples distinct from padding, so zeros can be counted. The longest
    // ramp used here, 1040000 samples, stays below 2^24, so a float holds each value exactly and
    // windows can be compared for equality.
    std::vector<float> samples(static_cast<std::size_t>(count));
    std::iota(samples.begin(), samples.end(), 1.0f);
    return samples;
}

// The window at `offset` read whole from the samples, zero-padded.
std::vector<float> expectedWindow(const std::vector<float>& samples, std::int64_t offset,
                                  std::int64_t size) {
    // Cut straight from the source with nothing reused between neighbours, so it exposes
    // overlapping samples that were carried over wrongly. With 250 samples, offset 200 and size
    // 100, the loop copies 50 samples and leaves 50 zeros.
    std::vector<float> window(static_cast<std::size_t>(size), 0.0f);
    for (std::int64_t i = 0; i < size && offset + i < std::int64_t(samples.size()); ++i) {
        window[static_cast<std::size_t>(i)] = samples[static_cast<std::size_t>(offset + i)];
    }
    return window;
}

// A model scoring every frame of every window with the same silent row.
ScriptedSegmentationModel silentModel(std::int64_t window, std::int64_t frames = 10) {
    // The frame count is captured by value because the callback lives on in the returned model
    // after this function ends. Class 0, the one without speakers, wins with 5 against 0.
    return ScriptedSegmentationModel(window, [frames](std::int64_t batch) {
        return repeatedScores(batch, frames, {{5, 0, 0, 0, 0, 0, 0}});
    });
}

// Runs the call and returns a copy of its OfflineDiarizationError, so a test can check both the
// case and the message. Other exception types pass through, and a run that throws nothing ends in
// std::logic_error, so a missing error fails the test.
OfflineDiarizationError processingError(const std::function<void()>& run) {
    try {
        run();
    } catch (const OfflineDiarizationError& error) {
        return error;
    }
    throw std::logic_error("no OfflineDiarizationError");
}

TEST(OfflineSegmentationProcessorTests, EmptySourceFailsBeforeAnyModelCall) {
    const ScriptedSegmentationModel model = silentModel(100);
    const ArrayAudioSampleSource source({});
    const OfflineDiarizationError error = processingError(
        [&] { OfflineSegmentationProcessor().process(source, model.model(), smallConfig()); });
    EXPECT_EQ(error.errorCase(), OfflineDiarizationError::Case::noSpeechDetected);
    // Not even the warm-up may be recorded: the empty source has to be noticed before the model is
    // touched.
    EXPECT_TRUE(model.calls().empty());
}

TEST(OfflineSegmentationProcessorTests, OneSampleGivesOnePaddedWindow) {
    const ScriptedSegmentationModel model = silentModel(defaultWindow);
    const ArrayAudioSampleSource source({0.25f});
    const SegmentationOutput output =
        OfflineSegmentationProcessor().process(source, model.model(), OfflineDiarizerConfig());
    ASSERT_EQ(model.calls().size(), 2u); // warm-up, one batch
    EXPECT_THAT(model.calls()[1].shape, ElementsAre(1, 1, defaultWindow));
    EXPECT_EQ(model.calls()[1].windows[0], expectedWindow({0.25f}, 0, defaultWindow));
    EXPECT_EQ(output.numChunks, 1);
    EXPECT_THAT(output.chunkOffsets, ElementsAre(0.0));
    EXPECT_EQ(output.numSpeakers, 3);
    EXPECT_EQ(output.numFrames, 10);
    // The 10 s window divided by the 10 frames the model returned, so the frame duration depends
    // on the model's output as well as on the configuration.
    EXPECT_DOUBLE_EQ(output.frameDuration, 1.0);
}

TEST(OfflineSegmentationProcessorTests, TenSecondsGiveFiveWindowsEndingInZeros) {
    const std::vector<float> samples = ramp(defaultWindow);
    const ScriptedSegmentationModel model(defaultWindow, [](std::int64_t batch) {
        return repeatedScores(batch, 10, {{5, 0, 0, 0, 0, 0, 0}});
    });
    const ArrayAudioSampleSource source(samples);
    const OfflineSegmentationProcessor processor;
    const SegmentationOutput output =
        processor.process(source, model.model(), OfflineDiarizerConfig());

    ASSERT_EQ(model.calls().size(), 2u);
    const test::SegmentationCall& batch = model.calls()[1];
    ASSERT_THAT(batch.shape, ElementsAre(5, 1, defaultWindow));
    EXPECT_EQ(output.numChunks, 5);
    EXPECT_THAT(output.chunkOffsets, ElementsAre(0.0, 2.0, 4.0, 6.0, 8.0));
    // Window b starts b * 32000 samples in and runs out of audio that many samples early. For b =
    // 4 it holds the last 32000 samples and then 128000 zeros. The ramp contains no zero, so the
    // count shows that the padding is exact and nothing is left over from a neighbouring window.
    for (std::int64_t b = 0; b < 5; ++b) {
        const std::vector<float>& window = batch.windows[static_cast<std::size_t>(b)];
        EXPECT_EQ(window, expectedWindow(samples, b * 32000, defaultWindow)) << b;
        EXPECT_EQ(std::count(window.begin(), window.end(), 0.0f), b * 32000) << b;
    }
}

TEST(OfflineSegmentationProcessorTests, ThirtyThreeWindowsUseTwoPooledBatchesAndShiftTheLast) {
    // 32 whole steps and half a step: 1040000 / 32000 = 32.5, rounded up to 33 windows, one more
    // than a batch holds. The second batch is a single window with 16000 real samples and 144000
    // zeros.
    const std::int64_t total = 32 * 32000 + 16000;
    const std::vector<float> samples = ramp(total);
    const ScriptedSegmentationModel model = silentModel(defaultWindow);
    const ArrayAudioSampleSource source(samples);
    const auto pool = std::make_shared<ml::ANEMemoryOptimizer>();
    const SegmentationOutput output =
        OfflineSegmentationProcessor(pool).process(source, model.model(), OfflineDiarizerConfig());

    ASSERT_EQ(model.calls().size(), 3u);
    EXPECT_THAT(model.calls()[0].shape, ElementsAre(1, 1, defaultWindow));
    EXPECT_THAT(model.calls()[1].shape, ElementsAre(32, 1, defaultWindow));
    EXPECT_THAT(model.calls()[2].shape, ElementsAre(1, 1, defaultWindow));
    // Asking again for the same key and shape has to return the buffer already in the pool, so an
    // address equal to the one the model was given shows that the input was pooled. The audio keys
    // carry batch size and window length, so changing their format means changing the expectations
    // below.
    const auto pooled = [&](const std::string& key, std::int64_t batch) {
        return pool
            ->getPooledBuffer(key, {batch, 1, defaultWindow}, ml::MLMultiArrayDataType::float32)
            .dataPointer();
    };
    EXPECT_EQ(pooled("offline_segmentation_warmup_160000", 1), model.calls()[0].data);
    EXPECT_EQ(pooled("offline_segmentation_audio_32_160000", 32), model.calls()[1].data);
    EXPECT_EQ(pooled("offline_segmentation_audio_1_160000", 1), model.calls()[2].data);
    // These two windows lie on either side of the batch boundary, starting at samples 992000 and
    // 1024000. They overlap by 128000 samples, so a mistake in carrying audio from one batch to
    // the next would show here.
    EXPECT_EQ(model.calls()[1].windows[31], expectedWindow(samples, 31 * 32000, defaultWindow));
    EXPECT_EQ(model.calls()[2].windows[0], expectedWindow(samples, 32 * 32000, defaultWindow));
    EXPECT_EQ(output.numChunks, 33);
    EXPECT_DOUBLE_EQ(output.chunkOffsets.back(), 64.0);
}

TEST(OfflineSegmentationProcessorTests, StepsOfAWholeWindowReadEveryWindowWhole) {
    OfflineDiarizerConfig config = smallConfig();
    // The step now equals the window, so neighbours share no samples and nothing can be reused.
    // 250 samples give windows at 0, 100 and 200, the last one ending in 50 zeros.
    config.segmentation.stepRatio = 1.0;
    const std::vector<float> samples = ramp(250);
    const ScriptedSegmentationModel model = silentModel(100);
    const ArrayAudioSampleSource source(samples);
    const OfflineSegmentationProcessor processor;
    const SegmentationOutput output = processor.process(source, model.model(), config);
    ASSERT_EQ(model.calls().size(), 2u);
    for (std::int64_t b = 0; b < 3; ++b) {
        EXPECT_EQ(model.calls()[1].windows[static_cast<std::size_t>(b)],
                  expectedWindow(samples, b * 100, 100));
    }
    EXPECT_THAT(output.chunkOffsets, ElementsAre(0.0, 1.0, 2.0));
}

// One row of class scores and the speaker weights it must decode to. The row's length sets how
// many classes the model reports. The name becomes part of the test name, so it must be unique and
// without spaces.
struct FrameCase {
    std::string name;
    std::vector<float> scores;
    std::vector<float> weights;
};

class OfflineSegmentationDecodingTests : public testing::TestWithParam<FrameCase> {};

TEST_P(OfflineSegmentationDecodingTests, DecodesTheWinningClassIntoWeights) {
    const FrameCase& frame = GetParam();
    const ScriptedSegmentationModel model(
        100, [&](std::int64_t batch) { return repeatedScores(batch, 4, {frame.scores}); });
    const ArrayAudioSampleSource source(ramp(10));
    const SegmentationOutput output =
        OfflineSegmentationProcessor().process(source, model.model(), smallConfig());
    ASSERT_EQ(output.numChunks, 1);
    ASSERT_EQ(output.speakerWeights[0].size(), 4u);
    EXPECT_THAT(output.speakerWeights[0][0], ElementsAreArray(frame.weights));
    const std::span<const float> logProbabilities = output.logProbs[0][0];
    ASSERT_EQ(logProbabilities.size(), frame.scores.size());
    // For NaN scores the weights check above is the whole test. NaN compares unequal to
    // everything, so the sum and differences below could not hold.
    if (std::isnan(frame.scores[0])) {
        return;
    }
    // The scores are raw, so turning them into log probabilities means subtracting the log of the
    // sum of their exponentials. The probabilities then add up to 1 while the gaps survive: scores
    // of 4 and 0 still differ by 4.
    float total = 0;
    for (std::size_t c = 0; c < frame.scores.size(); ++c) {
        total += std::exp(logProbabilities[c]);
        // Normalising keeps the differences between scores.
        EXPECT_NEAR(logProbabilities[c] - logProbabilities[0], frame.scores[c] - frame.scores[0],
                    1e-4);
    }
    EXPECT_NEAR(total, 1.0f, 1e-5);
}

// Class 0 means nobody, classes 1 to 3 one speaker each, class 5 speakers 0 and 2, and class 7 all
// three. On equal scores the lower index wins, so 2 at both class 1 and class 3 selects speaker 0.
// The table ends at entry 7, which a win for index 8 also uses. A row of NaN has no winner and
// decodes as silence.
INSTANTIATE_TEST_SUITE_P(
    Frames, OfflineSegmentationDecodingTests,
    testing::Values(FrameCase{"Silence", {3, 1, 1, 1, 1, 1, 1}, {0, 0, 0}},
                    FrameCase{"SpeakerOne", {0, 0, 4, 0, 0, 0, 0}, {0, 1, 0}},
                    FrameCase{"PairZeroTwo", {0, 0, 0, 0, 0, 6, 0}, {1, 0, 1}},
                    FrameCase{"TieGoesToTheLowerClass", {0, 2, 0, 2, 0, 0, 0}, {1, 0, 0}},
                    FrameCase{"AllThreeOfEightClasses", {0, 0, 0, 0, 0, 0, 0, 9}, {1, 1, 1}},
                    FrameCase{
                        "NinthClassTakesTheLastEntry", {0, 0, 0, 0, 0, 0, 0, 0, 9}, {1, 1, 1}},
                    FrameCase{"AllNaN", {NAN, NAN, NAN, NAN, NAN, NAN, NAN}, {0, 0, 0}}),
    [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

TEST(OfflineSegmentationProcessorTests, LogProbabilitiesComeOutUnchanged) {
    // The probabilities add up to 1, so the log of their sum is 0. Normalising such a row
    // subtracts nothing, and the expected values are the row itself, give or take float rounding.
    const std::vector<float> row = {std::log(0.1f),  std::log(0.6f), std::log(0.05f),
                                    std::log(0.05f), std::log(0.1f), std::log(0.05f),
                                    std::log(0.05f)};
    const ScriptedSegmentationModel model(
        100, [&](std::int64_t batch) { return repeatedScores(batch, 3, {row}, "log_probs"); },
        {"log_probs"});
    const ArrayAudioSampleSource source(ramp(10));
    const SegmentationOutput output =
        OfflineSegmentationProcessor().process(source, model.model(), smallConfig());
    for (std::size_t c = 0; c < row.size(); ++c) {
        EXPECT_NEAR(output.logProbs[0][1][c], row[c], 1e-5);
    }
}

TEST(OfflineSegmentationProcessorTests, PrefersSegmentsThenLogProbsThenAnyArray) {
    // Each output gets its own winning class, so the decoded speaker reveals which output the
    // processor read.
    const auto scoresNamed = [](std::int64_t batch, std::vector<std::string> names) {
        ml::TensorBufferMap outputs;
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::vector<float> row(7, 0.0f);
            row[i + 1] = 5.0f; // output i makes speaker i active
            outputs.merge(repeatedScores(batch, 2, {row}, names[i]));
        }
        return outputs;
    };
    const ArrayAudioSampleSource source(ramp(10));
    // The first case lists the preferred name second: taking whichever output comes first would
    // give speaker 0 instead of speaker 1. In the second case log_probs wins over an unknown name,
    // and in the third the unknown name is all there is.
    const std::vector<std::pair<std::vector<std::string>, std::vector<float>>> cases = {
        {{"log_probs", "segments"}, {0, 1, 0}},
        {{"log_probs", "other"}, {1, 0, 0}},
        {{"other"}, {1, 0, 0}},
    };
    for (const auto& [names, weights] : cases) {
        const ScriptedSegmentationModel model(
            100, [&, names = names](std::int64_t batch) { return scoresNamed(batch, names); },
            names);
        const SegmentationOutput output =
            OfflineSegmentationProcessor().process(source, model.model(), smallConfig());
        EXPECT_THAT(output.speakerWeights[0][0], ElementsAreArray(weights)) << names.front();
    }
}

// An output shape that must be refused, with the exact error text. The sample count sets the batch
// size quoted in the message: 10 samples send 1 window and 50 send 3.
struct ShapeCase {
    std::string name;
    std::int64_t samples;
    std::vector<std::int64_t> shape;
    std::string message;
};

class OfflineSegmentationShapeTests : public testing::TestWithParam<ShapeCase> {};

TEST_P(OfflineSegmentationShapeTests, RejectsOutputsItCannotDecode) {
    const ShapeCase& test = GetParam();
    // The batch size is ignored, so the returned shape can disagree with the number of windows
    // sent. The warm-up gets the same output, yet the error must be the one about the shape.
    const ScriptedSegmentationModel model(100, [&](std::int64_t) {
        ml::TensorBufferMap outputs;
        outputs.emplace("segments", ml::TensorBuffer(ml::TensorElementType::float32, test.shape));
        return outputs;
    });
    const ArrayAudioSampleSource source(ramp(test.samples));
    const OfflineDiarizationError error = processingError(
        [&] { OfflineSegmentationProcessor().process(source, model.model(), smallConfig()); });
    EXPECT_EQ(error.errorCase(), OfflineDiarizationError::Case::processingFailed);
    EXPECT_EQ(error.message(), test.message);
}

// Ranks 2 and 3 can be decoded. Rank 2 is read as frames by classes of a single window, so [4, 7]
// is refused here only because three windows were sent. A zero dimension is refused because it
// leaves no frame to time or no class to choose.
INSTANTIATE_TEST_SUITE_P(
    Shapes, OfflineSegmentationShapeTests,
    testing::Values(
        ShapeCase{
            "RankFour", 10, {1, 1, 4, 7}, "Unexpected segmentation output shape [1, 1, 4, 7]"},
        ShapeCase{"RankOne", 10, {7}, "Unexpected segmentation output shape [7]"},
        ShapeCase{"MoreWindowsThanSent",
                  10,
                  {2, 4, 7},
                  "Segmentation output shape [2, 4, 7] holds 2 windows for a batch of 1"},
        ShapeCase{"OneWindowForThree",
                  50,
                  {4, 7},
                  "Segmentation output shape [4, 7] holds 1 windows for a batch of 3"},
        ShapeCase{"NoFrames",
                  10,
                  {1, 0, 7},
                  "Segmentation output shape [1, 0, 7] has no frames or no classes"},
        ShapeCase{"NoClasses",
                  10,
                  {1, 4, 0},
                  "Segmentation output shape [1, 4, 0] has no frames or no classes"}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST(OfflineSegmentationProcessorTests, TwoDimensionalOutputCountsAsOneWindow) {
    const ScriptedSegmentationModel model(100, [](std::int64_t) {
        ml::TensorBufferMap outputs;
        // Class 1 wins the first frame and class 3 the second, giving speaker 0 and then speaker
        // 2. Twenty samples are exactly one step, so a single window is sent and the output needs
        // no batch dimension. Two frames in a 1 s window last 0.5 s each.
        outputs.emplace("segments",
                        test::buffer<float>({2, 7}, std::vector<float>{0, 9, 0, 0, 0, 0, 0, //
                                                                       0, 0, 0, 9, 0, 0, 0}));
        return outputs;
    });
    const ArrayAudioSampleSource source(ramp(20));
    const SegmentationOutput output =
        OfflineSegmentationProcessor().process(source, model.model(), smallConfig());
    EXPECT_EQ(output.numFrames, 2);
    EXPECT_DOUBLE_EQ(output.frameDuration, 0.5);
    EXPECT_THAT(output.speakerWeights[0], ElementsAre(ElementsAre(1, 0, 0), ElementsAre(0, 0, 1)));
}

TEST(OfflineSegmentationProcessorTests, HalfPrecisionScoresDecodeAsSingle) {
    const ScriptedSegmentationModel model(100, [](std::int64_t batch) {
        // The buffer is filled through its 16-bit patterns, so each score is converted with
        // float16Bits first. 3.5 has an exact half-precision form, so its distance from the zero
        // scores must survive decoding. Class 6 stands for speakers 1 and 2.
        ml::TensorBuffer half(ml::TensorElementType::float16, {batch, 1, 7});
        const std::vector<float> row = {0, 0, 0, 0, 0, 0, 3.5f};
        for (std::int64_t i = 0; i < batch * 7; ++i) {
            half.values<std::uint16_t>()[static_cast<std::size_t>(i)] =
                ml::float16Bits(row[static_cast<std::size_t>(i % 7)]);
        }
        ml::TensorBufferMap outputs;
        outputs.emplace("segments", std::move(half));
        return outputs;
    });
    const ArrayAudioSampleSource source(ramp(10));
    const SegmentationOutput output =
        OfflineSegmentationProcessor().process(source, model.model(), smallConfig());
    EXPECT_THAT(output.speakerWeights[0][0], ElementsAre(0, 1, 1));
    EXPECT_NEAR(output.logProbs[0][0][6] - output.logProbs[0][0][0], 3.5f, 1e-5);
}

TEST(OfflineSegmentationProcessorTests, NoArrayOutputNamesTheOutputs) {
    // This model declares no outputs and returns none, which is why the list in the message is
    // empty.
    const ScriptedSegmentationModel model(100, [](std::int64_t) { return ml::TensorBufferMap(); },
                                          {});
    const ArrayAudioSampleSource source(ramp(10));
    const OfflineDiarizationError error = processingError(
        [&] { OfflineSegmentationProcessor().process(source, model.model(), smallConfig()); });
    EXPECT_EQ(error.message(),
              "Segmentation model missing expected multiarray output. Available: []");
}

TEST(OfflineSegmentationProcessorTests, NineClassesAreLoggedAndStillDecoded) {
    const auto log = test::RecordingLogSink::install();
    const ScriptedSegmentationModel model(100, [](std::int64_t batch) {
        return repeatedScores(batch, 2, {{0, 0, 0, 0, 0, 0, 0, 0, 9}});
    });
    const ArrayAudioSampleSource source(ramp(30)); // two windows, one batch
    const SegmentationOutput output =
        OfflineSegmentationProcessor().process(source, model.model(), smallConfig());
    EXPECT_EQ(output.numChunks, 2);
    // Counting shows that the mismatch is reported once for the batch, not once for each of its
    // two windows or four frames. The warm-up, which got nine classes too, adds no line of its
    // own.
    int lines = 0;
    for (const test::RecordedLogEntry& entry : log.sink().entries()) {
        if (entry.category == "OfflineSegmentation" && entry.level == LogLevel::error) {
            EXPECT_EQ(
                entry.message,
                "Segmentation model returned 9 classes but only 8 powerset entries available");
            ++lines;
        }
    }
    EXPECT_EQ(lines, 1);
}

TEST(OfflineSegmentationProcessorTests, FailingWarmUpIsOnlyLogged) {
    const auto log = test::RecordingLogSink::install();
    // The counter singles out the warm-up, which is the first run. The second run answers
    // normally, so the window must still be decoded.
    int runs = 0;
    const ScriptedSegmentationModel model(100, [&](std::int64_t batch) {
        if (++runs == 1) {
            throw std::runtime_error("cold start");
        }
        return repeatedScores(batch, 2, {{0, 5, 0, 0, 0, 0, 0}});
    });
    const ArrayAudioSampleSource source(ramp(10));
    const SegmentationOutput output =
        OfflineSegmentationProcessor().process(source, model.model(), smallConfig());
    EXPECT_EQ(output.numChunks, 1);
    const std::vector<std::string> messages = log.sink().messages("OfflineSegmentation");
    const auto warmUp = std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
        return m.starts_with("Segmentation warmup skipped due to error: ");
    });
    // Has to be an ASSERT, since the next line dereferences the iterator.
    ASSERT_NE(warmUp, messages.end());
    EXPECT_THAT(*warmUp, HasSubstr("cold start"));
}

TEST(OfflineSegmentationProcessorTests, FailingBatchPredictionEndsTheCall) {
    int runs = 0;
    const ScriptedSegmentationModel model(100, [&](std::int64_t batch) {
        // The second run is the first real batch. A warm-up result can be done without, but these
        // scores cannot, so the failure ends the call and the std::runtime_error reaches the
        // caller as ml::MLModelError.
        if (++runs == 2) {
            throw std::runtime_error("device lost");
        }
        return repeatedScores(batch, 2, {{0, 5, 0, 0, 0, 0, 0}});
    });
    const ArrayAudioSampleSource source(ramp(10));
    EXPECT_THROW(OfflineSegmentationProcessor().process(source, model.model(), smallConfig()),
                 ml::MLModelError);
}

TEST(OfflineSegmentationProcessorTests, HandlerThatStopsIsNotCalledAgainYetEveryWindowIsReturned) {
    const ScriptedSegmentationModel model = silentModel(100, 5);
    const ArrayAudioSampleSource source(ramp(200)); // 10 windows
    std::vector<std::int64_t> seen;
    // Returning stop ends the callbacks, not the work: windows 4 to 9 are still decoded and
    // returned. Both durations come to 0.2 s, the offset step from 20 samples at 100 Hz and the
    // frame from 1 s split into 5.
    const SegmentationOutput output = OfflineSegmentationProcessor().process(
        source, model.model(), smallConfig(), [&](const SegmentationChunk& chunk) {
            seen.push_back(chunk.chunkIndex);
            EXPECT_DOUBLE_EQ(chunk.chunkOffsetSeconds, 0.2 * double(chunk.chunkIndex));
            EXPECT_DOUBLE_EQ(chunk.frameDuration, 0.2);
            EXPECT_EQ(chunk.logProbs.size(), 5u);
            return chunk.chunkIndex == 3 ? SegmentationChunkContinuation::stop
                                         : SegmentationChunkContinuation::proceed;
        });
    EXPECT_THAT(seen, ElementsAre(0, 1, 2, 3));
    EXPECT_EQ(output.numChunks, 10);
    EXPECT_EQ(output.logProbs.size(), 10u);
    EXPECT_EQ(output.speakerWeights.size(), 10u);
    EXPECT_EQ(output.chunkOffsets.size(), 10u);
}

TEST(OfflineSegmentationProcessorTests,
     RetainingOnlyWeightsKeepsTheSameWeightsAndHandsWholeWindows) {
    // The three frames of a window differ, being speaker 0, then speakers 0 and 2, then silence,
    // so weights shifted between frames would be noticed.
    const ScriptedSegmentationModel model(100, [](std::int64_t batch) {
        return repeatedScores(
            batch, 3, {{0, 5, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 6, 0}, {9, 0, 0, 0, 0, 0, 0}});
    });
    const ArrayAudioSampleSource source(ramp(200)); // 10 windows in one batch
    const SegmentationOutput full =
        OfflineSegmentationProcessor().process(source, model.model(), smallConfig());
    // These copies are compared after process has returned. They must still hold their class
    // scores, although the output of this run drops them.
    std::vector<SegmentationChunk> handed;
    const SegmentationOutput weightsOnly =
        OfflineSegmentationProcessor(OfflineSegmentationProcessor::RetainedScores::weightsOnly)
            .process(source, model.model(), smallConfig(), [&](const SegmentationChunk& chunk) {
                handed.push_back(chunk);
                return SegmentationChunkContinuation::proceed;
            });

    EXPECT_TRUE(weightsOnly.logProbs.empty());
    EXPECT_EQ(weightsOnly.speakerWeights, full.speakerWeights);
    EXPECT_EQ(weightsOnly.chunkOffsets, full.chunkOffsets);
    EXPECT_EQ(weightsOnly.numChunks, 10);
    EXPECT_EQ(weightsOnly.numFrames, full.numFrames);
    EXPECT_EQ(weightsOnly.frameDuration, full.frameDuration);
    ASSERT_EQ(handed.size(), 10u);
    for (std::size_t c = 0; c < handed.size(); ++c) {
        EXPECT_EQ(handed[c].logProbs, full.logProbs[c]);
        EXPECT_EQ(handed[c].speakerWeights, full.speakerWeights[c]);
    }
    EXPECT_THAT(full.speakerWeights[4],
                ElementsAre(ElementsAre(1, 0, 0), ElementsAre(1, 0, 1), ElementsAre(0, 0, 0)));
}

TEST(OfflineSegmentationProcessorTests, StopIsSeenAfterWarmUpAndAfterEachDecodedBatch) {
    const ArrayAudioSampleSource source(ramp(20 * 40)); // 40 windows: batches of 32 and 8
    {
        // The stop is requested before the call, yet the warm-up still runs, because the token is
        // first acted on after it. The {} stands for no handler.
        const ScriptedSegmentationModel model = silentModel(100);
        std::stop_source stop;
        stop.request_stop();
        EXPECT_THROW(OfflineSegmentationProcessor().process(source, model.model(), smallConfig(),
                                                            {}, stop.get_token()),
                     CancellationError);
        EXPECT_EQ(model.calls().size(), 1u); // the warm-up only
    }
    {
        // Here the handler requests the stop at the first window. The other 31 windows of the
        // batch are still decoded and handed over, and CancellationError comes before the batch of
        // 8 is sent. The two calls are the warm-up and the first batch. As the call throws, the
        // caller gets chunks through the handler but no output.
        const ScriptedSegmentationModel model = silentModel(100);
        std::stop_source stop;
        int chunks = 0;
        EXPECT_THROW(OfflineSegmentationProcessor().process(
                         source, model.model(), smallConfig(),
                         [&](const SegmentationChunk&) {
                             ++chunks;
                             stop.request_stop();
                             return SegmentationChunkContinuation::proceed;
                         },
                         stop.get_token()),
                     CancellationError);
        EXPECT_EQ(chunks, 32); // the whole first batch is decoded
        EXPECT_EQ(model.calls().size(), 2u);
    }
}

TEST(OfflineSegmentationProcessorTests, LogsItsStatisticsAndWritesTheProfilingLine) {
    const auto log = test::RecordingLogSink::install();
    // Frames alternate: speaker 0 with probability about 0.98, then silence.
    const ScriptedSegmentationModel model(100, [](std::int64_t batch) {
        return repeatedScores(batch, 4, {{0, 5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0, 0}});
    });
    const ArrayAudioSampleSource source(ramp(40)); // 2 windows
    dantrel::test::FileDescriptorCapture standardError(STDERR_FILENO);
    OfflineSegmentationProcessor().process(source, model.model(), smallConfig());
    const std::string written = standardError.takeText();

    const std::vector<std::string> messages = log.sink().messages("OfflineSegmentation");
    EXPECT_THAT(messages, testing::Contains("Offline segmentation: chunkSize=100, stepSize=20, "
                                            "totalSamples=40"));
    EXPECT_THAT(messages, testing::Contains("Chunk 0 speaker frame counts: [2, 0, 0]"));
    // Speaker 0 is active in 2 of 4 frames per window, so in 4 of 8 overall. The empty class has
    // 0.0065 on speech frames and 0.961 on silent ones, which averages to 0.484 over all frames.
    EXPECT_THAT(messages, testing::Contains("Segmentation histogram: speechFrames=4 totalFrames=8 "
                                            "speechRatio=0.500 avgNonSpeechProb=0.484"));
    // Four frames of 0.25 s make 1.0 s. Overlapping windows are counted separately, so the figure
    // can exceed the recording, which lasts 0.4 s here.
    EXPECT_THAT(messages, testing::Contains("Segmentation mask speech frames = 4 / 8 (ratio=0.500, "
                                            "speechSeconds≈1.0s)"));
    EXPECT_THAT(messages, testing::Contains("Winning speaker probability stats: count=4, "
                                            "avg=0.961, min=0.961, max=0.961"));
    // A count includes the values at or above its threshold: 0.961 passes 0.950 and falls short of
    // 0.980.
    EXPECT_THAT(messages, testing::Contains("Winning probability distribution ≥0.500:4, ≥0.700:4, "
                                            "≥0.800:4, ≥0.900:4, ≥0.950:4, ≥0.980:0, ≥0.990:0, "
                                            "≥0.995:0, ≥0.999:0"));
    EXPECT_THAT(messages, testing::Contains("Empty-class probability on speech frames: avg=0.006"));
    // Timings vary from run to run, so only the start of the line is fixed. The logged line is
    // then reused to check standard error, which must hold that line with its prefix and a
    // newline, and nothing else.
    const auto timing = std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
        return m.starts_with("Segmentation timings: windows=2 prepareTotal=");
    });
    ASSERT_NE(timing, messages.end());
    EXPECT_EQ(written, "[Profiling] " + *timing + "\n");
}

TEST(OfflineSegmentationProcessorTests, FailedProfilingWriteIsAWarningOnly) {
    const auto log = test::RecordingLogSink::install();
    const ScriptedSegmentationModel model = silentModel(100);
    const ArrayAudioSampleSource source(ramp(10));
    // /dev/full is a Linux device that opens normally but fails writes with ENOSPC. The descriptor
    // is checked before standard error is replaced, so a system without the device fails the test
    // with standard error intact.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    // Keeps the original standard error open so that it can be put back before the expectations
    // run.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(full, STDERR_FILENO);
    const SegmentationOutput output =
        OfflineSegmentationProcessor().process(source, model.model(), smallConfig());
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(full);
    EXPECT_EQ(output.numChunks, 1);
    bool warned = false;
    for (const test::RecordedLogEntry& entry : log.sink().entries()) {
        warned |= entry.level == LogLevel::warning && entry.category == "OfflineSegmentation" &&
                  entry.message.starts_with("Failed to write profiling log: ");
    }
    EXPECT_TRUE(warned);
}

} // namespace offlineSegmentationProcessorTests
} // namespace
} // namespace kestrune
