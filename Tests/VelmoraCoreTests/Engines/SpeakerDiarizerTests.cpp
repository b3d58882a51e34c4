/*
 * Exercises speaker separation on synthetic audio, from the whole path down to its numeric
 * helpers. Two artificial voices are appended second by second to one sample buffer, with timed
 * text segments laid over the same seconds, so the expected turns follow from the order of the
 * calls. The diarizer labels each segment, joins neighbours that share a label, and a separate
 * formatting step turns the result into lines of text. Odd times, ties and empty input are tested
 * on their own, since they decide labels without any real difference in sound.
 */
#include "VelmoraCore/Engines/SpeakerDiarizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace velmora {
namespace {

constexpr int sampleRate = 16000;

// One second per call, appended to samples.
void appendSine(std::vector<float>& samples, double frequency, float amplitude,
                double seconds = 1.0) {
    // At 16,000 samples per second, 3.0 seconds gives 48,000 samples; a fraction of a sample is
    // cut off. The phase starts at zero on each call, whatever the buffer already holds.
    const auto count = static_cast<std::size_t>(seconds * sampleRate);
    for (std::size_t index = 0; index < count; ++index) {
        samples.push_back(amplitude *
                          static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency *
                                                      static_cast<double>(index) / sampleRate)));
    }
}

void appendNoise(std::vector<float>& samples, float amplitude, double seconds = 1.0) {
    // The fixed seed makes each run, and each call with the same arguments, produce the same
    // samples, so labels cannot vary by chance.
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    const auto count = static_cast<std::size_t>(seconds * sampleRate);
    for (std::size_t index = 0; index < count; ++index) {
        samples.push_back(uniform(generator));
    }
}

// Loud and low ("A") against quiet hiss ("B").
void appendSpeakerA(std::vector<float>& samples) {
    // A 150 Hz tone changes sign about 300 times a second, a rate near 0.02 per sample, whereas
    // the noise of the other voice changes sign at about half of its samples. With the difference
    // in level as well, the two are far apart.
    appendSine(samples, 150.0, 0.8f);
}
void appendSpeakerB(std::vector<float>& samples) {
    appendNoise(samples, 0.1f);
}

// Segment number i covers the second from i to i + 1, matching the one second that each speaker
// helper appends.
QList<TranscriptionSegment> oneSecondSegments(const QStringList& texts) {
    QList<TranscriptionSegment> segments;
    for (qsizetype index = 0; index < texts.size(); ++index) {
        segments.append({static_cast<double>(index), static_cast<double>(index + 1), texts[index]});
    }
    return segments;
}

TEST(SpeakerDiarizerTests, DefaultsAreThoseOfSixteenKilohertzDictation) {
    const SpeakerDiarizer diarizer;
    EXPECT_EQ(diarizer.sampleRate, 16000);
    EXPECT_EQ(diarizer.windowSizeMs, 500);
    EXPECT_EQ(diarizer.maxSpeakers, 4);
}

TEST(SpeakerDiarizerTests, WithoutTimedSegmentsTheWholeTranscriptIsSpeakerOne) {
    std::vector<float> samples;
    appendSpeakerA(samples);
    appendSpeakerB(samples);
    const QList<SpeakerSegment> segments =
        SpeakerDiarizer().diarize(samples, QStringLiteral("  all of it \n"), {});
    // The audio holds both voices, but without timed segments there is nothing to label
    // separately. The end time of 2.0 is 32,000 samples divided by 16,000, and the text keeps its
    // outer blanks until it is formatted.
    EXPECT_EQ(segments, (QList<SpeakerSegment>{{1, 0.0, 2.0, QStringLiteral("  all of it \n")}}));
    EXPECT_EQ(SpeakerDiarizer::formatDiarizedText(segments),
              QStringLiteral("Speaker 1: all of it"));
}

