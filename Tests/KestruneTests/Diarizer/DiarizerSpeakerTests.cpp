/*
 * Exercises a speaker that keeps its segments in two lists, finalized and tentative, next to a
 * slot, an optional name and an id. Most tests start from the same three segments and follow them
 * through appending, popping, finalizing and clearing. Snapshots serve both as the saved state for
 * restoring and rollback, and as a way to show that a refused or failed operation changed nothing.
 * Segments are compared by frames and slot only, so flags need checks of their own.
 */
#include "Kestrune/Diarizer/DiarizerSpeaker.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace kestrune {
namespace {

// Half-second frames keep the expected durations exact. The flag decides which list append()
// picks, but it plays no part when segments are compared.
DiarizerSegment segment(std::int64_t start, std::int64_t end, bool finalized) {
    return DiarizerSegment(0, start, end, finalized, 0.5f, 0.5f);
}

// A speaker whose finalized list holds later frames than its tentative one,
// so "tentative first" is told apart from "latest first".
class DiarizerSpeakerTests : public testing::Test {
protected:
    // The member speaker is declared further down, yet it is already constructed when this body
    // runs. The result is 0-4 in the tentative list, and 10-20 and 30-34 in the finalized one.
    DiarizerSpeakerTests() {
        speaker.append(segment(0, 4, false));
        speaker.append(segment(10, 20, true));
        speaker.append(segment(30, 34, true));
    }

