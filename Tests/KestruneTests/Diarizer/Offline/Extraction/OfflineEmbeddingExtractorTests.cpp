/*
 * Runs the offline embedding extractor against recording test models and checks its results, log
 * lines and model calls. Windows of speaker weights go through a stream into extractEmbeddings(),
 * which cuts the matching audio, turns each speaker's weights into a mask, runs filter bank and
 * embedding model and passes the embeddings through PLDA in batches. The audio counts upwards, so
 * an embedding's first value reveals which samples were read. The models' shared event log shows
 * order and batch sizes; it also contains a warm-up run, which the expected counts take into
 * account.
 */
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizationError.h"
#include "Kestrune/Diarizer/Offline/Extraction/OfflineEmbeddingExtractor.h"
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "OfflineEmbeddingTestModels.h"
#include "Support/FileDescriptorCapture.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace kestrune::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using SkipStrategy = OfflineDiarizerConfig::EmbeddingSkipStrategy;

constexpr const char* category = "OfflineEmbedding";

// 10 s windows at 100 samples per second: 1000 samples a window.
OfflineDiarizerConfig testConfig(std::int64_t batchSize = 32) {
    OfflineDiarizerConfig config;
    config.segmentation.sampleRate = 100;
    config.segmentation.windowDurationSeconds = 10.0;
    config.embedding.batchSize = batchSize;
    // Overlap removal and the minimum duration are switched off, so that only the coverage floor
    // decides about a mask unless a test turns the others on.
    config.embedding.excludeOverlap = false;
    config.embedding.minSegmentDurationSeconds = 0.0;
    return config;
}

// Sample i holds i + 1, so a window's first sample tells where it starts.
ArrayAudioSampleSource countingAudio(double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 100));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // A float holds whole numbers exactly up to 16777216, and the longest audio here, 340 s,
        // ends at 34000, so comparing samples for equality is sound.
        samples[i] = float(i + 1);
    }
    return ArrayAudioSampleSource(std::move(samples));
}

// One stretch of frames in which a speaker is active. The end is exclusive here, whereas the
// endFrame of a result names the last active frame.
struct Activity {
    std::int64_t speaker;
    std::int64_t from;
    std::int64_t to; // exclusive
    float weight = 1.0f;
};

// N frames of S speakers, each active with its weight over its frames.
std::vector<std::vector<float>> weights(std::int64_t frames, std::int64_t speakers,
                                        const std::vector<Activity>& activities) {
    std::vector<std::vector<float>> matrix(static_cast<std::size_t>(frames),
                                           std::vector<float>(static_cast<std::size_t>(speakers)));
    // Frames that no activity covers stay at zero. Where two activities of one speaker share a
    // frame, the later one in the list wins.
    for (const Activity& activity : activities) {
        for (std::int64_t f = activity.from; f < activity.to; ++f) {
            matrix[static_cast<std::size_t>(f)][static_cast<std::size_t>(activity.speaker)] =
                activity.weight;
        }
    }
    return matrix;
}

SegmentationChunk chunk(std::int64_t index, double offset, double frameDuration,
                        std::vector<std::vector<float>> speakerWeights) {
    SegmentationChunk value;
    value.chunkIndex = index;
    value.chunkOffsetSeconds = offset;
    value.frameDuration = frameDuration;
    value.speakerWeights = std::move(speakerWeights);
    return value;
}

// `count` windows 10 s apart, each with speakers 0 and 1 active over half
// of 100 frames.
std::vector<SegmentationChunk> twoSpeakerChunks(std::int64_t count) {
    std::vector<SegmentationChunk> chunks;
    for (std::int64_t i = 0; i < count; ++i) {
        chunks.push_back(
            chunk(i, 10.0 * double(i), 0.1, weights(100, 2, {{0, 0, 50}, {1, 50, 100}})));
    }
    return chunks;
}

std::vector<TimedEmbedding> extract(const OfflineEmbeddingExtractor& extractor,
                                    const AudioSampleSource& audio,
                                    const std::vector<SegmentationChunk>& chunks,
                                    const std::stop_token& stopToken = {}) {
    // All windows are queued and the stream is finished before the extractor starts, so a single
    // thread is enough. Without finish() the extractor would never learn that no more windows
    // follow.
    const SegmentationChunkStream stream;
    for (const SegmentationChunk& value : chunks) {
        stream.yield(value);
    }
    stream.finish();
    return extractor.extractEmbeddings(audio, stream, stopToken);
}

OfflineEmbeddingExtractor makeExtractor(const OfflineEmbeddingTestModels& models,
                                        OfflineDiarizerConfig config = testConfig()) {
    return OfflineEmbeddingExtractor(models.fbank(), models.embedding(), models.plda(),
                                     std::move(config));
}

