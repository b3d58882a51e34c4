#include "Kestrune/VAD/VadManager.h"
#include "VadTestModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

using Values = VadSegmentationConfig::Values;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr float speech = 0.9f;
constexpr float silence = 0.0f;
constexpr std::int64_t chunk = 4096;

// Segmentation of probability tables; the detector's model is never run.
class VadSegmentationTests : public testing::Test {
protected:
    std::vector<VadSegment> segment(const std::vector<float>& probabilities,
                                    std::int64_t totalSamples,
                                    const VadSegmentationConfig& config = {}) const {
        std::vector<VadResult> results;
        for (const float probability : probabilities) {
            results.push_back({probability, false, 0.0, VadState::initial()});
        }
        return manager_.segmentSpeech(results, totalSamples, config);
    }

    static VadSegment samples(std::int64_t start, std::int64_t end) {
        return {double(start) / 16000.0, double(end) / 16000.0};
    }

    // No padding, and a maximum speech of 2 s: 32000 - 4096 = 27904 samples,
    // passed at the eighth chunk (28672).
    static VadSegmentationConfig splitting(bool useMaxPossibleSilence = true) {
        Values values;
        values.speechPadding = 0;
        values.maxSpeechDuration = 2.0;
        values.useMaxPossibleSilenceAtMaxSpeech = useMaxPossibleSilence;
        return VadSegmentationConfig(values);
    }

    const VadManager manager_{
        VadConfig{}, test::scriptedVadModel([](const ml::TensorViewMap&) { return 0.0f; })};
};

TEST_F(VadSegmentationTests, NothingAboveTheSpeechThresholdGivesNoSegment) {
    EXPECT_THAT(segment({}, 4096), IsEmpty());
    EXPECT_THAT(segment({speech}, 0), IsEmpty());
    EXPECT_THAT(segment({0.84f, 0.5f, silence}, 3 * chunk), IsEmpty());
    // Not a number never starts speech.
    EXPECT_THAT(segment({std::nanf("")}, chunk), IsEmpty());
}

TEST_F(VadSegmentationTests, ARegionIsKeptFromTheMinimumSpeechOn) {
    EXPECT_THAT(segment({speech}, 4096), ElementsAre(samples(0, 4096)));
    EXPECT_THAT(segment({speech}, 2400), ElementsAre(samples(0, 2400)));
    EXPECT_THAT(segment({speech}, 2399), IsEmpty());
}

TEST_F(VadSegmentationTests, AnOpenRegionClosesAtTheSignalsEnd) {
    // Speech from the second chunk in a signal that ends inside the third.
    EXPECT_THAT(segment({silence, speech, speech}, 10000), ElementsAre(samples(2496, 10000)));
}

TEST_F(VadSegmentationTests, ARegionEndsAtItsFourthSilentChunk) {
    // Three silent chunks (8192 samples into the silence at the third) do
    // not end it.
    EXPECT_THAT(segment({speech, speech, silence, silence, silence}, 5 * chunk),
                ElementsAre(samples(0, 5 * chunk)));
    // The fourth starts 12288 >= 12000 samples after the first: the region
    // ends where the silence began, plus the padding.
    EXPECT_THAT(segment({speech, speech, silence, silence, silence, silence}, 6 * chunk),
                ElementsAre(samples(0, 2 * chunk + 1600)));
    // Between the thresholds, or not a number, is not silence.
    EXPECT_THAT(segment({speech, 0.75f, 0.8f, std::nanf(""), 0.72f, 0.75f}, 6 * chunk),
                ElementsAre(samples(0, 6 * chunk)));
}

TEST_F(VadSegmentationTests, ThreeSilentChunksBecomeTheSplitPointOfARegionTooLong) {
    // The silence from 4096 lasts 12288 samples; at 28672 the region is too
    // long and is split there.
    EXPECT_THAT(segment({speech, silence, silence, silence, speech, speech, speech, speech, speech},
                        9 * chunk, splitting()),
                ElementsAre(samples(0, chunk), samples(4 * chunk, 9 * chunk)));
}