    DiarizerSpeaker speaker{2};
};

TEST_F(DiarizerSpeakerTests, DescribesItselfByNameOrSlot) {
    EXPECT_EQ(speaker.description(), "Speaker 2");
    speaker.rename("Ada");
    EXPECT_EQ(speaker.description(), "Ada");
    // Without a name the description falls back to the slot, and it follows a later reassignment.
    speaker.rename(std::nullopt);
    speaker.reassign(3);
    EXPECT_EQ(speaker.description(), "Speaker 3");
}

TEST_F(DiarizerSpeakerTests, AppendRoutesByFlagAndTheExplicitFormsIgnoreIt) {
    EXPECT_EQ(speaker.finalizedSegments(),
              (std::vector<DiarizerSegment>{segment(10, 20, true), segment(30, 34, true)}));
    EXPECT_EQ(speaker.tentativeSegments(), (std::vector<DiarizerSegment>{segment(0, 4, false)}));

    // The flags contradict the chosen lists on purpose: here the method decides, and each list
    // grows by one.
    speaker.appendFinalized(segment(40, 41, false));
    speaker.appendTentative(segment(50, 51, true));
    EXPECT_EQ(speaker.finalizedSegmentCount(), 3u);
    EXPECT_EQ(speaker.tentativeSegmentCount(), 2u);
    EXPECT_EQ(speaker.segmentCount(), 5u);
}

TEST_F(DiarizerSpeakerTests, CountsFramesAndSecondsPerList) {
    // Finalized frames are 10 + 4 = 14 and tentative ones 4. At 0.5 s a frame that makes 7 s, 2 s
    // and 9 s in total.
    EXPECT_EQ(speaker.numFinalizedSpeechFrames(), 14);
    EXPECT_EQ(speaker.numTentativeSpeechFrames(), 4);
    EXPECT_EQ(speaker.numSpeechFrames(), 18);
    EXPECT_FLOAT_EQ(speaker.finalizedSpeechDuration(), 7.0f);
    EXPECT_FLOAT_EQ(speaker.tentativeSpeechDuration(), 2.0f);
    EXPECT_FLOAT_EQ(speaker.speechDuration(), 9.0f);
    EXPECT_TRUE(speaker.hasSegments());
    speaker.reset();
    EXPECT_FALSE(speaker.hasSegments());
    EXPECT_EQ(speaker.numSpeechFrames(), 0);
}

// The tentative segment ends at frame 4, long before the finalized 30-34, but still goes first.
// Only when the tentative list is empty does popping turn to the finalized one, from its back, and
// with both empty the result is nullopt.
TEST_F(DiarizerSpeakerTests, LastSegmentAndPopLastPreferTheTentativeList) {
    EXPECT_EQ(speaker.lastSegment(), segment(0, 4, false));
    EXPECT_EQ(speaker.popLast(), segment(0, 4, false));
    EXPECT_EQ(speaker.lastSegment(), segment(30, 34, true));
    EXPECT_EQ(speaker.popLast(), segment(30, 34, true));
    EXPECT_EQ(speaker.popLast(), segment(10, 20, true));
    EXPECT_EQ(speaker.popLast(), std::nullopt);
    EXPECT_EQ(speaker.lastSegment(), std::nullopt);
}

TEST_F(DiarizerSpeakerTests, PopLastFromANamedList) {
    // The argument names the list, true for finalized and false for tentative. An exhausted
    // finalized list gives nullopt and does not fall through to the tentative segment, which is
    // still there.
    EXPECT_EQ(speaker.popLast(true), segment(30, 34, true));
    EXPECT_EQ(speaker.popLastFinalized(), segment(10, 20, true));
    EXPECT_EQ(speaker.popLastFinalized(), std::nullopt);
    EXPECT_EQ(speaker.popLast(false), segment(0, 4, false));
    EXPECT_EQ(speaker.popLastTentative(), std::nullopt);
}

TEST_F(DiarizerSpeakerTests, PopLastIfRemovesOnlyWhatThePredicateAccepts) {
    const DiarizerSpeaker::Snapshot before = speaker.takeSnapshot();
    std::vector<DiarizerSegment> offered;
    // The predicate sees one candidate, the last tentative segment. After a refusal the search
    // does not move on to the finalized list, so offered holds a single entry.
    EXPECT_EQ(speaker.popLastIf([&offered](const DiarizerSegment& last) {
        offered.push_back(last);
        return false;
    }),
              std::nullopt);
    EXPECT_EQ(offered, (std::vector<DiarizerSegment>{segment(0, 4, false)}));
    EXPECT_EQ(speaker.takeSnapshot(), before);

    EXPECT_EQ(speaker.popLastIf([](const DiarizerSegment& last) { return last.startFrame == 0; }),
              segment(0, 4, false));
    EXPECT_EQ(speaker.tentativeSegmentCount(), 0u);
}

TEST_F(DiarizerSpeakerTests, APredicateErrorPassesOnWithNothingRemovedAndTheLockFree) {
    const DiarizerSpeaker::Snapshot before = speaker.takeSnapshot();
    EXPECT_THROW(speaker.popLastIf(
                     [](const DiarizerSegment&) -> bool { throw std::runtime_error("refused"); }),
                 std::runtime_error);
    // Would block forever if the lock were still held.
    EXPECT_EQ(speaker.takeSnapshot(), before);
    // The segment the predicate was looking at is still in place and can be popped as usual.
    EXPECT_EQ(speaker.popLast(), segment(0, 4, false));
}

TEST_F(DiarizerSpeakerTests, FinalizeMovesTentativeSegmentsUnchangedToTheEnd) {
    speaker.appendTentative(segment(5, 6, false));
    speaker.finalize();
    EXPECT_EQ(speaker.tentativeSegmentCount(), 0u);
    const std::vector<DiarizerSegment> finalized = speaker.finalizedSegments();
    ASSERT_EQ(finalized.size(), 4u);
    // Moved segments go behind the existing ones in their own order, with no sorting: 0-4 now
    // follows 30-34. Code that needs the finalized list in time order cannot rely on it after
    // finalize().
    EXPECT_EQ(finalized[2], segment(0, 4, false));
    EXPECT_EQ(finalized[3], segment(5, 6, false));
    // Needs its own check, because the comparisons above would also pass if the flag had been set.
    EXPECT_FALSE(finalized[2].isFinalized);
    EXPECT_FALSE(finalized[3].isFinalized);
}

TEST_F(DiarizerSpeakerTests, ClearTentativeKeepsStorageOnlyWhenAsked) {
    speaker.clearTentative(true);
    EXPECT_EQ(speaker.tentativeSegmentCount(), 0u);
    std::size_t capacity = 0;
    // The callback receives the list itself by reference, which makes its capacity visible; a
    // returned copy would have a capacity of its own.
    speaker.modifyTentativeSegments(
        [&capacity](std::vector<DiarizerSegment>& list) { capacity = list.capacity(); });
    EXPECT_GE(capacity, 1u);

    speaker.clearTentative(false);
    speaker.modifyTentativeSegments(
        [&capacity](std::vector<DiarizerSegment>& list) { capacity = list.capacity(); });
    // Clearing a vector alone keeps its storage, so a capacity of 0 shows that the storage was
    // given up as well.
    EXPECT_EQ(capacity, 0u);
}

TEST_F(DiarizerSpeakerTests, SnapshotsCarryNoIdAndRestoreUnderANewOne) {
    speaker.rename("Ada");
    const DiarizerSpeaker::Snapshot snapshot = speaker.takeSnapshot();
    const DiarizerSpeaker restored(snapshot);
    // Two speakers may hold the same state, but never share an id through a snapshot.
    EXPECT_NE(restored.id(), speaker.id());
    EXPECT_EQ(restored.takeSnapshot(), snapshot);
    EXPECT_EQ(restored.name(), "Ada");
    EXPECT_EQ(restored.index(), 2);
}

TEST_F(DiarizerSpeakerTests, RollbackRestoresSlotAndListsAndTheNameUnlessKept) {
    speaker.rename("Ada");
    const DiarizerSpeaker::Snapshot snapshot = speaker.takeSnapshot();
    const Uuid id = speaker.id();

    speaker.rename("Grace");
    speaker.reassign(0);
    speaker.append(segment(90, 99, true));
    // True keeps the current name, so "Grace" survives while the slot returns to 2 and the segment
    // 90-99 disappears.
    speaker.rollback(snapshot, true);
    EXPECT_EQ(speaker.name(), "Grace");
    EXPECT_EQ(speaker.index(), 2);
    EXPECT_EQ(speaker.finalizedSegments(), snapshot.finalizedSegments);
    EXPECT_EQ(speaker.tentativeSegments(), snapshot.tentativeSegments);

    // The same snapshot is used a second time, so a rollback must leave it intact. Now the name
    // goes back to "Ada" too, and the id stays the same throughout.
    speaker.rollback(snapshot, false);
    EXPECT_EQ(speaker.takeSnapshot(), snapshot);
    EXPECT_EQ(speaker.id(), id);
}

TEST(DiarizerSpeakerIdentityTests, KeepsAGivenIdAndDrawsNewOnesOtherwise) {
    const Uuid id = Uuid::random();
    const DiarizerSpeaker given(id, 1, "Ada");
    EXPECT_EQ(given.id(), id);
    EXPECT_FALSE(given.hasSegments());
    // Same slot, no id given: each construction draws a fresh one.
    EXPECT_NE(DiarizerSpeaker(1).id(), DiarizerSpeaker(1).id());
}

} // namespace
} // namespace kestrune