// Reduces results to (window, speaker) pairs in the order they were returned, so a test can check
// selection and order in one comparison.
std::vector<std::pair<std::int64_t, std::int64_t>> pairs(const std::vector<TimedEmbedding>& list) {
    std::vector<std::pair<std::int64_t, std::int64_t>> result;
    for (const TimedEmbedding& embedding : list) {
        result.emplace_back(embedding.chunkIndex, embedding.speakerIndex);
    }
    return result;
}

std::vector<std::string> containing(const std::vector<std::string>& lines,
                                    const std::string& text) {
    std::vector<std::string> result;
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) {
            result.push_back(line);
        }
    }
    return result;
}

// Embedding runs after the warm-up.
std::int64_t embeddingRuns(const OfflineEmbeddingTestModels& models) {
    return models.log().count("embedding") - 1;
}

// --- Construction -----------------------------------------------------------

TEST(OfflineEmbeddingExtractorSetUp, NamesTheFirstMissingFeature) {
    struct Case {
        const char* message;
        std::function<void(OfflineEmbeddingTestModels&)> remove;
    };
    const auto drop = [](std::vector<ml::MLFeatureDescription>& features, const char* name) {
        std::erase_if(features, [name](const auto& feature) { return feature.name == name; });
    };
    // The first two rows each remove two features and expect only one message. That fixes the
    // order of the checks: filter bank input before the embedding output, and filter bank output
    // before the embedding weights.
    const Case cases[] = {
        {"FBANK model is missing `audio` multiarray input; required for offline pipeline",
         [&](auto& m) {
             drop(m.fbankDescription.inputs, "audio");
             drop(m.embeddingDescription.outputs, "embedding");
         }},
        {"FBANK model missing `fbank_features` multiarray output",
         [&](auto& m) {
             drop(m.fbankDescription.outputs, "fbank_features");
             drop(m.embeddingDescription.inputs, "weights");
         }},
        {"Embedding model missing `fbank_features` multiarray input",
         [&](auto& m) {
             drop(m.embeddingDescription.inputs, "fbank_features");
         }},
        {"Embedding model missing `weights` multiarray input",
         [&](auto& m) {
             drop(m.embeddingDescription.inputs, "weights");
         }},
        {"Embedding model missing `embedding` multiarray output",
         [&](auto& m) {
             drop(m.embeddingDescription.outputs, "embedding");
         }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.message);
        const auto recording = RecordingLogSink::install();
        // Each row needs a fresh set, because removing a feature changes the descriptions for
        // good.
        OfflineEmbeddingTestModels models;
        testCase.remove(models);
        try {
            makeExtractor(models);
            // ADD_FAILURE() does not leave the test, so the log check and the remaining rows still
            // run.
            ADD_FAILURE() << "constructed";
        } catch (const OfflineDiarizationError& error) {
            EXPECT_EQ(error.errorCase(), OfflineDiarizationError::Case::invalidConfiguration);
            EXPECT_EQ(error.message(), testCase.message);
        }
        // The failure has to be reported twice, as the exception and as a log entry at error level
        // with the same text.
        const RecordedLogEntry logged{AppLogger::defaultSubsystem(), category, LogLevel::error,
                                      testCase.message};
        EXPECT_THAT(recording.sink().entries(), testing::Contains(logged));
    }
}

TEST(OfflineEmbeddingExtractorSetUp, ReadsTheShapesAndLogsTheSetUp) {
    const auto recording = RecordingLogSink::install();
    OfflineEmbeddingTestModels models;
    // The requested batch size of 100 is above the limit, so the set-up line has to show
    // maxBatch=32.
    const OfflineEmbeddingExtractor extractor = makeExtractor(models, testConfig(100));

    // Both counts are the last dimension of the input shapes checked below: 1000 from 1×1×1000 and
    // 589 from 1×589.
    EXPECT_EQ(extractor.audioSampleCount(), 1000);
    EXPECT_EQ(extractor.weightFrameCount(), 589);
    EXPECT_EQ(extractor.fbankInputShape(), (std::vector<std::int64_t>{1, 1, 1000}));
    EXPECT_EQ(extractor.weightInputShape(), (std::vector<std::int64_t>{1, 589}));
    EXPECT_THAT(recording.sink().messages(category),
                ElementsAre("Offline embedding configured with FBANK input audio[1×1×1000] → "
                            "fbank_features; embedding consumes fbank_features + "
                            "weights[1×589] (frames=589), maxBatch=32, output=embedding"));
}

