/*
 * Checks how a long recording is cut into windows for transcription and how the results of
 * neighbouring windows are joined again. A plan is compared as a list of pairs, a first sample and
 * a sample count rather than an end, so {3'600'000, 400'000} stops at sample 4,000,000. The
 * planning tests go from the length limit through fixed windows to windows placed around speech,
 * fed with generated silence, square waves and tone bursts. The merging tests then start from what
 * two windows would have returned. The tests share only constants and small helpers, so their
 * order does not matter.
 */
#include "VelmoraCore/Engines/Whisper/WhisperChunkingSupport.h"
#include "VelmoraCoreTests/Engines/Whisper/GeneratedSpeechAudio.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace whisperChunkingSupportTests {

using test::SoundSpan;
using test::squareWave;
using test::toneBursts;
using Plan = std::vector<WhisperChunkPlan>;

constexpr double rate = 16000.0;
// Samples per second as an integer, so that sample counts stay exact: 270 * seconds is 4,320,000.
constexpr qint64 seconds = 16000;

WhisperSpeechChunkingConfiguration tenMillisecondFrames() {
    // Frames shrink from 480 samples to 160. The gap limit of 11,200 samples is then exactly 70
    // frames instead of 23 and a third, which lets a case sit right on a limit or one frame past
    // it.
    WhisperSpeechChunkingConfiguration configuration;
    configuration.frameDuration = 0.01;
    return configuration;
}

TEST(WhisperChunkingSupportTests, ChunksOnlyRecordingsLongerThan270Seconds) {
    // The limit is exclusive: 4,320,000 samples stay whole and one sample more is chunked.
    EXPECT_FALSE(WhisperChunkingSupport::shouldUseChunking(270 * seconds, rate));
    EXPECT_TRUE(WhisperChunkingSupport::shouldUseChunking(270 * seconds + 1, rate));
    EXPECT_FALSE(WhisperChunkingSupport::shouldUseChunking(0, rate));
    // A length computed by dividing by a rate of zero would be infinite and so count as long. A
    // rate that is not positive must answer false instead.
    EXPECT_FALSE(WhisperChunkingSupport::shouldUseChunking(1'000'000, 0.0));
    EXPECT_FALSE(WhisperChunkingSupport::shouldUseChunking(1'000'000, -16000.0));
}