TEST_F(VadSegmentationTests, TheSplitPointIsChosenAmongTheCandidates) {
    struct Case {
        const char* label;
        float firstGap;
        float secondGap;
        bool useMaxPossibleSilence;
        std::vector<VadSegment> expected;
    };
    // Speech, a silent chunk, speech, a silent chunk, then speech. The split
    // drops the other candidate, so after an early split point the rest is
    // cut hard once it is too long again (at the tenth chunk).
    const Case cases[] = {
        {"equal quiet candidates: the earlier",
         silence,
         silence,
         true,
         {samples(0, chunk), samples(2 * chunk, 9 * chunk)}},
        {"none quiet enough, longest wanted: the first longest",
         0.5f,
         0.5f,
         true,
         {samples(0, chunk), samples(2 * chunk, 9 * chunk)}},
        {"none quiet enough, most recent wanted",
         0.5f,
         0.5f,
         false,
         {samples(0, 3 * chunk), samples(4 * chunk, 10 * chunk)}},
        {"only the second quiet enough",
         0.5f,
         silence,
         true,
         {samples(0, 3 * chunk), samples(4 * chunk, 10 * chunk)}},
    };
    for (const Case& entry : cases) {
        const std::vector<float> probabilities{speech, entry.firstGap, speech, entry.secondGap,
                                               speech, speech,         speech, speech,
                                               speech, speech};
        EXPECT_EQ(segment(probabilities, 10 * chunk, splitting(entry.useMaxPossibleSilence)),
                  entry.expected)
            << entry.label;
    }
}

TEST_F(VadSegmentationTests, WithoutACandidateARegionTooLongIsCutHard) {
    const std::vector<float> probabilities(9, speech);
    EXPECT_THAT(segment(probabilities, 9 * chunk, splitting()),
                ElementsAre(samples(0, 7 * chunk), samples(8 * chunk, 9 * chunk)));
    // A silence only as long as the split candidate minimum is no candidate.
    Values values = splitting().values();
    values.minSilenceAtMaxSpeech = double(chunk) / 16000.0;
    EXPECT_THAT(segment({speech, silence, speech, speech, speech, speech, speech, speech, speech},
                        9 * chunk, VadSegmentationConfig(values)),
                ElementsAre(samples(0, 7 * chunk), samples(8 * chunk, 9 * chunk)));
}

TEST_F(VadSegmentationTests, UnlimitedSpeechIsNeverSplit) {
    Values values;
    values.maxSpeechDuration = std::numeric_limits<double>::infinity();
    const std::vector<float> probabilities(2000, speech);
    EXPECT_THAT(segment(probabilities, 2000 * chunk, VadSegmentationConfig(values)),
                ElementsAre(samples(0, 2000 * chunk)));
}

TEST_F(VadSegmentationTests, PaddingSharesNarrowGapsAndStaysInsideTheSignal) {
    // One silent chunk ends a region; the gap of 4096 is under 2 x 3200.
    Values values;
    values.minSilenceDuration = 0;
    values.speechPadding = 0.2;
    EXPECT_THAT(segment({speech, silence, speech}, 3 * chunk, VadSegmentationConfig(values)),
                ElementsAre(samples(0, 6144), samples(6144, 3 * chunk)));
    // A wide gap: each side gets the whole padding.
    EXPECT_THAT(segment({silence, speech, silence, silence, silence, speech}, 6 * chunk - 100,
                        VadSegmentationConfig(values)),
                ElementsAre(samples(chunk - 3200, 2 * chunk + 3200),
                            samples(5 * chunk - 3200, 6 * chunk - 100)));
}

TEST_F(VadSegmentationTests, ANegativeThresholdSetsBothThresholds) {
    Values values;
    values.negativeThreshold = 0.3f;
    values.speechPadding = 0;
    // Speech from 0.45 (0.3 + 0.15); silence below 0.3.
    EXPECT_THAT(segment({0.5f, 0.35f, 0.35f, 0.35f, 0.35f, 0.1f, 0.1f, 0.1f, 0.1f}, 9 * chunk,
                        VadSegmentationConfig(values)),
                ElementsAre(samples(0, 5 * chunk)));
}

} // namespace
} // namespace kestrune