TEST(OfflineEmbeddingExtractorSetUp, BatchLimitIsTheBatchSizeWithinOneToThirtyTwo) {
    // OfflineDiarizerConfig::validate() rejects 0 and 33, but the extractor accepts such sizes and
    // moves them to the nearest end of the range.
    const std::pair<std::int64_t, std::int64_t> cases[] = {{-4, 1},  {0, 1},   {1, 1},
                                                           {32, 32}, {33, 32}, {100, 32}};
    const OfflineEmbeddingTestModels models;
    for (const auto& [batchSize, limit] : cases) {
        EXPECT_EQ(makeExtractor(models, testConfig(batchSize)).modelBatchLimit(), limit)
            << batchSize;
    }
}

TEST(OfflineEmbeddingExtractorSetUp, ShapeHelpersPreferEnumeratedThenDefaultThenRanges) {
    using E = OfflineEmbeddingExtractor;
    const auto feature = [](std::vector<std::int64_t> shape, std::vector<ml::MLSizeRange> ranges,
                            std::vector<std::vector<std::int64_t>> enumerated) {
        return ml::MLFeatureDescription{"x", ml::MLMultiArrayDataType::float32, std::move(shape),
                                        std::move(ranges), std::move(enumerated)};
    };
    // The empty enumerated shape is passed over, and {2, 0, 500} takes precedence over the default
    // {1, 1, 0}.
    const auto enumerated = feature({1, 1, 0}, {}, {{}, {2, 0, 500}});
    const auto defaultOnly = feature({0, 0, 0, 0}, {}, {});
    const auto rangesOnly = feature({}, {{0, 4}, {3, 9}}, {});
    const auto nothing = feature({}, {}, {});

    // The 0 in the middle is no usable size and is replaced by the fallback's entry at the same
    // position, 1.
    EXPECT_EQ(E::sanitizedShape(&enumerated, {1, 1, 7}), (std::vector<std::int64_t>{2, 1, 500}));
    // The fallback has two entries for four dimensions, so its last one, 7, also fills the
    // positions past its end.
    EXPECT_EQ(E::sanitizedShape(&defaultOnly, {1, 7}), (std::vector<std::int64_t>{1, 7, 7, 7}));
    // With neither an enumerated nor a default shape, the first number of each range is used. The
    // 0 of {0, 4} is not usable and gives way to the fallback's 5, while {3, 9} supplies its 3.
    EXPECT_EQ(E::sanitizedShape(&rangesOnly, {5, 6}), (std::vector<std::int64_t>{5, 3}));
    // Nothing is described, so the fallback itself becomes the shape, and its own 0 is raised to
    // 1.
    EXPECT_EQ(E::sanitizedShape(&nothing, {0, 2}), (std::vector<std::int64_t>{1, 2}));
    // Without a fallback, sizes of zero or less become 1, so the product of the dimensions stays
    // positive.
    EXPECT_EQ(E::sanitizedShape(std::vector<std::int64_t>{0, -1}, {}),
              (std::vector<std::int64_t>{1, 1}));

    // The hint is the number of dimensions, taken from the same sources in the same order: three,
    // four for the default shape, two ranges, and 0 when there is nothing to count.
    EXPECT_EQ(E::dimensionHint(&enumerated), 3);
    EXPECT_EQ(E::dimensionHint(&defaultOnly), 4);
    EXPECT_EQ(E::dimensionHint(&rangesOnly), 2);
    EXPECT_EQ(E::dimensionHint(&nothing), 0);
    EXPECT_EQ(E::dimensionHint(nullptr), 0);

    const auto lastZero = feature({1, 589, 0}, {}, {});
    const auto bothZero = feature({1, 0, 0}, {}, {});
    // The trailing 0 is skipped and 589 is taken. With {1, 0, 0}, however, the fallback 7 is
    // returned and not the leading 1.
    EXPECT_EQ(E::resolveElementCount(&lastZero, 7), 589);
    EXPECT_EQ(E::resolveElementCount(&bothZero, 7), 7);
    EXPECT_EQ(E::resolveElementCount(&nothing, 7), 7);
    EXPECT_EQ(E::resolveElementCount(nullptr, 7), 7);
}

// --- Speaker masks ----------------------------------------------------------

TEST(OfflineEmbeddingExtractorMasks, CoverageFloorIsAFifthOfTheFrames) {
    const auto recording = RecordingLogSink::install();
    const OfflineEmbeddingTestModels models;
    const auto audio = countingAudio(10);
    // 0.2 × 589 = 117.8: 117 frames fall short, 118 pass.
    const auto result =
        extract(makeExtractor(models), audio,
                {chunk(0, 0.0, 10.0 / 589, weights(589, 2, {{0, 0, 117}, {1, 200, 318}}))});

    EXPECT_THAT(pairs(result), ElementsAre(std::pair<std::int64_t, std::int64_t>{0, 1}));
    // Start and end frame are both inclusive: 118 frames from 200 on end at 317.
    EXPECT_EQ(result[0].startFrame, 200);
    EXPECT_EQ(result[0].endFrame, 317);
    EXPECT_EQ(result[0].frameWeights.size(), 589u);
    // The model saw the weights as they were: 589 frames need no resampling.
    EXPECT_EQ(models.log().weights.back(), result[0].frameWeights);
    // The mean covers only the accepted mask. Including the rejected one with its 117 frames would
    // give 117.5.
    EXPECT_THAT(containing(recording.sink().messages(category), "Embedding masks generated"),
                ElementsAre("Embedding masks generated: 1 (meanActiveFrames=118.00, "
                            "fallbackMasks=0, emptyMasks=1)"));
}