TEST(WhisperChunkingSupportTests, FixedPlanStepsBy225SecondsUntilTheNextStartReachesTheEnd) {
    // Windows last 240 s (3,840,000 samples) and start 225 s (3,600,000) apart, which leaves 15 s
    // of overlap. For 250 s the second window starts at 3,600,000 and has 400,000 samples left. A
    // recording of exactly 240 s still gets a second window, because 3,600,000 lies before its
    // end, although the first window already covers those samples.
    const struct {
        qint64 sampleCount;
        double sampleRate;
        Plan expected;
    } cases[] = {
        {250 * seconds, rate, {{0, 3'840'000}, {3'600'000, 400'000}}},
        {465 * seconds, rate, {{0, 3'840'000}, {3'600'000, 3'840'000}, {7'200'000, 240'000}}},
        {240 * seconds, rate, {{0, 3'840'000}, {3'600'000, 240'000}}},
        {100, rate, {{0, 100}}},
        {0, rate, {}},
        {100, 0.0, {}},
        // A window is never empty, even at a rate below one sample per window.
        {3, 0.001, {{0, 1}, {1, 1}, {2, 1}}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(WhisperChunkingSupport::chunkPlan(testCase.sampleCount, testCase.sampleRate),
                  testCase.expected)
            << testCase.sampleCount << " samples at " << testCase.sampleRate;
    }
}

TEST(WhisperChunkingSupportTests, TranscriptionPlanFollowsTheProfileThenTheLength) {
    // The content is silence in both, so the usual plans below can depend only on length, while
    // the speech-aware one finds nothing to keep.
    const std::vector<float> exactly270(static_cast<size_t>(270 * seconds), 0.0F);
    const std::vector<float> over270(static_cast<size_t>(270 * seconds + 1), 0.0F);
    TranscriptionReprocessProfile speechAware;
    speechAware.segmentationPolicy = TranscriptionSegmentationPolicy::speechAwareVAD;
    const TranscriptionReprocessProfile usual;

    // At the limit the plan is one window over the whole recording. chunkPlan does not apply the
    // 270 s limit itself and would split this length, so the choice is made before it is called.
    EXPECT_EQ(WhisperChunkingSupport::transcriptionPlan(exactly270, rate, std::nullopt),
              (Plan{{0, 270 * seconds}}));
    EXPECT_EQ(WhisperChunkingSupport::transcriptionPlan(exactly270, rate, usual),
              (Plan{{0, 270 * seconds}}));
    EXPECT_EQ(WhisperChunkingSupport::transcriptionPlan(over270, rate, std::nullopt),
              WhisperChunkingSupport::chunkPlan(270 * seconds + 1, rate));
    // Silence has no speech regions: the speech-aware plan stays empty.
    EXPECT_EQ(WhisperChunkingSupport::transcriptionPlan(exactly270, rate, speechAware), Plan{});
    // Nothing to transcribe gives no windows at all, not one window of zero samples. An unusable
    // rate is treated the same way, even with samples present.
    EXPECT_EQ(WhisperChunkingSupport::transcriptionPlan({}, rate, std::nullopt), Plan{});
    EXPECT_EQ(WhisperChunkingSupport::transcriptionPlan(exactly270, 0.0, std::nullopt), Plan{});

    // Six seconds would be a single whole window under the usual profile. Here the profile takes
    // precedence over the length, and only the padded burst is planned.
    const auto speech = toneBursts(6 * seconds, {{2 * seconds, 3 * seconds}});
    EXPECT_EQ(WhisperChunkingSupport::transcriptionPlan(speech, rate, speechAware),
              WhisperChunkingSupport::speechAwareChunkPlan(speech, rate));
}

// One recording and the plan expected for it. Cases that leave out the last member run with the
// default configuration.
struct SpeechCase {
    const char* name;
    std::vector<float> samples;
    Plan expected;
    WhisperSpeechChunkingConfiguration configuration = {};
};

TEST(WhisperChunkingSupportTests, SpeechAwarePlanKeepsPaddedSpeechRegions) {
    // Default settings at 16 kHz: 480-sample frames, speech of at least 4,000
    // samples, gaps up to 11,200 bridged, 6,400 samples of padding.
    const SpeechCase cases[] = {
        {"all zeros", std::vector<float>(10 * seconds, 0.0F), {}},
        {"loudest sample just under the floor", squareWave(5 * seconds, 0.0059F), {}},
        {"steady level just over the floor", squareWave(5 * seconds, 0.0061F), {{0, 5 * seconds}}},
        {"a single click",
         [] {
             // One loud sample raises the peak to 1.0 but touches only one frame. Even if that
             // frame counted as active, its 480 samples are far below the 4,000 that speech needs.
             std::vector<float> click(6 * seconds, 0.0F);
             click[3 * seconds] = 1.0F;
             return click;
         }(),
         {}},
        {"a 0.1 s burst is active but too short",
         toneBursts(6 * seconds, {{48'000, 49'600}}, rate, 0.9F),
         {}},
        {"one burst padded on both sides",
         toneBursts(96'000, {{19'200, 38'400}}),
         {{12'800, 32'000}}},
        {"a burst at the start is padded only after",
         toneBursts(96'000, {{0, 19'200}}),
         {{0, 25'600}}},
        {"a burst at the end is padded only before",
         toneBursts(96'000, {{76'800, 96'000}}),
         {{70'400, 25'600}}},
        {"a 0.75 s gap splits the region but the paddings overlap",
         toneBursts(112'000, {{19'200, 38'400}, {50'400, 69'600}}),
         {{12'800, 63'200}}},
        {"a gap over 1 s gives two windows",
         toneBursts(112'000, {{19'200, 38'400}, {54'720, 73'920}}),
         {{12'800, 32'000}, {48'320, 32'000}}},
        {"short bursts bridged by a gap of exactly 0.7 s make enough speech",
         toneBursts(96'000, {{32'000, 33'600}, {44'800, 46'400}}),
         {{25'600, 27'200}},
         tenMillisecondFrames()},
        {"the same bursts one frame further apart are each too short",
         toneBursts(96'000, {{32'000, 33'600}, {44'960, 46'560}}),
         {},
         tenMillisecondFrames()},
        {"padded windows that just touch merge",
         toneBursts(112'000, {{32'000, 48'000}, {60'800, 76'800}}),
         {{25'600, 57'600}},
         tenMillisecondFrames()},
        {"padded windows one frame apart stay apart",
         toneBursts(112'000, {{32'000, 48'000}, {60'960, 76'960}}),
         {{25'600, 28'800}, {54'560, 28'800}},
         tenMillisecondFrames()},
    };
    // The order of steps explains the two-burst cases: gaps are bridged first, then short regions
    // dropped, then padding added and overlapping windows merged. With bursts ending at 38,400 and
    // starting at 50,400, the gap of 12,000 is too long to bridge. Padding then moves the edges to
    // 44,800 and 44,000, which cross, so one window runs from 12,800 to 76,000. A bridged gap
    // counts as speech: two bursts of 1,600 samples around 11,200 make a region of 14,400, which
    // is long enough.
    for (const auto& testCase : cases) {
        EXPECT_EQ(WhisperChunkingSupport::speechAwareChunkPlan(testCase.samples, rate,
                                                               testCase.configuration),
                  testCase.expected)
            << testCase.name;
    }
}

TEST(WhisperChunkingSupportTests, SpeechAwarePlanThresholdFollowsTheLoudestSample) {
    // A quiet burst at 0.05 is under 8 % of a loud 0.9 burst elsewhere.
    auto samples = toneBursts(160'000, {{19'200, 38'400}}, rate, 0.9F);
    // This buffer is as long as the loud one, so the same index means the same moment in both and
    // the quiet burst can be copied straight across.
    const auto quiet = toneBursts(160'000, {{96'000, 115'200}}, rate, 0.05F);
    for (size_t index = 96'000; index < 115'200; ++index) {
        samples[index] = quiet[index];
    }
    // The threshold is 0.08 * 0.9 = 0.072 here, which the quiet burst does not reach, so only the
    // loud one is planned.
    EXPECT_EQ(WhisperChunkingSupport::speechAwareChunkPlan(samples, rate),
              (Plan{{12'800, 32'000}}));
    // The cut removes the loud burst, which ended at 38,400, and the quiet one now sets the
    // threshold itself. Positions count from the start of the span passed in: the burst moves from
    // 96,000 to 48,000, and 6,400 samples of padding put the window at 41,600.
    EXPECT_EQ(WhisperChunkingSupport::speechAwareChunkPlan(
                  std::span<const float>(samples).subspan(48'000), rate),
              (Plan{{41'600, 32'000}}));
}

TEST(WhisperChunkingSupportTests, LongSpeechIsSplitIntoOverlappingPieces) {
    // Speech without a pause forms one region of 9,600,000 samples, longer than a window may be.
    // It is cut with the same 240 s length and 225 s step as the fixed plan, and the last piece
    // takes the remaining 2,400,000.
    const auto tenMinutes = toneBursts(600 * seconds, {{0, 600 * seconds}});
    EXPECT_EQ(WhisperChunkingSupport::speechAwareChunkPlan(tenMinutes, rate),
              (Plan{{0, 3'840'000}, {3'600'000, 3'840'000}, {7'200'000, 2'400'000}}));

    // Pieces of 32,000 samples start 24,000 apart. The third ends at 80,000, the end of the
    // speech, so no fourth piece starts at 72,000. The fixed plan differs here: it goes on until
    // the next start reaches the end.
    WhisperSpeechChunkingConfiguration shortPieces;
    shortPieces.maximumChunkDuration = 2.0;
    shortPieces.overlapDuration = 0.5;
    const auto fiveSeconds = toneBursts(5 * seconds, {{0, 5 * seconds}});
    EXPECT_EQ(WhisperChunkingSupport::speechAwareChunkPlan(fiveSeconds, rate, shortPieces),
              (Plan{{0, 32'000}, {24'000, 32'000}, {48'000, 32'000}}));

    // Without overlap each piece starts where the one before ended, and a length that divides
    // evenly leaves no empty piece behind.
    shortPieces.overlapDuration = 0.0;
    const auto fourSeconds = toneBursts(4 * seconds, {{0, 4 * seconds}});
    EXPECT_EQ(WhisperChunkingSupport::speechAwareChunkPlan(fourSeconds, rate, shortPieces),
              (Plan{{0, 32'000}, {32'000, 32'000}}));
}

TEST(WhisperChunkingSupportTests, SpeechAwarePlanOfNothingIsEmpty) {
    EXPECT_EQ(WhisperChunkingSupport::speechAwareChunkPlan({}, rate), Plan{});
    // The wave is loud enough to count as speech at a valid rate, so the empty plan comes from the
    // rate alone.
    EXPECT_EQ(WhisperChunkingSupport::speechAwareChunkPlan(squareWave(seconds, 0.5F), 0.0), Plan{});
}

TEST(WhisperChunkingSupportTests, MergesOverlappingWindowTextsWithoutRepeatingWords) {
    // Overlaps are sought between the last words of the previous text and the first words of the
    // current one. Exact matches of any length are tried before approximate ones: in the "s x y c
    // z" case the last ten words differ from the current text in only one place, yet the exact "x
    // y" wins. In the 20-word case 21 words are shared, so comparing 20 lines up w2 with w1 and
    // finds no match, and the texts are simply joined.
    const struct {
        const char* name;
        QString previous;
        QString current;
        QString expected;
    } cases[] = {
        {"three shared words after longer candidates fail", "we will meet at the station tomorrow",
         "the station tomorrow at noon", "we will meet at the station tomorrow at noon"},
        {"case and punctuation do not hide the overlap; the previous wording wins",
         "we meet at the Station,", "the station tomorrow", "we meet at the Station, tomorrow"},
        {"an exact two-word overlap beats a longer approximate one", "s x y c z e f g h x y",
         "x y c d e f g h x y tail", "s x y c z e f g h x y c d e f g h x y tail"},
        {"one differing word is tolerated from three words on",
         "we will meet at the station tomorow", "the station tomorrow at noon",
         "we will meet at the station tomorow at noon"},
        {"a candidate with a word of only punctuation is skipped", "one two - three",
         "- three four", "one two - three - three four"},
        {"no common words: joined with one space after trimming", "hello", "  world  ",
         "hello world"},
        {"a current text wholly inside the overlap changes nothing", "a b c d", "c d", "a b c d"},
        {"only spaces separate words", "a b\tc", "b c d", "a b\tc b c d"},
        {"at most 20 words are compared",
         "x w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17 w18 w19 w20 w21",
         "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17 w18 w19 w20 w21 end",
         "x w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17 w18 w19 w20 w21 w1 w2 w3 "
         "w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17 w18 w19 w20 w21 end"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(WhisperChunkingSupport::mergeOverlappingText(testCase.previous, testCase.current),
                  testCase.expected)
            << testCase.name;
    }
}

TEST(WhisperChunkingSupportTests, MergesSegmentsAtTheMiddleOfTheOverlap) {
    using Segment = TranscriptionSegment;
    // The overlap runs from 225 s for 15 s, so its middle is 232.5 s. The segments fit a
    // comparison by their own midpoints: 230 to 234 is centred on 232 and stays from the previous
    // window, 228 to 233 on 230.5 is dropped, and 231 to 235 on 233 is taken from the current one.
    // Comparing starts would lose the last of these.
    const QList<Segment> previous{{220.0, 230.0, " first "}, {230.0, 234.0, "kept before"}};
    const QList<Segment> current{{228.0, 233.0, "dropped"}, {231.0, 235.0, " kept after"}};

    const auto merged =
        WhisperChunkingSupport::mergeChunkedTranscription(previous, current, 225.0, 15.0);
    // Segments keep their spaces as decoded. Only the joined text is trimmed piece by piece.
    EXPECT_EQ(merged.segments, (QList<Segment>{previous[0], previous[1], current[1]}));
    EXPECT_EQ(merged.text, "first kept before kept after");

    // The middle would be 241.5 s here, and the first later segment is centred on 240.5, yet it is
    // kept. The previous segments end at 234 s, before the later ones begin, so nothing was heard
    // twice. A segment of only spaces stays in the list but adds nothing to the text.
    const QList<Segment> later{{240.0, 241.0, "  "}, {241.0, 242.0, "later"}};
    const auto appended =
        WhisperChunkingSupport::mergeChunkedTranscription(previous, later, 234.0, 15.0);
    EXPECT_EQ(appended.segments, (QList<Segment>{previous[0], previous[1], later[0], later[1]}));
    EXPECT_EQ(appended.text, "first kept before later");

    // With one side empty the other passes through whole, wherever the middle of the overlap
    // falls.
    EXPECT_EQ(WhisperChunkingSupport::mergeChunkedTranscription({}, current, 0.0, 15.0).segments,
              current);
    EXPECT_EQ(WhisperChunkingSupport::mergeChunkedTranscription(previous, {}, 225.0, 15.0),
              (WhisperChunkingSupport::MergedTranscription{"first kept before", previous}));
}

} // namespace whisperChunkingSupportTests
} // namespace
} // namespace velmora