TEST(SpeakerDiarizerTests, TurnsAreFoundAndNeighboursMerged) {
    struct Case {
        const char* name;
        QList<bool> speakerA;
        QList<SpeakerSegment> expected;
    };
    const QList<Case> cases = {
        {"one segment", {true}, {{1, 0.0, 1.0, QStringLiteral("s0")}}},
        {"A B A gives three turns",
         {true, false, true},
         {{1, 0.0, 1.0, QStringLiteral("s0")},
          {2, 1.0, 2.0, QStringLiteral("s1")},
          {1, 2.0, 3.0, QStringLiteral("s2")}}},
        {"A A B B gives two turns, the first spanning both A segments",
         {true, true, false, false},
         {{1, 0.0, 2.0, QStringLiteral("s0 s1")}, {2, 2.0, 4.0, QStringLiteral("s2 s3")}}},
        {"speaker one is whoever speaks first",
         {false, true, true, false},
         {{1, 0.0, 1.0, QStringLiteral("s0")},
          {2, 1.0, 3.0, QStringLiteral("s1 s2")},
          {1, 3.0, 4.0, QStringLiteral("s3")}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<float> samples;
        QStringList texts;
        for (const bool isA : testCase.speakerA) {
            isA ? appendSpeakerA(samples) : appendSpeakerB(samples);
            // The size is read before the new text is added, so the labels run s0, s1, s2 in step
            // with the seconds of audio.
            texts << QStringLiteral("s%1").arg(texts.size());
        }
        EXPECT_EQ(SpeakerDiarizer().diarize(samples, texts.join(' '), oneSecondSegments(texts)),
                  testCase.expected);
    }
}

TEST(SpeakerDiarizerTests, UniformAudioIsOneSpeakerWithTextsJoinedUntrimmed) {
    std::vector<float> samples;
    appendSine(samples, 440.0, 0.5f, 3.0);
    // The gaps at both ends show that a merged turn takes its times from the first and last
    // segment, 0.25 and 2.75, not from the three seconds of audio. One space is put between texts,
    // so "there " and "again" end up two spaces apart.
    const QList<TranscriptionSegment> timed = {{0.25, 1.0, QStringLiteral(" Hello")},
                                               {1.0, 2.0, QStringLiteral("there ")},
                                               {2.0, 2.75, QStringLiteral("again")}};
    const QList<SpeakerSegment> segments = SpeakerDiarizer().diarize(samples, {}, timed);
    EXPECT_EQ(segments,
              (QList<SpeakerSegment>{{1, 0.25, 2.75, QStringLiteral(" Hello there  again")}}));
    EXPECT_EQ(SpeakerDiarizer::formatDiarizedText(segments),
              QStringLiteral("Speaker 1: Hello there  again"));
}

TEST(SpeakerDiarizerTests, TimesOutsideTheAudioGiveClampedOrEmptyRanges) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    std::vector<float> samples;
    appendSpeakerA(samples);
    appendSpeakerA(samples);
    // The middle segment (seeding speaker 2) measures as silence (0, 0); the
    // last one must measure like the first, which only holds when its range
    // is clamped to the audio rather than dropped.
    struct Case {
        const char* name;
        TranscriptionSegment empty;
        TranscriptionSegment clamped;
    };
    // The audio lasts two seconds. Non-finite, reversed or wholly outside times give an empty
    // range, while finite ones that overlap the audio are cut to it: -1.0 to 0.5 becomes 0 to 0.5,
    // and 1.0 to 1e300 becomes 1 to 2. A value such as 1e300 fits no integer type, so it has to be
    // limited before it is converted to a sample index.
    const QList<Case> cases = {
        {"past the end, negative start", {5.0, 6.0, {}}, {-1.0, 0.5, {}}},
        {"not a number, end far past the audio", {nan, 1.0, {}}, {1.0, 1e300, {}}},
        {"infinite end, end past the audio", {0.5, infinity, {}}, {1.0, 5.0, {}}},
        {"infinite start", {-infinity, 1.0, {}}, {0.0, 1.0, {}}},
        {"reversed, start below zero", {1.5, 1.0, {}}, {-1e300, 1.0, {}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QList<TranscriptionSegment> timed = {
            {0.0, 1.0, QStringLiteral("a")}, testCase.empty, testCase.clamped};
        const QList<SpeakerSegment> segments = SpeakerDiarizer().diarize(samples, {}, timed);
        // Three results also prove that nothing was merged. Had the last segment measured as
        // silence, it would have joined the middle one and left only two.
        ASSERT_EQ(segments.size(), 3);
        EXPECT_EQ(segments[0].speaker, 1);
        EXPECT_EQ(segments[1].speaker, 2);
        EXPECT_EQ(segments[2].speaker, 1);
    }
}

TEST(SpeakerDiarizerTests, AFeatureEquallyFarFromBothCentroidsGoesToSpeakerOne) {
    using Feature = SpeakerDiarizer::Feature;
    // The third feature lies at distance 1 from both of the others, so only the tie rule decides
    // its label. Empty input below still gives one label rather than an empty list.
    EXPECT_EQ(SpeakerDiarizer::clusterSpeakers({{0.0f, 0.0f}, {2.0f, 0.0f}, {1.0f, 0.0f}}),
              (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(SpeakerDiarizer::clusterSpeakers({Feature{0.3f, 0.1f}}), std::vector<int>{1});
    EXPECT_EQ(SpeakerDiarizer::clusterSpeakers({}), std::vector<int>{1});
    // Below both spread thresholds: one speaker, however the means fall.
    EXPECT_EQ(SpeakerDiarizer::clusterSpeakers({{0.50f, 0.10f}, {0.52f, 0.15f}, {0.51f, 0.12f}}),
              (std::vector<int>{1, 1, 1}));
}

TEST(SpeakerDiarizerTests, ZeroCrossingRateAndVariance) {
    struct RateCase {
        std::vector<float> samples;
        float rate;
    };
    // Four alternating samples hold three sign changes, and 3 / 4 is 0.75. With fewer than two
    // samples there is no pair to compare, and the rate is 0 rather than a division by zero.
    const std::vector<RateCase> rates = {
        {{}, 0.0f},
        {{0.5f}, 0.0f},
        {{1.0f, -1.0f, 1.0f, -1.0f}, 0.75f},
        // Zero counts as positive, and the count is divided by n, not n - 1.
        {{-1.0f, 0.0f}, 0.5f},
        {{0.0f, 1.0f, 0.0f}, 0.0f},
    };
    for (const RateCase& testCase : rates) {
        EXPECT_FLOAT_EQ(SpeakerDiarizer::computeZeroCrossingRate(testCase.samples), testCase.rate);
    }
    EXPECT_FLOAT_EQ(SpeakerDiarizer::variance(std::vector<float>{}), 0.0f);
    EXPECT_FLOAT_EQ(SpeakerDiarizer::variance(std::vector<float>{5.0f}), 0.0f);
    // This is the population variance: the mean is 2.5, the squared differences add up to 5, and 5
    // / 4 is 1.25. Dividing by n - 1 would give about 1.67.
    EXPECT_FLOAT_EQ(SpeakerDiarizer::variance(std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}), 1.25f);
}

TEST(SpeakerDiarizerTests, FormattingTrimsOnlyTheLines) {
    const QList<SpeakerSegment> segments = {{1, 0.0, 1.0, QStringLiteral("\n first ")},
                                            {2, 1.0, 2.0, QStringLiteral("second\t")}};
    EXPECT_EQ(SpeakerDiarizer::formatDiarizedText(segments),
              QStringLiteral("Speaker 1: first\nSpeaker 2: second"));
    // Qt treats a null and an empty QString as equal, so this asks only for empty text.
    EXPECT_EQ(SpeakerDiarizer::formatDiarizedText({}), QString());
    EXPECT_EQ(SpeakerDiarizer::mergeConsecutiveSpeakers({}), QList<SpeakerSegment>{});
}

} // namespace
} // namespace velmora