TEST(OfflineEmbeddingExtractorMasks, OverlapIsLeftOutUnlessTooLittleRemains) {
    const auto recording = RecordingLogSink::install();
    const OfflineEmbeddingTestModels models;
    OfflineDiarizerConfig config = testConfig();
    config.embedding.excludeOverlap = true;
    config.embedding.minSegmentDurationSeconds = 5.0; // 50 frames of 0.1 s
    const auto audio = countingAudio(10);
    // Frames 50–79 are overlapped: speaker 0 keeps 50 frames; speaker 1 only
    // 20 (the floor, but below the minimum of 50) and falls back to all of
    // its frames; speaker 2 is active only where 1 is, so too little of it
    // remains. Its weight of exactly 0.001 elsewhere never counts as active.
    const auto result = extract(
        makeExtractor(models, config), audio,
        {chunk(0, 0.0, 0.1,
               weights(100, 3, {{0, 0, 60}, {1, 50, 100}, {2, 60, 80}, {2, 0, 50, 0.001f}}))});

    ASSERT_THAT(pairs(result), ElementsAre(std::pair<std::int64_t, std::int64_t>{0, 0},
                                           std::pair<std::int64_t, std::int64_t>{0, 1}));
    // Speaker 0 is active up to frame 59 but shares frames 50 to 59 with speaker 1. Without them
    // its span ends at 49, and its weight at frame 55 is zero.
    EXPECT_EQ(result[0].endFrame, 49);
    EXPECT_EQ(result[0].frameWeights[55], 0.0f);
    EXPECT_EQ(result[1].startFrame, 50);
    // Frame 55 was removed for speaker 0 but is kept here, because the fallback mask brings back
    // the overlapped frames.
    EXPECT_EQ(result[1].frameWeights[55], 1.0f);
    EXPECT_THAT(containing(recording.sink().messages(category), "Embedding masks generated"),
                ElementsAre(HasSubstr("fallbackMasks=1, emptyMasks=1")));
}

TEST(OfflineEmbeddingExtractorMasks, OtherLengthsAreInterpolatedToTheWeightFrames) {
    const OfflineEmbeddingTestModels models({.weightFrames = 4});
    const auto audio = countingAudio(10);
    const auto result =
        extract(makeExtractor(models), audio,
                {chunk(0, 0.0, 5.0, weights(2, 1, {{0, 0, 1, 4.0f}, {0, 1, 2, 8.0f}}))});

    ASSERT_EQ(result.size(), 1u);
    // The result keeps the two original weights; only the copy handed to the model is stretched to
    // four.
    EXPECT_THAT(result[0].frameWeights, ElementsAre(4.0f, 8.0f));
    // Output i reads position (i + 0.5) × 2/4 − 0.5, that is −0.25, 0.25, 0.75 and 1.25. Positions
    // outside the input are held at its ends, which gives 4 and 8, and between them 4 + 0.25 × 4 =
    // 5 and 4 + 0.75 × 4 = 7.
    EXPECT_THAT(models.log().weights.back(), ElementsAre(4.0f, 5.0f, 7.0f, 8.0f));
}

TEST(OfflineEmbeddingExtractorMasks, SpanAndTimesComeFromTheActiveFrames) {
    // The coverage floor is compared with the sum of the weights and not with the number of
    // frames: 11 × 11 = 121 passes although only 11 of 589 frames are active.
    const OfflineEmbeddingTestModels models;
    const auto audio = countingAudio(20);
    // 11 frames of weight 11 clear the floor of 117.8.
    const auto result = extract(makeExtractor(models), audio,
                                {chunk(3, 5.0, 0.016875, weights(589, 1, {{0, 10, 21, 11.0f}}))});

    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].chunkIndex, 3);
    EXPECT_EQ(result[0].startFrame, 10);
    EXPECT_EQ(result[0].endFrame, 20);
    // The start is 5 + 10 × 0.016875. The end is 5 + 21 × 0.016875, the point where the last
    // active frame, 20, is over.
    EXPECT_DOUBLE_EQ(result[0].startTime, 5.16875);
    EXPECT_DOUBLE_EQ(result[0].endTime, 5.354375);
    // The window starts at sample 500 (value 501); rho = e[j] + e[128 + j].
    EXPECT_EQ(result[0].embedding256[0], 501.0f);
    EXPECT_EQ(result[0].rho128[0], 501.0);
    EXPECT_EQ(result[0].rho128.size(), 128u);
}

