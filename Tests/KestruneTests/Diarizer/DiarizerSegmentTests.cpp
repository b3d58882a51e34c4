/*
 * Checks a speaker segment as a half-open range of frames with a slot, a frame duration and an
 * activity. Times are derived from frames by multiplying with the frame duration, and fromTimes
 * goes the other way by dividing and rounding. Other tests cover merging, overlap, equality and
 * ordering, where the identity and the activity of a segment play no part in comparisons.
 */
#include "Kestrune/Diarizer/DiarizerSegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace kestrune {
namespace {

// An unfinalized segment with 80 ms frames. The slot comes last because most callers leave it at
// 0.
DiarizerSegment segment(std::int64_t start, std::int64_t end, float activity = 0.0f, int slot = 0) {
    return DiarizerSegment(slot, start, end, false, 0.08f, activity);
}

TEST(DiarizerSegmentTests, DerivesTimesAndLabelFromFramesAndSlot) {
    const DiarizerSegment s(3, 5, 30, true, 0.5f, 0.7f);
    EXPECT_EQ(s.length(), 25);
    // The end frame is exclusive: 5 * 0.5 = 2.5 s, 30 * 0.5 = 15 s, and 25 frames last 12.5 s.
    EXPECT_FLOAT_EQ(s.startTime(), 2.5f);
    EXPECT_FLOAT_EQ(s.endTime(), 15.0f);
    EXPECT_FLOAT_EQ(s.duration(), 12.5f);
    EXPECT_EQ(s.speakerLabel(), "Speaker 3");
    EXPECT_EQ(segment(0, 1).speakerLabel(), "Speaker 0");
}

TEST(DiarizerSegmentTests, TouchingSegmentsOverlapAndGappedOnesDoNot) {
    struct Case {
        std::int64_t aStart, aEnd, bStart, bEnd;
        bool overlaps;
    };
    // Overlap counts a shared boundary although the ranges are half-open: 10-20 and 20-30 have no
    // frame in common but overlap, while a gap of one frame, 20 to 21, separates them. Both orders
    // of a pair give the same answer, and an empty segment overlaps itself.
    const std::vector<Case> cases = {
        {10, 20, 20, 30, true}, {10, 20, 21, 30, false}, {10, 20, 12, 15, true},
        {20, 30, 10, 20, true}, {21, 30, 10, 20, false}, {0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.aStart << ", " << c.aEnd << ") vs [" << c.bStart
                                        << ", " << c.bEnd << ")");
        EXPECT_EQ(segment(c.aStart, c.aEnd).overlaps(segment(c.bStart, c.bEnd)), c.overlaps);
    }
}

TEST(DiarizerSegmentTests, AbsorbWeighsActivityByLengthAndKeepsItsIdentity) {
    DiarizerSegment own(2, 0, 10, true, 0.08f, 0.4f);
    const Uuid ownId = own.id();
    // Two segments of 10 frames each: (10 * 0.4 + 10 * 0.8) / 20 = 0.6. Slot, flag and id stay
    // those of the absorbing segment.
    own.absorb(DiarizerSegment(5, 10, 20, false, 0.08f, 0.8f));
    EXPECT_EQ(own.startFrame, 0);
    EXPECT_EQ(own.endFrame, 20);
    EXPECT_FLOAT_EQ(own.activity, 0.6f);
    EXPECT_EQ(own.speakerIndex, 2);
    EXPECT_TRUE(own.isFinalized);
    EXPECT_EQ(own.id(), ownId);

    // With two empty segments the weights add up to 0, and a plain weighted mean would be 0 / 0,
    // which is NaN. The activity becomes 0 instead, while the range still grows to 4-7.
    DiarizerSegment empty = segment(4, 4, 0.9f);
    empty.absorb(segment(7, 7, 0.3f));
    EXPECT_EQ(empty.activity, 0.0f);
    EXPECT_EQ(empty.startFrame, 4);
    EXPECT_EQ(empty.endFrame, 7);
}

TEST(DiarizerSegmentTests, ExtendsOnlyOutward) {
    DiarizerSegment s = segment(10, 20);
    // Both calls point inside the range, so neither may shrink it.
    s.extendEnd(15);
    s.extendStart(12);
    EXPECT_EQ(s.startFrame, 10);
    EXPECT_EQ(s.endFrame, 20);
    s.extendEnd(25);
    s.extendStart(5);
    EXPECT_EQ(s.startFrame, 5);
    EXPECT_EQ(s.endFrame, 25);
}

TEST(DiarizerSegmentTests, EqualityAndOrderingLookOnlyAtFramesAndSlot) {
    const DiarizerSegment a(1, 5, 9, true, 0.08f, 0.2f);
    const DiarizerSegment b(1, 5, 9, false, 0.5f, 0.9f);
    EXPECT_NE(a.id(), b.id());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, segment(5, 9, 0.2f, 2));

    // Order goes by start, then end, then slot: 2-40 comes first despite its late end, slot 1
    // precedes slot 3 on 5-9, and 5-10 comes last despite its slot 0.
    std::vector<DiarizerSegment> sorted = {segment(5, 10, 0, 0), segment(5, 9, 0, 3),
                                           segment(5, 9, 0, 1), segment(2, 40, 0, 2)};
    std::sort(sorted.begin(), sorted.end());
    const std::vector<DiarizerSegment> expected = {segment(2, 40, 0, 2), segment(5, 9, 0, 1),
                                                   segment(5, 9, 0, 3), segment(5, 10, 0, 0)};
    EXPECT_EQ(sorted, expected);
}

TEST(DiarizerSegmentTests, TimesRoundToFramesHalfAwayFromZero) {
    struct Case {
        float seconds;
        std::int64_t frame;
    };
    // At 0.5 s a frame, 0.25 s is exactly half a frame and becomes 1, where rounding to even would
    // give 0. 0.75 s is 1.5 frames and becomes 2, and negative times mirror this.
    const std::vector<Case> cases = {{0.25f, 1},   {0.75f, 2},   {1.1f, 2},
                                     {-0.25f, -1}, {-0.75f, -2}, {0.2f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const DiarizerSegment s = DiarizerSegment::fromTimes(1, c.seconds, 10.0f, false, 0.5f);
        EXPECT_EQ(s.startFrame, c.frame);
        EXPECT_EQ(s.endFrame, 20);
    }
}

TEST(DiarizerSegmentTests, TimesThatFitNoFrameCountAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(DiarizerSegment::fromTimes(0, 1.0f, 2.0f, false, 0.0f), std::invalid_argument);
    EXPECT_THROW(DiarizerSegment::fromTimes(0, nan, 2.0f, false, 0.08f), std::invalid_argument);
    // 1e30 / 1e-10 is 1e40, beyond both a float and a 64-bit frame count, so it has to be refused
    // before any conversion to an integer.
    EXPECT_THROW(DiarizerSegment::fromTimes(0, 0.0f, 1e30f, false, 1e-10f), std::invalid_argument);
    EXPECT_THROW(DiarizerSegment::fromTimes(0, -1e30f, 0.0f, false, 1e-10f), std::invalid_argument);
}

} // namespace
} // namespace kestrune
