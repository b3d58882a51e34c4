/*
 * Exercises the keyword search on hand-written log-probability frames, so that scores, frame
 * ranges and thresholds can be worked out on paper. Most tests build frames and a small
 * vocabulary, call spotKeywordsFromLogProbs and read the detections; one calls the window-limited
 * search directly and one the static softmax step. The shared spotter is const, so a test that
 * needs other settings works on a copy.
 */
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.h"
#include "ScriptedCtcModels.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {
namespace ctcKeywordSpotterTests {

using Detection = CtcKeywordSpotter::KeywordDetection;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

// The last of the four entries in a frame, which leaves ids 0 to 2 for the terms.
constexpr std::int64_t blank = 3;

// Frame t makes id t % 3 the likeliest at a log-probability of `level`;
// every other entry, the blank included, is -30.
std::vector<std::vector<float>> staircase(std::size_t frames, float level) {
    std::vector<std::vector<float>> result(frames, std::vector<float>(4, -30.0f));
    for (std::size_t t = 0; t < frames; ++t) {
        // Ids repeat every three frames: five frames read 0, 1, 2, 0, 1.
        result[t][t % 3] = level;
    }
    return result;
}

// The ids go in as the last argument, the CTC ids. The tokenIds before them stay unset, so a term
// made here has no fallback when its list is empty.
CustomVocabularyTerm term(std::string text, std::vector<std::int64_t> ctcIds) {
    return CustomVocabularyTerm(std::move(text), std::nullopt, std::nullopt, std::nullopt,
                                std::move(ctcIds));
}

CustomVocabularyContext vocabularyOf(std::vector<CustomVocabularyTerm> terms) {
    return CustomVocabularyContext(std::move(terms), 0.5f, -12.0f, 0.52f, 0.54f, 3);
}

class CtcKeywordSpotterTests : public testing::Test {
protected:
    test::ScriptedCtcModels models_;
    // Declared after models_ because it is built from it, and members are initialised in
    // declaration order.
    const CtcKeywordSpotter spotter_{models_.models(), blank};
};

TEST_F(CtcKeywordSpotterTests, FieldsStartAtTheirDefaults) {
    EXPECT_EQ(spotter_.logger.category(), "CtcKeywordSpotter");
    EXPECT_EQ(spotter_.blankId, blank);
    EXPECT_EQ(spotter_.sampleRate, 16000);
    // At 16000 samples a second this is 15 seconds of audio per pass, with an overlap of 2 seconds
    // between passes.
    EXPECT_EQ(spotter_.maxModelSamples, 240000);
    EXPECT_EQ(spotter_.chunkOverlapSamples, 32000);
    EXPECT_FALSE(spotter_.debugMode);
    EXPECT_EQ(spotter_.temperature, 1.0f);
    EXPECT_EQ(spotter_.blankBias, 0.0f);
}

TEST_F(CtcKeywordSpotterTests, TheThresholdRelaxesPerTokenBeyondTheThirdOnlyWithAGivenMinimum) {
    // Both terms score -11 per token over these frames.
    const auto frames = staircase(5, -11.0f);
    // "five" matches all five frames and "three" the first three; frames 3 and 4 hold only ids 0
    // and 1, so "three" has no second place to match.
    const CustomVocabularyContext vocabulary =
        vocabularyOf({term("five", {0, 1, 2, 0, 1}), term("three", {0, 1, 2})});

    const auto defaultThreshold =
        spotter_.spotKeywordsFromLogProbs(frames, 0.08, vocabulary, std::nullopt);
    ASSERT_THAT(defaultThreshold.detections, SizeIs(2));

    // -10 gives -12 for five tokens and -10 for three.
    const auto given = spotter_.spotKeywordsFromLogProbs(frames, 0.08, vocabulary, -10.0f);
    // The score of -11 clears -12 but not -10, so the longer term stays and the shorter one goes.
    ASSERT_THAT(given.detections, SizeIs(1));
    EXPECT_EQ(given.detections[0].term.text(), "five");
    // The score is a mean per token: five times -11 is -55, divided by 5.
    EXPECT_NEAR(given.detections[0].score, -11.0f, 1e-5f);

    // Below -15 nothing passes without a given minimum.
    EXPECT_THAT(
        spotter_.spotKeywordsFromLogProbs(staircase(5, -16.0f), 0.08, vocabulary, std::nullopt)
            .detections,
        IsEmpty());
}

TEST_F(CtcKeywordSpotterTests, DetectionsCarryTheTermFramesAndTimesInVocabularyOrder) {
    // "b12b" twice over, far apart: frames 1-2 and 9-10.
    std::vector<std::vector<float>> frames(12, std::vector<float>{-5.0f, -5.0f, -5.0f, -0.02f});
    for (const std::size_t t : {std::size_t{1}, std::size_t{9}}) {
        frames[t] = {-5.0f, -0.02f, -5.0f, -5.0f};
        frames[t + 1] = {-5.0f, -5.0f, -0.02f, -5.0f};
    }
    // "zero" must not be found: id 0 is -5 in all twelve frames, far below the minimum of -1 used
    // here. "twenty" shares id 2 with "twelve", so the two terms overlap in frames 2 and 10.
    const CustomVocabularyContext vocabulary =
        vocabularyOf({term("twelve", {1, 2}), term("zero", {0, 0}), term("twenty", {2})});

    const auto result = spotter_.spotKeywordsFromLogProbs(frames, 0.08, vocabulary, -1.0f);

    EXPECT_EQ(result.totalFrames, 12);
    EXPECT_EQ(result.frameDuration, 0.08);
    EXPECT_EQ(result.logProbs, frames);
    // Two matches each for "twelve" and "twenty". They are grouped by term and not sorted by time,
    // so "twenty" at frame 2 follows "twelve" at frame 9.
    ASSERT_THAT(result.detections, SizeIs(4));
    const Detection& first = result.detections[0];
    EXPECT_EQ(first.term.text(), "twelve");
    EXPECT_EQ(first.totalFrames, 12);
    EXPECT_EQ(first.startFrame, 1);
    // The end frame is exclusive: the match covers frames 1 and 2, and its end time is 3 * 0.08 =
    // 0.24.
    EXPECT_EQ(first.endFrame, 3);
    EXPECT_DOUBLE_EQ(first.startTime, 0.08);
    EXPECT_DOUBLE_EQ(first.endTime, 0.24);
    EXPECT_EQ(result.detections[1].term.text(), "twelve");
    EXPECT_EQ(result.detections[1].startFrame, 9);
    EXPECT_EQ(result.detections[2].term.text(), "twenty");
    EXPECT_EQ(result.detections[2].startFrame, 2);
    EXPECT_EQ(result.detections[3].startFrame, 10);
}

TEST_F(CtcKeywordSpotterTests, ShortTermsAndTermsWithoutIdsAreSkipped) {
    const auto frames = staircase(6, -0.1f);
    // "ab" has the same ids as "plain", so only its two-character text keeps it out. "empty" and
    // "none" leave no ids to search for.
    const CustomVocabularyContext vocabulary = vocabularyOf({
        term("ab", {0, 1}),
        term("empty", {}),
        CustomVocabularyTerm("plain", std::nullopt, std::nullopt, std::vector<std::int64_t>{0, 1}),
        CustomVocabularyTerm("both", std::nullopt, std::nullopt, std::vector<std::int64_t>{0},
                             std::vector<std::int64_t>{1, 2}),
        CustomVocabularyTerm("none"),
    });

    const auto logs = test::RecordingLogSink::install();
    CtcKeywordSpotter traced = spotter_;
    traced.debugMode = true;
    const auto result = traced.spotKeywordsFromLogProbs(frames, 0.08, vocabulary, -1.0f);

    std::vector<std::string> texts;
    for (const Detection& detection : result.detections) {
        texts.push_back(detection.term.text());
    }
    // "plain" falls back to its tokenIds; "both" spots its CTC ids 1, 2.
    EXPECT_THAT(texts, ElementsAre("plain", "plain", "both", "both"));
    // Starting at frame 1 proves that ids 1, 2 were used; the tokenIds of "both" hold id 0, which
    // peaks at frame 0.
    EXPECT_EQ(result.detections[2].startFrame, 1);
    // Only the length check leaves a trace; the terms without ids are passed over silently.
    EXPECT_THAT(logs.sink().messages("CtcKeywordSpotter"),
                ElementsAre("  Skipping 'ab': too short (2 < 3 chars)"));
}

TEST_F(CtcKeywordSpotterTests, TheConstrainedSearchStaysInsideItsClampedWindow) {
    // "b12b12b": the keyword at frames 1-2 and 4-5.
    std::vector<std::vector<float>> frames(7, std::vector<float>{-5.0f, -5.0f, -5.0f, -0.01f});
    for (const std::size_t t : {std::size_t{1}, std::size_t{4}}) {
        frames[t] = {-5.0f, -0.01f, -5.0f, -5.0f};
        frames[t + 1] = {-5.0f, -5.0f, -0.02f, -5.0f};
    }
    const std::vector<std::int64_t> keyword{1, 2};

    // The end of 100 is cut to the seven frames there are, and starting at 3 hides the better
    // known first match at frames 1-2. Returned frames count from the start of the audio, not of
    // the window.
    const auto second = spotter_.ctcWordSpotConstrained(frames, keyword, 3, 100);
    EXPECT_NEAR(second.score, (-0.01f - 0.02f) / 2.0f, 1e-6f);
    EXPECT_EQ(second.startFrame, 4);
    EXPECT_EQ(second.endFrame, 6);

    // The start of -4 becomes 0. The end is exclusive, so 3 still admits frames 1 and 2.
    const auto first = spotter_.ctcWordSpotConstrained(frames, keyword, -4, 3);
    EXPECT_EQ(first.startFrame, 1);
    EXPECT_EQ(first.endFrame, 3);

    constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
    using Match = CtcKeywordSpotter::ConstrainedMatch;
    // Without a match the score is minus infinity and both frames equal the clamped start. Here
    // one frame is too short for two ids; the next calls try an end before the start, an empty
    // keyword, and a negative start that is reported as 0.
    EXPECT_EQ(spotter_.ctcWordSpotConstrained(frames, keyword, 5, 6), (Match{minusInfinity, 5, 5}));
    EXPECT_EQ(spotter_.ctcWordSpotConstrained(frames, keyword, 6, 2), (Match{minusInfinity, 6, 6}));
    EXPECT_EQ(spotter_.ctcWordSpotConstrained(frames, {}, 0, 7), (Match{minusInfinity, 0, 0}));
    EXPECT_EQ(spotter_.ctcWordSpotConstrained(frames, keyword, -3, 1),
              (Match{minusInfinity, 0, 0}));
}

TEST_F(CtcKeywordSpotterTests, LogSoftmaxOfRawLogitsSumsToOneBeforeTheBlankBias) {
    // The second row is empty and the third is too short to have an entry at the blank's index 3.
    const std::vector<std::vector<float>> logits{{2.0f, 1.0f, 0.5f, 3.0f}, {}, {0.0f, 0.0f}};

    const auto plain = CtcKeywordSpotter::applyLogSoftmax(logits, blank, 1.0f, 0.0f);
    ASSERT_THAT(plain, SizeIs(3));
    float sum = 0.0f;
    for (const float value : plain[0]) {
        sum += std::exp(value);
    }
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_THAT(plain[1], IsEmpty());
    EXPECT_THAT(plain[2], ElementsAre(-std::log(2.0f), -std::log(2.0f)));

    const auto biased = CtcKeywordSpotter::applyLogSoftmax(logits, blank, 1.0f, 2.0f);
    // The bias is taken off after the softmax with no new normalisation, so the other entries stay
    // exactly equal.
    EXPECT_THAT(biased[0], ElementsAre(plain[0][0], plain[0][1], plain[0][2], plain[0][3] - 2.0f));
    // The blank lies outside the two-entry frame.
    EXPECT_EQ(biased[2], plain[2]);
}

} // namespace ctcKeywordSpotterTests
} // namespace
} // namespace kestrune