// --- Embedding reuse --------------------------------------------------------

TEST(OfflineEmbeddingExtractorReuse, IdenticalMasksReuseWithinABatchOnly) {
    const auto recording = RecordingLogSink::install();
    const auto audio = countingAudio(30);
    // Both windows use the same mask but different audio: the first begins at value 1, the second
    // at 1001. The embedding therefore tells whether it was computed or reused.
    const auto one = weights(100, 1, {{0, 0, 60}});
    const std::vector<SegmentationChunk> chunks{chunk(0, 0.0, 0.1, one), chunk(1, 10.0, 0.1, one)};
    struct Case {
        std::int64_t batchSize;
        std::int64_t runs;
    };
    // With a batch size of 32 both windows fall into one batch and the second reuses the first.
    // With 1 each window is its own batch, so there is nothing to reuse and the model runs twice.
    for (const Case testCase : {Case{32, 1}, Case{1, 2}}) {
        SCOPED_TRACE(testCase.batchSize);
        const OfflineEmbeddingTestModels models;
        OfflineDiarizerConfig config = testConfig(testCase.batchSize);
        config.embedding.skipStrategy = SkipStrategy::maskSimilarity(0.9f);
        const auto result = extract(makeExtractor(models, config), audio, chunks);

        ASSERT_EQ(result.size(), 2u);
        EXPECT_EQ(embeddingRuns(models), testCase.runs);
        // A reused pair carries the first window's embedding but its own span.
        EXPECT_EQ(result[1].embedding256[0], testCase.runs == 1 ? 1.0f : 1001.0f);
        EXPECT_EQ(result[1].chunkIndex, 1);
        EXPECT_DOUBLE_EQ(result[1].startTime, 10.0);
    }
    const auto timings = containing(recording.sink().messages(category), "Embedding timings");
    ASSERT_EQ(timings.size(), 2u);
    // The skipped part is written only when something was reused, here one of two embeddings; the
    // line of the second run ends without it.
    EXPECT_THAT(timings[0], testing::EndsWith("batches(fbank=1, plda=1, skipped=1/2)"));
    EXPECT_THAT(timings[1], testing::EndsWith("batches(fbank=2, plda=2)"));
}

TEST(OfflineEmbeddingExtractorReuse, ThresholdDecidesEvenForOtherLengths) {
    const auto audio = countingAudio(30);
    // Different frame counts: the masks cannot be compared.
    const std::vector<SegmentationChunk> chunks{chunk(0, 0.0, 0.1, weights(100, 1, {{0, 0, 60}})),
                                                chunk(1, 10.0, 0.2, weights(50, 1, {{0, 0, 40}}))};
    // The outcomes fit a similarity of 0 for masks that cannot be compared: thresholds 0 and -1
    // are met and save a run, while 2 is not. NaN fails the comparison as well, so it leads to two
    // runs and not to reuse.
    const std::pair<float, std::int64_t> cases[] = {
        {0.0f, 1}, {-1.0f, 1}, {2.0f, 2}, {std::numeric_limits<float>::quiet_NaN(), 2}};
    for (const auto& [threshold, runs] : cases) {
        SCOPED_TRACE(threshold);
        const OfflineEmbeddingTestModels models;
        OfflineDiarizerConfig config = testConfig();
        config.embedding.skipStrategy = SkipStrategy::maskSimilarity(threshold);
        // Reuse saves a model run but not a result: both windows still return an embedding.
        EXPECT_EQ(extract(makeExtractor(models, config), audio, chunks).size(), 2u);
        EXPECT_EQ(embeddingRuns(models), runs);
    }
    // Identical masks under a threshold of 2 are computed twice too, and
    // without a skip strategy nothing is reused.
    for (const SkipStrategy strategy : {SkipStrategy::maskSimilarity(2.0f), SkipStrategy::none()}) {
        const OfflineEmbeddingTestModels models;
        OfflineDiarizerConfig config = testConfig();
        config.embedding.skipStrategy = strategy;
        const auto same = weights(100, 1, {{0, 0, 60}});
        extract(makeExtractor(models, config), audio,
                {chunk(0, 0.0, 0.1, same), chunk(1, 10.0, 0.1, same)});
        EXPECT_EQ(embeddingRuns(models), 2);
    }
}

// --- Batches and order ------------------------------------------------------

