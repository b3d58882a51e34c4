/*
 * Drives a DiarizerManager from raw samples to speaker segments with scripted models in place of
 * real ones. One script returns a class for each frame of a chunk, the other turns audio and a
 * mask into an embedding, and the manager cuts chunks, builds masks, assigns speaker ids and turns
 * frames into times. The scripted object records the audio and masks it was given, so tests can
 * check what reached the models as well as what came out. A manager needs initialize before it can
 * process, and its speakers stay with it from one call to the next.
 */
#include "Kestrune/Diarizer/Core/DiarizerManager.h"
#include "Kestrune/ML/MLModelError.h"
#include "Kestrune/Shared/Errors/DiarizerError.h"
#include "ScriptedDiarizerModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace kestrune::test {
namespace {

using testing::ElementsAre;
using Models = ScriptedDiarizerModels;

constexpr float frameSeconds = 0.016875f;

// The case of the DiarizerError `action` throws; fails when it throws none.
DiarizerError::Case thrownCase(const std::function<void()>& action) {
    // Only a DiarizerError is caught; another exception type passes through and fails the test by
    // itself. The value returned after the recorded failure is one that no test here expects, so
    // it cannot pass for a match.
    try {
        action();
    } catch (const DiarizerError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no DiarizerError";
    return DiarizerError::Case::invalidAudioData;
}

// Speaker 0 talks through every chunk; every embedding points one way.
Models oneSpeakerEverywhere() {
    // The end of a span is exclusive, so frames 0 to 588 get class 1, which stands for speaker 0
    // alone. Since every embedding is the same, all chunks end up with one speaker id.
    return Models(
        [](int, const std::vector<float>&) { return Models::span(0, 589, 1); },
        [](const std::vector<float>&, const std::vector<float>&) { return Models::direction(0); });
}

std::vector<float> starts(const DiarizationResult& result) {
    std::vector<float> values;
    for (const TimedSpeakerSegment& segment : result.segments) {
        values.push_back(segment.startTimeSeconds);
    }
    return values;
}

TEST(DiarizerManagerTests, NeedsModelsUntilInitializedAndAgainAfterCleanup) {
    const Models scripted = oneSpeakerEverywhere();
    DiarizerManager manager;
    const std::vector<float> samples(16000, 0.1f);
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_FALSE(manager.segmentationModel().has_value());
    // Both entry points check for models before doing any work, and report it as notInitialized
    // rather than returning an empty result.
    EXPECT_EQ(thrownCase([&] { manager.performCompleteDiarization(samples, 16000, 0); }),
              DiarizerError::Case::notInitialized);
    EXPECT_EQ(thrownCase([&] { manager.extractSpeakerEmbedding(samples); }),
              DiarizerError::Case::notInitialized);

    manager.initialize(scripted.models());
    EXPECT_TRUE(manager.isAvailable());
    EXPECT_TRUE(manager.segmentationModel().has_value());
    EXPECT_EQ(manager.performCompleteDiarization(samples, 16000, 0).segments.size(), 1u);

    // Cleanup takes away the ability to process but not what was learned: the embedding extractor
    // and the speaker found above are still there. Code that needs an empty speaker list cannot
    // rely on this call for it.
    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_NE(manager.embeddingExtractor(), nullptr);
    EXPECT_EQ(manager.speakerManager().speakerCount(), 1u);
    EXPECT_EQ(thrownCase([&] { manager.performCompleteDiarization(samples, 16000, 0); }),
              DiarizerError::Case::notInitialized);
}

TEST(DiarizerManagerTests, CutsTwentyThreeSecondsIntoThreeChunksAndPadsTheLast) {
    const Models scripted = oneSpeakerEverywhere();
    DiarizerManager manager;
    manager.initialize(scripted.models());
    // Chunks start at 0, 10 and 20 seconds, so the last one has 3 seconds of sound, or 48000
    // samples. It is filled up with zeros to 160000 because the model gets full-length chunks.
    const std::vector<float> samples(23 * 16000, 0.25f);

    const DiarizationResult result = manager.performCompleteDiarization(samples, 16000, 100);

    ASSERT_EQ(scripted.record().segmentationAudio.size(), 3u);
    const std::vector<float>& last = scripted.record().segmentationAudio[2];
    EXPECT_EQ(last[47999], 0.25f);
    EXPECT_EQ(last[48000], 0.0f);
    EXPECT_EQ(last[159999], 0.0f);
    // The start time of 100 passed to the call is added to the chunk offsets.
    EXPECT_THAT(starts(result), ElementsAre(100.0f, 110.0f, 120.0f));
    // The script marks all 589 frames active in the padded chunk too, so the third segment runs as
    // long as the others, from 120 to 129.939375 seconds. Adjacent segments of the same speaker
    // are not joined.
    for (const TimedSpeakerSegment& segment : result.segments) {
        EXPECT_EQ(segment.speakerId, "1");
        EXPECT_FLOAT_EQ(segment.endTimeSeconds,
                        float(double(segment.startTimeSeconds) + 0.016875 * 589));
        // 589 active frames over 589 frames, an embedding of length 5.
        EXPECT_FLOAT_EQ(segment.qualityScore, 0.5f);
        EXPECT_EQ(segment.embedding, Models::direction(0));
    }
    // These parts stay unset, rather than empty, when debug mode is off.
    EXPECT_FALSE(result.speakerDatabase.has_value());
    EXPECT_FALSE(result.timings.has_value());
    EXPECT_FALSE(result.chunkEmbeddings.has_value());
}

// Chunk settings in seconds, with the segment starts expected for 25 seconds of audio. The name
// becomes part of the test name, so it may hold only letters and digits.
struct ChunkCase {
    const char* name;
    float duration;
    float overlap;
    std::vector<float> starts;
};

class DiarizerManagerChunkTests : public testing::TestWithParam<ChunkCase> {};

TEST_P(DiarizerManagerChunkTests, RoundsChunkSettingsToWholeSeconds) {
    const Models scripted = oneSpeakerEverywhere();
    DiarizerConfig config;
    config.chunkDuration = GetParam().duration;
    config.chunkOverlap = GetParam().overlap;
    DiarizerManager manager(config);
    manager.initialize(scripted.models());
    const std::vector<float> samples(25 * 16000, 0.25f);
    // One speaker fills every chunk, so there is one segment per chunk and the segment starts
    // reveal the chunk starts.
    EXPECT_THAT(starts(manager.performCompleteDiarization(samples, 16000, 0)),
                testing::ElementsAreArray(GetParam().starts));
}

// Halves round away from zero: 10.5 becomes 11, where rounding to even would give 10. An overlap
// of 4.6 becomes 5 and leaves a step of 5 seconds. An overlap above the duration gives a negative
// step, which yields no chunks and no error, unlike a step of zero.
INSTANTIATE_TEST_SUITE_P(
    Settings, DiarizerManagerChunkTests,
    testing::Values(ChunkCase{"TenPointFourIsTen", 10.4f, 0.0f, {0, 10, 20}},
                    ChunkCase{"NinePointFiveIsTen", 9.5f, 0.0f, {0, 10, 20}},
                    ChunkCase{"TenPointFiveIsEleven", 10.5f, 0.0f, {0, 11, 22}},
                    ChunkCase{"OverlapShortensTheStep", 10.0f, 4.6f, {0, 5, 10, 15, 20}},
                    // A positive overlap repeats the shared stretch; nothing merges it.
                    ChunkCase{"LargerOverlapRunsNoChunk", 10.0f, 11.0f, {}}),
    [](const testing::TestParamInfo<ChunkCase>& info) { return info.param.name; });

TEST(DiarizerManagerTests, RefusesSettingsThatCannotAdvanceOrAnotherSampleRate) {
    const Models scripted = oneSpeakerEverywhere();
    const std::vector<float> samples(16000, 0.25f);
    struct Case {
        float duration;
        float overlap;
        int sampleRate;
    };
    // Duration and overlap are rounded separately before the subtraction. So 10.4 and 9.6 both
    // become 10 and the step is zero, although their difference of 0.8 would round to 1. A zero
    // step would never reach the end of the audio, and infinity and NaN have no whole number of
    // seconds.
    for (const Case& bad :
         {Case{10, 10, 16000}, Case{10.4f, 9.6f, 16000}, Case{10, 0, 44100}, Case{10, 0, 8000},
          Case{std::numeric_limits<float>::infinity(), 0, 16000},
          Case{std::numeric_limits<float>::quiet_NaN(), 0, 16000}}) {
        DiarizerConfig config;
        config.chunkDuration = bad.duration;
        config.chunkOverlap = bad.overlap;
        DiarizerManager manager(config);
        manager.initialize(scripted.models());
        EXPECT_EQ(
            thrownCase([&] { manager.performCompleteDiarization(samples, bad.sampleRate, 0); }),
            DiarizerError::Case::processingFailed)
            << bad.duration << " " << bad.overlap << " " << bad.sampleRate;
    }
    // The record is shared by all six managers, so this shows that each setting was refused before
    // the segmentation model ran.
    EXPECT_TRUE(scripted.record().segmentationAudio.empty());
}

TEST(DiarizerManagerTests, NoSamplesRunNothingAndOneSampleRunsOnePaddedChunk) {
    const Models scripted = oneSpeakerEverywhere();
    DiarizerConfig config;
    config.debugMode = true;
    DiarizerManager manager(config);
    // The argument is the compilation time that the timings later report.
    manager.initialize(scripted.models(0.75));

    const DiarizationResult empty = manager.performCompleteDiarization({}, 16000, 0);
    EXPECT_TRUE(empty.segments.empty());
    EXPECT_TRUE(scripted.record().segmentationAudio.empty());
    // With no chunks the stage times stay at exactly zero, but the timings themselves are still
    // filled in because debug mode is on.
    ASSERT_TRUE(empty.timings.has_value());
    EXPECT_EQ(empty.timings->modelCompilationSeconds, 0.75);
    EXPECT_EQ(empty.timings->segmentationSeconds, 0);
    EXPECT_EQ(empty.timings->embeddingExtractionSeconds, 0);
    EXPECT_EQ(empty.timings->speakerClusteringSeconds, 0);
    EXPECT_LT(empty.timings->postProcessingSeconds, 0.1);
    // An unset optional would not equal an empty map, so this also checks that the database is
    // present.
    EXPECT_EQ(empty.speakerDatabase, (std::map<std::string, std::vector<float>>{}));

    // A single sample is enough to run a chunk; the rest is zeros.
    const std::vector<float> one{0.5f};
    manager.performCompleteDiarization(one, 16000, 0);
    ASSERT_EQ(scripted.record().segmentationAudio.size(), 1u);
    EXPECT_EQ(scripted.record().segmentationAudio[0][0], 0.5f);
    EXPECT_EQ(scripted.record().segmentationAudio[0][1], 0.0f);
}

TEST(DiarizerManagerTests, DebugModeAddsTheSpeakerDatabaseAndStageTimings) {
    const Models scripted = oneSpeakerEverywhere();
    DiarizerConfig config;
    config.debugMode = true;
    DiarizerManager manager(config);
    manager.initialize(scripted.models(1.5));
    const DiarizationResult result =
        manager.performCompleteDiarization(std::vector<float>(20 * 16000, 0.1f), 16000, 0);

    ASSERT_TRUE(result.speakerDatabase.has_value());
    ASSERT_EQ(result.speakerDatabase->size(), 1u);
    // The database holds the speaker's current embedding as the manager's own speaker list has it
    // after the run.
    EXPECT_EQ(result.speakerDatabase->at("1"),
              manager.speakerManager().getSpeaker("1")->currentEmbedding);
    ASSERT_TRUE(result.timings.has_value());
    const PipelineTimings& timings = *result.timings;
    EXPECT_EQ(timings.modelCompilationSeconds, 1.5);
    EXPECT_EQ(timings.audioLoadingSeconds, 0);
    EXPECT_GT(timings.segmentationSeconds, 0);
    EXPECT_GT(timings.embeddingExtractionSeconds, 0);
    // The total covers three stages only. The 1.5 seconds of compilation are reported but not
    // added.
    EXPECT_DOUBLE_EQ(timings.totalInferenceSeconds, timings.segmentationSeconds +
                                                        timings.embeddingExtractionSeconds +
                                                        timings.speakerClusteringSeconds);
    // Debug mode does not bring chunk embeddings with it.
    EXPECT_FALSE(result.chunkEmbeddings.has_value());
}

// The number of active frames, whether an embedding is computed for them, and whether a segment
// comes out.
struct ActivityCase {
    int activeFrames;
    bool embedded;
    bool segment;
};

class DiarizerManagerActivityTests : public testing::TestWithParam<ActivityCase> {};

TEST_P(DiarizerManagerActivityTests, ALocalSpeakerNeedsMoreThanTheLeastActiveFrames) {
    const int active = GetParam().activeFrames;
    const Models scripted(
        [active](int, const std::vector<float>&) { return Models::span(100, 100 + active, 1); },
        [](const std::vector<float>&, const std::vector<float>&) { return Models::direction(0); });
    DiarizerConfig config;
    // Nine frames already last about 0.152 seconds, so with this limit the duration check rejects
    // none of the cases and the frame count decides.
    config.minSpeechDuration = 0.1f;
    DiarizerManager manager(config);
    manager.initialize(scripted.models());
    const DiarizationResult result =
        manager.performCompleteDiarization(std::vector<float>(16000, 0.1f), 16000, 0);
    EXPECT_EQ(scripted.embeddingCalls(), GetParam().embedded ? 1 : 0);
    ASSERT_EQ(result.segments.size(), GetParam().segment ? 1u : 0u);
    if (GetParam().segment) {
        // With 11 active frames the segment runs from 1.6875 to 1.873125 seconds. The audio lasts
        // only one second: times follow from frame numbers and are not cut to the length of the
        // input.
        EXPECT_FLOAT_EQ(result.segments[0].startTimeSeconds, 100 * frameSeconds);
        EXPECT_FLOAT_EQ(result.segments[0].endTimeSeconds, float((100 + active) * 0.016875));
    }
}

// The two limits differ by one at the edge: 10 frames are enough for an embedding, but a segment
// needs more than 10.
INSTANTIATE_TEST_SUITE_P(Frames, DiarizerManagerActivityTests,
                         testing::Values(ActivityCase{9, false, false},
                                         ActivityCase{10, true, false},
                                         ActivityCase{11, true, true}));

TEST(DiarizerManagerTests, OverlapFramesFeedNoMaskButCountForBothSpeakers) {
    // Frames 0-99 both speakers, 100-299 speaker 0, 300-499 speaker 1.
    std::vector<int> classes = Models::span(0, 100, 4);
    // Class 1 is speaker 0 alone and class 2 speaker 1 alone, while class 4 above means both at
    // once.
    for (int f = 100; f < 300; ++f) {
        classes[std::size_t(f)] = 1;
    }
    for (int f = 300; f < 500; ++f) {
        classes[std::size_t(f)] = 2;
    }
    const Models scripted([classes](int, const std::vector<float>&) { return classes; },
                          [](const std::vector<float>&, const std::vector<float>& mask) {
                              // Frame 150 belongs to speaker 0 only, so the mask tells which
                              // speaker is being embedded. The two get different directions and
                              // thus different ids.
                              return Models::direction(mask[150] > 0 ? 0 : 1);
                          });
    DiarizerManager manager;
    manager.initialize(scripted.models());
    const DiarizationResult result =
        manager.performCompleteDiarization(std::vector<float>(16000 * 10, 0.1f), 16000, 0);

    ASSERT_EQ(scripted.record().embeddingMasks.size(), 2u);
    const std::vector<float>& first = scripted.record().embeddingMasks[0];
    const std::vector<float>& second = scripted.record().embeddingMasks[1];
    // Frame 50 lies in the overlap and is zero in both masks, which keeps mixed speech out of the
    // embeddings.
    EXPECT_EQ(first[50], 0.0f);
    EXPECT_EQ(first[150], 1.0f);
    EXPECT_EQ(second[50], 0.0f);
    EXPECT_EQ(second[150], 0.0f);
    EXPECT_EQ(second[400], 1.0f);

    // Both start in frame 0: speaker order decides.
    ASSERT_EQ(result.segments.size(), 3u);
    // Overlap frames do count towards the times. Speaker 1 runs through frames 0 to 299 and ends
    // at 5.0625 seconds; speaker 2 has frames 0 to 99, a gap, and then a second segment from frame
    // 300.
    EXPECT_EQ(result.segments[0].speakerId, "1");
    EXPECT_FLOAT_EQ(result.segments[0].endTimeSeconds, float(300 * 0.016875));
    EXPECT_EQ(result.segments[1].speakerId, "2");
    EXPECT_FLOAT_EQ(result.segments[1].endTimeSeconds, float(100 * 0.016875));
    EXPECT_EQ(result.segments[2].speakerId, "2");
    EXPECT_FLOAT_EQ(result.segments[2].startTimeSeconds, float(300 * 0.016875));
}

TEST(DiarizerManagerTests, InvalidEmbeddingsGetNoIdAndNoSegment) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The first two values are not finite, and the third gives a vector of length 0.05, too short
    // to point anywhere reliably. The chunk is dropped without an error, and no speaker is
    // registered for it.
    for (const float bad : {nan, infinity, 0.05f}) {
        const Models scripted(
            [](int, const std::vector<float>&) { return Models::span(0, 589, 1); },
            [bad](const std::vector<float>&, const std::vector<float>&) {
                std::vector<float> values(256, 0.0f);
                values[3] = bad;
                return values;
            });
        DiarizerManager manager;
        manager.initialize(scripted.models());
        EXPECT_TRUE(manager.performCompleteDiarization(std::vector<float>(160000, 0.1f), 16000, 0)
                        .segments.empty())
            << bad;
        EXPECT_EQ(manager.speakerManager().speakerCount(), 0u);
    }
}

TEST(DiarizerManagerTests, AFailingChunkEndsTheCallButKeepsEarlierSpeakers) {
    const Models scripted(
        [](int call, const std::vector<float>&) {
            // Calls count from zero, so the second of three chunks fails.
            if (call == 1) {
                throw std::runtime_error("segmentation broke");
            }
            return Models::span(0, 589, 1);
        },
        [](const std::vector<float>&, const std::vector<float>&) { return Models::direction(0); });
    DiarizerManager manager;
    manager.initialize(scripted.models());
    // The script's runtime_error reaches the caller as an MLModelError. No partial result is
    // returned, and the third chunk never runs.
    EXPECT_THROW(manager.performCompleteDiarization(std::vector<float>(30 * 16000, 0.1f), 16000, 0),
                 ml::MLModelError);
    EXPECT_EQ(scripted.record().segmentationAudio.size(), 2u);
    // Speakers are registered chunk by chunk and not rolled back, so the one from the first chunk
    // remains after the failure.
    EXPECT_EQ(manager.speakerManager().speakerIds(), std::vector<std::string>{"1"});
}

TEST(DiarizerManagerTests, KnownSpeakersKeepTheirIds) {
    const Models scripted = oneSpeakerEverywhere();
    DiarizerManager manager;
    manager.initialize(scripted.models());
    // The known speaker points the same way as the scripted embeddings, so the run matches it and
    // reports "7" instead of a new id.
    manager.initializeKnownSpeakers({Speaker("7", "Ada", Models::direction(0), 30.0f)});
    // The same id again is skipped.
    manager.initializeKnownSpeakers({Speaker("7", "Other", Models::direction(1), 1.0f)});
    const DiarizationResult result =
        manager.performCompleteDiarization(std::vector<float>(16000 * 5, 0.1f), 16000, 0);
    ASSERT_EQ(result.segments.size(), 1u);
    EXPECT_EQ(result.segments[0].speakerId, "7");
    EXPECT_EQ(manager.speakerManager().getSpeaker("7")->name, "Ada");
}

TEST(DiarizerManagerTests, ExtractsOneEmbeddingWithAMaskOfEveryFrame) {
    const Models scripted = oneSpeakerEverywhere();
    DiarizerManager manager;
    manager.initialize(scripted.models());
    EXPECT_EQ(manager.extractSpeakerEmbedding(std::vector<float>(16000, 0.2f)),
              Models::direction(0));
    ASSERT_EQ(scripted.record().embeddingMasks.size(), 1u);
    // Without a segmentation pass to select speech, all 589 frames count in full.
    EXPECT_EQ(scripted.record().embeddingMasks[0], std::vector<float>(589, 1.0f));
}

TEST(DiarizerManagerTests, ExtractionNeedsTheSegmentationFrameCount) {
    // The last argument names the segmentation output, so the model offers "scores" where the
    // manager looks for "segments".
    const Models scripted(
        [](int, const std::vector<float>&) { return Models::span(0, 589, 1); },
        [](const std::vector<float>&, const std::vector<float>&) { return Models::direction(0); },
        "scores");
    DiarizerManager manager;
    manager.initialize(scripted.models());
    try {
        // The mask needs one entry per segmentation frame, and that count is read from the model's
        // output shape. Without it extraction stops with an error rather than assuming a length.
        manager.extractSpeakerEmbedding(std::vector<float>(16000, 0.2f));
        FAIL() << "no error";
    } catch (const DiarizerError& error) {
        EXPECT_STREQ(error.what(), "Processing failed: Cannot determine segmentation frame count "
                                   "from model output shape");
    }
    // Without "segments" the pipeline reports the missing output.
    try {
        manager.performCompleteDiarization(std::vector<float>(16000, 0.2f), 16000, 0);
        FAIL() << "no error";
    } catch (const DiarizerError& error) {
        EXPECT_STREQ(error.what(), "Processing failed: Missing segments output from segmentation "
                                   "model");
    }
}

} // namespace
} // namespace kestrune::test
