/*
 * Comparison helpers for timeline tests, in two strengths. spansOf reduces segments to slot, range
 * and activity, and sameSpans compares those with a small tolerance, which suits expectations
 * written by hand. The identical functions compare whole segments and snapshots exactly, for
 * states that should come from the same computation.
 */
#pragma once

#include "Kestrune/Diarizer/DiarizerSegment.h"
#include "Kestrune/Diarizer/DiarizerTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace kestrune::test {

// The parts of a segment a timeline test cares about.
struct SegmentSpan {
    int slot;
    std::int64_t start;
    // Exclusive: a run over frames 1 and 2 has start 1 and end 3.
    std::int64_t end;
    float activity;

    friend std::ostream& operator<<(std::ostream& out, const SegmentSpan& span) {
        return out << "slot " << span.slot << " [" << span.start << ", " << span.end << ") @ "
                   << span.activity;
    }
};

// Keeps the order of the input, which sameSpans relies on, and drops isFinalized, so tests check
// that flag on the segments themselves.
inline std::vector<SegmentSpan> spansOf(const std::vector<DiarizerSegment>& segments) {
    std::vector<SegmentSpan> spans;
    for (const DiarizerSegment& segment : segments) {
        spans.push_back(
            {segment.speakerIndex, segment.startFrame, segment.endFrame, segment.activity});
    }
    return spans;
}

inline testing::AssertionResult sameSpans(const std::vector<SegmentSpan>& actual,
                                          const std::vector<SegmentSpan>& expected) {
    // Lists of different length fail here and skip the loop, so expected[i] is never read past its
    // end.
    bool same = actual.size() == expected.size();
    for (std::size_t i = 0; same && i < actual.size(); ++i) {
        // The tolerance of 1e-5 lets a rounded literal such as 0.733333 match a computed mean. A
        // NaN activity matches nothing, not even another NaN.
        same = actual[i].slot == expected[i].slot && actual[i].start == expected[i].start &&
               actual[i].end == expected[i].end &&
               std::abs(actual[i].activity - expected[i].activity) <= 1e-5f;
    }
    if (same) {
        return testing::AssertionSuccess();
    }
    testing::AssertionResult failure = testing::AssertionFailure();
    // Prints both lists in full, because one missing segment shifts all the later ones and an
    // index alone would say little.
    failure << "actual:";
    for (const SegmentSpan& span : actual) {
        failure << " {" << span << "}";
    }
    failure << "\nexpected:";
    for (const SegmentSpan& span : expected) {
        failure << " {" << span << "}";
    }
    return failure;
}

// Every field of two segment lists, the id aside (exact activity included).
inline testing::AssertionResult identicalSegments(const std::vector<DiarizerSegment>& actual,
                                                  const std::vector<DiarizerSegment>& expected) {
    if (actual.size() != expected.size()) {
        return testing::AssertionFailure()
               << actual.size() << " segments instead of " << expected.size();
    }
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const DiarizerSegment& a = actual[i];
        const DiarizerSegment& e = expected[i];
        // The flag, activity and frame duration are compared by name, so the result doesn't depend
        // on whether the segment's own comparison covers them.
        if (a != e || a.isFinalized != e.isFinalized || a.activity != e.activity ||
            a.frameDurationSeconds != e.frameDurationSeconds) {
            return testing::AssertionFailure() << "segment " << i << " differs";
        }
    }
    return testing::AssertionSuccess();
}

// Two timeline snapshots with every segment field compared, the ids aside.
inline testing::AssertionResult identicalSnapshots(const DiarizerTimeline::Snapshot& actual,
                                                   const DiarizerTimeline::Snapshot& expected) {
    // Has to come first: at(slot) below throws for a slot that exists only in the expected
    // snapshot.
    if (actual != expected) {
        return testing::AssertionFailure() << "predictions, cursor, scratches or speakers differ";
    }
    for (const auto& [slot, speaker] : expected.speakers) {
        const DiarizerSpeaker::Snapshot& other = actual.speakers.at(slot);
        for (const auto& result :
             {identicalSegments(other.finalizedSegments, speaker.finalizedSegments),
              identicalSegments(other.tentativeSegments, speaker.tentativeSegments)}) {
            if (!result) {
                return testing::AssertionFailure() << "slot " << slot << ": " << result.message();
            }
        }
    }
    return testing::AssertionSuccess();
}

} // namespace kestrune::test