TEST(OfflineEmbeddingExtractorBatches, FilterBankRunsInBatchesOfTheLimit) {
    const auto recording = RecordingLogSink::install();
    const OfflineEmbeddingTestModels models;
    const auto audio = countingAudio(340);
    std::vector<SegmentationChunk> chunks;
    for (std::int64_t i = 0; i < 33; ++i) {
        chunks.push_back(chunk(i, 10.0 * double(i), 0.1, weights(100, 1, {{0, 0, 60}})));
    }
    const auto result = extract(makeExtractor(models), audio, chunks);

    ASSERT_EQ(result.size(), 33u);
    // Warm-up, then 32 windows before any embedding, then the last one.
    const std::vector<std::string>& events = models.log().events;
    // PLDA events are left out, since only the order of filter bank and embedding runs matters
    // here.
    std::vector<std::string> filtered;
    for (const std::string& event : events) {
        if (event == "fbank" || event == "embedding") {
            filtered.push_back(event);
        }
    }
    std::vector<std::string> expected{"fbank", "embedding"};
    // The filter bank has to finish the full batch first. Alternating fbank and embedding events
    // would mean that windows were processed one by one.
    expected.insert(expected.end(), 32, "fbank");
    expected.insert(expected.end(), 32, "embedding");
    expected.push_back("fbank");
    expected.push_back("embedding");
    EXPECT_EQ(filtered, expected);
    EXPECT_THAT(containing(recording.sink().messages(category), "Embedding timings"),
                ElementsAre(HasSubstr("batches(fbank=2, plda=2)")));
}

TEST(OfflineEmbeddingExtractorBatches, PldaRunsInBatchesAndKeepsAcceptanceOrder) {
    const auto audio = countingAudio(210);
    struct Case {
        std::int64_t batchSize;
        std::vector<std::string> pldaRuns; // each preceded by the transform's own warm-up
    };
    // 20 windows with two speakers make 40 embeddings: 32 + 8, 13 × 3 + 1, or 40 × 1.
    const Case cases[] = {
        {32, {"plda 32", "plda 8"}},
        {3, std::vector<std::string>(13, "plda 3")},
        {1, std::vector<std::string>(40, "plda 1")},
    };
    std::optional<std::vector<TimedEmbedding>> reference;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.batchSize);
        const OfflineEmbeddingTestModels models;
        const auto result = extract(makeExtractor(models, testConfig(testCase.batchSize)), audio,
                                    twoSpeakerChunks(20));

        ASSERT_EQ(result.size(), 40u);
        std::vector<std::string> runs;
        const std::vector<std::string>& events = models.log().events;
        for (std::size_t i = 0; i + 1 < events.size(); ++i) {
            // A real run is preceded by a warm-up logged as "plda 1", so two events in a row count
            // as one run. The increment steps over the second event; otherwise, at a batch size of
            // 1, a real run would itself be taken for a warm-up.
            if (events[i] == "plda 1" && events[i + 1].starts_with("plda")) {
                runs.push_back(events[++i]);
            }
        }
        std::vector<std::string> expected = testCase.pldaRuns;
        // The remainder of 40 = 13 × 3 + 1, added here because the table's vector repeats a single
        // value.
        if (testCase.batchSize == 3) {
            expected.push_back("plda 1");
        }
        EXPECT_EQ(runs, expected);
        for (std::size_t i = 0; i < result.size(); ++i) {
            // The order is window by window with speaker 0 before 1, so result 5 belongs to window
            // 2, speaker 1, however the PLDA batches were cut.
            EXPECT_EQ(result[i].chunkIndex, std::int64_t(i / 2));
            EXPECT_EQ(result[i].speakerIndex, std::int64_t(i % 2));
        }
        // The first batch size supplies the reference, and the others have to match it exactly:
        // batching may change the speed but not the values.
        if (reference) {
            EXPECT_EQ(result, *reference);
        } else {
            reference = result;
        }
    }
}

// --- Windows ----------------------------------------------------------------

TEST(OfflineEmbeddingExtractorWindows, OddWindowsArePlacedOrSkipped) {
    const auto recording = RecordingLogSink::install();
    const OfflineEmbeddingTestModels models;
    const auto audio = countingAudio(25);
    const auto active = weights(100, 1, {{0, 0, 60}});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Five of the seven windows survive. Window 3 has no frames, and window 4 starts at sample
    // 2500, just past the last one. For window 6, 0.025 × 100 = 2.5 has to round to sample 3,
    // whose value is 4; rounding halves to even would read 3.
    const auto result = extract(
        makeExtractor(models), audio,
        {
            chunk(0, -3.0, 0.1, active),                                    // reads from sample 0
            chunk(1, nan, 0.1, active),                                     // at 1 × 10 s
            chunk(2, std::numeric_limits<double>::infinity(), 0.0, active), // at 20 s, 0.1 s frames
            chunk(3, 0.0, 0.1, {}),                                         // no frames
            chunk(4, 25.0, 0.1, active),  // at the end of the audio
            chunk(5, 0.004, 0.1, active), // 0.4 samples rounds to 0
            chunk(6, 0.025, 0.1, active), // 2.5 rounds away from 0
        });

    EXPECT_THAT(pairs(result), ElementsAre(std::pair<std::int64_t, std::int64_t>{0, 0},
                                           std::pair<std::int64_t, std::int64_t>{1, 0},
                                           std::pair<std::int64_t, std::int64_t>{2, 0},
                                           std::pair<std::int64_t, std::int64_t>{5, 0},
                                           std::pair<std::int64_t, std::int64_t>{6, 0}));
    // Warm-up silence, then the windows' first samples.
    EXPECT_THAT(models.log().fbankFirstSamples,
                ElementsAre(0.0f, 1.0f, 1001.0f, 2001.0f, 1.0f, 4.0f));
    // Only the reading position is moved to sample 0; the reported time keeps the negative offset.
    EXPECT_DOUBLE_EQ(result[0].startTime, -3.0);
    EXPECT_DOUBLE_EQ(result[1].startTime, 10.0);
    EXPECT_DOUBLE_EQ(result[2].startTime, 20.0);
    // A frame duration of 0 is replaced by 0.1 s, which agrees with 10 s over 100 frames, so 60
    // active frames end at 20 + 6.
    EXPECT_DOUBLE_EQ(result[2].endTime, 26.0);
    // The window at 20 s runs past the end: its last 500 samples are zeros.
    EXPECT_THAT(containing(recording.sink().messages(category), "Embedding timings"),
                ElementsAre(HasSubstr("batches(fbank=1, plda=1)")));
}

TEST(OfflineEmbeddingExtractorWindows, ShortRowsReadAsZerosPastTheirEnd) {
    const OfflineEmbeddingTestModels models;
    const auto audio = countingAudio(10);
    auto ragged = weights(100, 2, {{0, 0, 100}, {1, 0, 100}});
    for (std::size_t f = 40; f < 100; ++f) {
        ragged[f].resize(1);
    }
    ragged[10].push_back(9.0f); // longer rows are read up to the first row's length
    const auto result = extract(makeExtractor(models), audio, {chunk(0, 0.0, 0.1, ragged)});

    ASSERT_EQ(result.size(), 2u);
    // Speaker 1 was active throughout, but its column is cut off from frame 40 on. The missing
    // entries count as zero, which ends the span at 39 and needs no error.
    EXPECT_EQ(result[1].endFrame, 39);
    EXPECT_EQ(result[1].frameWeights[50], 0.0f);
}

TEST(OfflineEmbeddingExtractorWindows, GivesTheWholeOutputFormsTheSameWindows) {
    SegmentationOutput output;
    // The lists are shorter than the four announced windows on purpose. Window 1 has no weights
    // and window 3 has no entry at all, so both are left out.
    output.numChunks = 4;
    output.frameDuration = 0.1;
    output.chunkOffsets = {0.0, 5.0};
    output.speakerWeights = {weights(100, 1, {{0, 0, 60}}), {}, weights(100, 1, {{0, 0, 60}})};
    output.logProbs = {{{-1.0f}}};

    const SegmentationChunkStream stream = OfflineEmbeddingExtractor::chunkStream(output, 10.0);
    const auto first = stream.next();
    const auto second = stream.next();
    // The end is already there once the two windows are taken: chunkStream() returns a finished
    // stream that the same thread can drain.
    EXPECT_FALSE(stream.next());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->chunkIndex, 0);
    EXPECT_EQ(first->logProbs.size(), 1u);
    // Windows keep their original number when others are left out, as the substitute offset
    // depends on it: 2 × 10 s = 20 s, because chunkOffsets has only two entries.
    EXPECT_EQ(second->chunkIndex, 2);
    EXPECT_DOUBLE_EQ(second->chunkOffsetSeconds, 20.0);
    EXPECT_TRUE(second->logProbs.empty());

    const OfflineEmbeddingTestModels models;
    // 30 s of silence, long enough for the window that starts at 20 s.
    std::vector<float> samples(3000);
    const auto result = makeExtractor(models).extractEmbeddings(samples, output);
    EXPECT_THAT(pairs(result), ElementsAre(std::pair<std::int64_t, std::int64_t>{0, 0},
                                           std::pair<std::int64_t, std::int64_t>{2, 0}));
}

// --- Ends and failures ------------------------------------------------------

TEST(OfflineEmbeddingExtractorEnds, AStreamThatEndsAtOnceReturnsNothingQuietly) {
    const auto recording = RecordingLogSink::install();
    const OfflineEmbeddingTestModels models;
    const OfflineEmbeddingExtractor extractor = makeExtractor(models);
    const auto audio = countingAudio(10);
    // The capture begins after construction, so it holds only what the extraction itself writes to
    // standard error.
    dantrel::test::FileDescriptorCapture standardError(STDERR_FILENO);
    const auto result = extract(extractor, audio, {});
    const std::string written = standardError.takeText();

    EXPECT_THAT(result, IsEmpty());
    EXPECT_EQ(written, "");
    EXPECT_EQ(models.log().count("fbank"), 1); // the warm-up still ran
    const auto lines = recording.sink().messages(category);
    // The first line is the set-up message from the constructor and is skipped; exactly one more
    // may follow, with no timings line.
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 1, lines.end()),
                ElementsAre("Embedding extractor produced no valid speaker masks"));
}

TEST(OfflineEmbeddingExtractorEnds, ATypicalRunWritesTheProfilingLine) {
    const auto recording = RecordingLogSink::install();
    const OfflineEmbeddingTestModels models;
    const OfflineEmbeddingExtractor extractor = makeExtractor(models);
    const auto audio = countingAudio(30);
    dantrel::test::FileDescriptorCapture standardError(STDERR_FILENO);
    extract(extractor, audio, twoSpeakerChunks(2));
    const std::string written = standardError.takeText();

    const auto timings = containing(recording.sink().messages(category), "Embedding timings");
    ASSERT_EQ(timings.size(), 1u);
    // The profiling output repeats the logged timings line word for word, with a prefix and a line
    // break.
    EXPECT_EQ(written, "[Profiling] " + timings[0] + "\n");
    EXPECT_THAT(timings[0],
                testing::MatchesRegex(
                    "Embedding timings: fbankTotal=[0-9]+\\.[0-9]{2}ms \\(perWindow=[0-9]+"
                    "\\.[0-9]{3}ms\\), maskPrepTotal=.*ms \\(perEval=.*ms\\), "
                    "resampleTotal=.*ms \\(perValid=.*ms\\), embeddingTotal=.*"
                    "pldaTotal=.*batches\\(fbank=1, plda=1\\)"));
    // Two windows with two speakers give four masks of 50 frames each, all above the floor of 20.
    EXPECT_THAT(containing(recording.sink().messages(category), "Embedding masks generated"),
                ElementsAre("Embedding masks generated: 4 (meanActiveFrames=50.00, "
                            "fallbackMasks=0, emptyMasks=0)"));
}

TEST(OfflineEmbeddingExtractorEnds, FailuresEndTheCallWithTheirOwnError) {
    const auto audio = countingAudio(30);
    const auto chunks = twoSpeakerChunks(2);

    {
        const auto recording = RecordingLogSink::install();
        // The first filter bank run is the warm-up. Its failure is only logged, and the extraction
        // still returns all four embeddings.
        const OfflineEmbeddingTestModels models({.fbankFailures = {1}});
        EXPECT_EQ(extract(makeExtractor(models), audio, chunks).size(), 4u);
        EXPECT_THAT(recording.sink().messages(category),
                    testing::Contains(HasSubstr("Embedding warmup skipped due to error: ")));
    }
    {
        // Run 1 is the warm-up, so run 3 is the second real embedding. From there on a model
        // failure ends the call, and partial results are not returned.
        const OfflineEmbeddingTestModels models({.embeddingFailures = {3}});
        EXPECT_THAT([&] { extract(makeExtractor(models), audio, chunks); },
                    testing::ThrowsMessage<std::exception>(HasSubstr("embedding failed on run 3")));
    }
    {
        const OfflineEmbeddingTestModels models({.pldaShort = true});
        EXPECT_THROW(extract(makeExtractor(models), audio, chunks), OfflineDiarizationError);
    }
    {
        const OfflineEmbeddingTestModels models;
        std::stop_source stop;
        // The stop is requested before the call begins, so the single filter bank run counted
        // below is the warm-up and no window was processed.
        stop.request_stop();
        EXPECT_THROW(extract(makeExtractor(models), audio, chunks, stop.get_token()),
                     CancellationError);
        EXPECT_EQ(models.log().count("fbank"), 1);
    }
    {
        const OfflineEmbeddingTestModels models;
        const SegmentationChunkStream stream;
        stream.yield(chunks[0]);
        // The error waits behind window 0 in the queue, yet the call must end with it and keep its
        // type, not wrap it or return the window's embeddings.
        stream.finish(std::make_exception_ptr(std::domain_error("segmentation broke")));
        EXPECT_THROW(makeExtractor(models).extractEmbeddings(audio, stream), std::domain_error);
        EXPECT_EQ(stream.yield(chunks[1]), SegmentationChunkStream::YieldResult::terminated);
    }
}

} // namespace
} // namespace kestrune::test
