/*
 * Checks how a timeline ties speaker objects to slots: who appears when a slot speaks, and what
 * reset, rebuild, snapshot, rollback, upsert and removal do to the objects, their segment lists
 * and the per-slot scratches. The fixture tests start from one prepared four-slot state and then
 * compare object identity, lists and cursor separately, since an operation may keep one and
 * discard another. Further tests compare the constructors with rebuild, and use a counting
 * subclass to see which overridable steps the public operations go through.
 */
#include "DiarizerTimelineTestSupport.h"
#include "Kestrune/Diarizer/DiarizerTimeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using test::identicalSnapshots;
using test::sameSpans;
using test::spansOf;
using FrameSettings = DiarizerTimelineConfig::FrameSettings;

constexpr float high = 0.9f;
constexpr float low = 0.1f;

// Four slots; slot 0 speaks in frames 0-1 (finalized), slot 2 from frame 3
// on (still open); slot 3 holds a named speaker without segments.
class DiarizerTimelineSpeakerTests : public testing::Test {
protected:
    // Four finalized frames of four values each, then one tentative frame. Slot 2 is high in
    // finalized frame 3 and tentative frame 4, so its open run reads as [3, 5) while the finalized
    // cursor stands at 4.
    DiarizerTimelineSpeakerTests() {
        timeline.upsertSpeaker(std::string("Enrolled"), 3);
        timeline.addPredictions(
            {
                high,
                low,
                low,
                low, //
                high,
                low,
                low,
                low, //
                low,
                low,
                low,
                low, //
                low,
                low,
                high,
                low,
            },
            {low, low, high, low});
    }

    // Throws std::out_of_range for a slot without a speaker, so a wrong assumption ends the test
    // instead of yielding a null pointer. The returned shared_ptr keeps the speaker alive after
    // the timeline drops it.
    std::shared_ptr<DiarizerSpeaker> at(int slot) const { return timeline.speakers().at(slot); }

    DiarizerTimeline timeline{DiarizerTimelineConfig(FrameSettings{.numSpeakers = 4})};
};

TEST_F(DiarizerTimelineSpeakerTests, SpeakersAppearInTheSlotsThatSpeak) {
    const DiarizerTimeline::SpeakerMap speakers = timeline.speakers();
    // Slot 1 stays low throughout and so has no speaker; slot 3 counts although it never spoke.
    ASSERT_EQ(speakers.size(), 3u);
    EXPECT_TRUE(sameSpans(spansOf(at(0)->finalizedSegments()), {{0, 0, 2, high}}));
    EXPECT_TRUE(sameSpans(spansOf(at(2)->tentativeSegments()), {{2, 3, 5, high}}));
    EXPECT_EQ(at(3)->name(), "Enrolled");
    EXPECT_FALSE(at(3)->hasSegments());
    EXPECT_TRUE(timeline.hasSegments());
    EXPECT_EQ(timeline.speakerCapacity(), 4);
}

TEST_F(DiarizerTimelineSpeakerTests, ResetKeepsAllOrNoSpeakersWithEmptiedLists) {
    const auto slot0 = at(0);
    timeline.reset(true);
    EXPECT_EQ(timeline.speakers().size(), 3u);
    // Pointer comparison: reset(true) empties the existing object instead of putting a new one in
    // the slot.
    EXPECT_EQ(at(0), slot0);
    EXPECT_FALSE(timeline.hasSegments());
    EXPECT_EQ(timeline.numFrames(), 0);
    EXPECT_TRUE(timeline.finalizedPredictions().empty());
    EXPECT_TRUE(timeline.tentativePredictions().empty());
    // One default scratch for each slot, so no run open before the reset can continue after it.
    EXPECT_EQ(timeline.takeSnapshot().scratches, std::vector<DiarizerTimeline::SegmentScratch>(4));

    timeline.reset(false);
    EXPECT_TRUE(timeline.speakers().empty());
}

TEST_F(DiarizerTimelineSpeakerTests, ResetKeepsTheSpeakersThePredicateChooses) {
    std::vector<int> seenWithSegments;
    timeline.resetKeepingSpeakersWhere([&seenWithSegments](const DiarizerSpeaker& speaker) {
        if (speaker.hasSegments()) {
            seenWithSegments.push_back(speaker.index());
        }
        return speaker.name().has_value() || speaker.index() == 2;
    });
    // The predicate still sees the segments of slots 0 and 2, so it has to run before the lists
    // are emptied. It then drops slot 0, which is unnamed, and keeps 2 by index and 3 by name.
    EXPECT_EQ(seenWithSegments, (std::vector<int>{0, 2}));
    const DiarizerTimeline::SpeakerMap speakers = timeline.speakers();
    ASSERT_EQ(speakers.size(), 2u);
    EXPECT_TRUE(speakers.contains(2));
    EXPECT_TRUE(speakers.contains(3));
    EXPECT_FALSE(timeline.hasSegments());
    EXPECT_EQ(timeline.numFinalizedFrames(), 0);
}

TEST_F(DiarizerTimelineSpeakerTests, RebuildRecomputesFromPredictionsAndReportsFromFrameZero) {
    // Two finalized frames and one tentative frame for four slots; slot 1 alone speaks, in frames
    // 0 and 2.
    const std::vector<float> finalized = {low, high, low, low, low, low, low, low};
    const std::vector<float> tentative = {low, high, low, low};
    // Keeps the speakers and leaves the input incomplete, so the last frame stays tentative.
    // Numbering restarts at 0 even though the fixture had already finalized four frames.
    const DiarizerTimelineUpdate update = timeline.rebuild(finalized, tentative, true, false);
    EXPECT_EQ(update.chunkResult.startFrame(), 0);
    EXPECT_EQ(update.chunkResult.finalizedFrameCount(), 2);
    EXPECT_EQ(update.chunkResult.tentativeFrameCount(), 1);
    EXPECT_TRUE(sameSpans(spansOf(update.finalizedSegments), {{1, 0, 1, high}}));
    EXPECT_TRUE(sameSpans(spansOf(update.tentativeSegments), {{1, 2, 3, high}}));

    EXPECT_EQ(timeline.numFinalizedFrames(), 2);
    EXPECT_EQ(timeline.finalizedPredictions(), finalized);
    EXPECT_EQ(timeline.tentativePredictions(), tentative);
    // Kept speakers lost their segments; slot 1 is new.
    EXPECT_FALSE(at(0)->hasSegments());
    EXPECT_EQ(at(3)->name(), "Enrolled");
    // segmentCount takes both lists together: finalized [0, 1) and tentative [2, 3).
    EXPECT_EQ(at(1)->segmentCount(), 2u);

    // Now the speakers are not kept and the input is complete. Slots 0, 2 and 3 disappear, the
    // tentative frame joins the finalized ones (2 + 1 = 3), and the run reaching the last frame
    // lands in the finalized list.
    timeline.rebuild(finalized, tentative, false, true);
    EXPECT_EQ(timeline.speakers().size(), 1u);
    EXPECT_EQ(timeline.numFinalizedFrames(), 3);
    EXPECT_EQ(timeline.numTentativeFrames(), 0);
    EXPECT_EQ(at(1)->finalizedSegmentCount(), 2u);
}

TEST(DiarizerTimelineConstructionTests, PredictionConstructorsBuildAsRebuildDoes) {
    const DiarizerTimelineConfig config{
        FrameSettings{.numSpeakers = 2, .minFramesOff = 1, .maxStoredFrames = 3}};
    const std::vector<float> finalized = {high, low, high, low, low, high, low, high, low, low};
    const std::vector<float> tentative = {high, high, low, high};

    DiarizerTimeline rebuilt{config};
    // Gives the rebuilt timeline a speaker that a newly constructed one can't have; the snapshots
    // match only if rebuild without keeping removes it.
    rebuilt.upsertSpeaker(std::string("Dropped"), 1);
    rebuilt.rebuild(finalized, tentative, false, false);
    const DiarizerTimeline built{finalized, tentative, config, false};
    EXPECT_TRUE(identicalSnapshots(built.takeSnapshot(), rebuilt.takeSnapshot()));
    // Ten values are five frames of two slots; the bound of three stored frames leaves 3 * 2 = 6
    // values.
    EXPECT_EQ(built.finalizedPredictions().size(), 6u);

    std::vector<float> all = finalized;
    all.insert(all.end(), tentative.begin(), tentative.end());
    rebuilt.rebuild(all, {}, false, true);
    const DiarizerTimeline complete{all, config, true};
    EXPECT_TRUE(identicalSnapshots(complete.takeSnapshot(), rebuilt.takeSnapshot()));
    // 10 + 4 values for two slots make 7 frames. The cursor counts them all, however few remain
    // stored.
    EXPECT_EQ(complete.numFinalizedFrames(), 7);
}

TEST_F(DiarizerTimelineSpeakerTests, RestoringASnapshotGivesNewSpeakerObjects) {
    const DiarizerTimeline::Snapshot snapshot = timeline.takeSnapshot();
    DiarizerTimeline restored{DiarizerTimeline::ConfiguredSnapshot{timeline.config(), snapshot}};
    EXPECT_TRUE(identicalSnapshots(restored.takeSnapshot(), snapshot));
    for (const auto& [slot, speaker] : restored.speakers()) {
        // identicalSnapshots passes over ids, so this checks separately that the restored timeline
        // shares no speaker identity with the source.
        EXPECT_NE(speaker->id(), at(slot)->id());
    }

    // Both continue identically from the restored state.
    const auto next = timeline.addPredictions({low, low, low, low}, {});
    const auto restoredNext = restored.addPredictions({low, low, low, low}, {});
    EXPECT_TRUE(
        sameSpans(spansOf(restoredNext.finalizedSegments), spansOf(next.finalizedSegments)));

    // With storeSegments off the snapshot's speakers are left out, while its cursor and
    // predictions are still taken over.
    DiarizerTimelineConfig withoutSegments = timeline.config();
    withoutSegments.storeSegments = false;
    const DiarizerTimeline bare{snapshot, withoutSegments};
    EXPECT_TRUE(bare.speakers().empty());
    EXPECT_EQ(bare.numFinalizedFrames(), 4);
    EXPECT_EQ(bare.tentativePredictions(), snapshot.tentativePredictions);
}

TEST_F(DiarizerTimelineSpeakerTests, RollbackWithoutKeepingReturnsTheExactEarlierState) {
    const DiarizerTimeline::Snapshot snapshot = timeline.takeSnapshot();
    const DiarizerTimeline::SpeakerMap objects = timeline.speakers();

    // Slot 1 starts to speak here and so gains a speaker the snapshot doesn't know; the tentative
    // frame also changes the remaining slots.
    timeline.addPredictions({low, high, low, low, low, high, high, low}, {high, high, high, high});
    at(3)->rename("Renamed");
    ASSERT_TRUE(timeline.speakers().contains(1));
    timeline.rollback(snapshot, false);

    EXPECT_TRUE(identicalSnapshots(timeline.takeSnapshot(), snapshot));
    EXPECT_FALSE(timeline.speakers().contains(1));
    for (const auto& [slot, speaker] : timeline.speakers()) {
        // State is written back into the objects already in the slots, so a pointer a caller holds
        // stays current after the rollback.
        EXPECT_EQ(speaker, objects.at(slot));
    }
}

TEST_F(DiarizerTimelineSpeakerTests, RollbackKeepingSpeakersKeepsNewOnesAndCurrentNames) {
    const DiarizerTimeline::Snapshot snapshot = timeline.takeSnapshot();
    timeline.addPredictions({low, high, low, low, low, low, low, low}, {});
    at(3)->rename("Renamed");
    const auto added = at(1);
    // With true, the rollback restores cursor and scratches but leaves later speakers and names as
    // they are.
    timeline.rollback(snapshot, true);

    EXPECT_EQ(at(1), added);
    // Slot 1 keeps its segment from frame 4 even though the cursor is back at 4, so a kept speaker
    // can hold segments at or beyond the cursor.
    EXPECT_TRUE(added->hasSegments());
    EXPECT_EQ(at(3)->name(), "Renamed");
    EXPECT_EQ(at(0)->finalizedSegments(), snapshot.speakers.at(0).finalizedSegments);
    EXPECT_EQ(timeline.numFinalizedFrames(), 4);
    EXPECT_EQ(timeline.takeSnapshot().scratches, snapshot.scratches);
}

TEST_F(DiarizerTimelineSpeakerTests, RollbackDoesNotBringBackSpeakersRemovedSince) {
    const DiarizerTimeline::Snapshot snapshot = timeline.takeSnapshot();
    timeline.removeSpeaker(0, false);
    // The snapshot still lists slot 0, but a rollback restores only speakers present in the
    // timeline. Cursor and predictions don't depend on that and go back to four frames.
    timeline.rollback(snapshot, false);
    EXPECT_FALSE(timeline.speakers().contains(0));
    EXPECT_EQ(timeline.numFinalizedFrames(), 4);
}

TEST_F(DiarizerTimelineSpeakerTests, NamedSpeakersTakeTheGivenOrLowestFreeSlot) {
    // Leaves slots 1 and 2 free, so the next upsert without a slot has a choice and must take 1.
    timeline.removeSpeaker(2, false);
    const auto placed = timeline.upsertSpeaker(std::string("Ada"), std::nullopt);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->index(), 1);
    EXPECT_EQ(at(1), placed);

    // An occupied slot is renamed in place: same object, segments untouched.
    const auto renamed = timeline.upsertSpeaker(std::string("Grace"), 0);
    EXPECT_EQ(renamed, at(0));
    EXPECT_EQ(renamed->name(), "Grace");
    EXPECT_TRUE(renamed->hasSegments());

    // Takes slot 2, the last free one. From here an upsert without a slot finds no room and
    // returns null, as does one with a slot outside 0 to 3.
    EXPECT_NE(timeline.upsertSpeaker(std::nullopt, std::nullopt), nullptr);
    EXPECT_EQ(timeline.upsertSpeaker(std::string("Late"), std::nullopt), nullptr);
    EXPECT_EQ(timeline.upsertSpeaker(std::string("Bad"), -1), nullptr);
    EXPECT_EQ(timeline.upsertSpeaker(std::string("Bad"), 4), nullptr);
    EXPECT_EQ(timeline.speakers().size(), 4u);
}

TEST_F(DiarizerTimelineSpeakerTests, PlacingASpeakerCanTakeOverTheOpenSegment) {
    const auto previous = at(2);
    // Created with index 9 to show that placing it rewrites the index to that of its slot.
    const auto enrolled = std::make_shared<DiarizerSpeaker>(9, "Ada");
    EXPECT_EQ(timeline.upsertSpeaker(enrolled, 2, true), enrolled);
    EXPECT_EQ(at(2), enrolled);
    EXPECT_EQ(enrolled->index(), 2);
    EXPECT_TRUE(sameSpans(spansOf(enrolled->tentativeSegments()), {{2, 3, 5, high}}));
    EXPECT_FALSE(previous->hasSegments());

    // The run stays open and now lands on the new speaker.
    timeline.addPredictions({low, low, low, low, low, low, low, low}, {});
    // The run ends at 4, not 5: frame 4 was high only as a tentative frame and arrives low as a
    // finalized one.
    EXPECT_TRUE(sameSpans(spansOf(enrolled->finalizedSegments()), {{2, 3, 4, high}}));
}

TEST_F(DiarizerTimelineSpeakerTests, PlacingASpeakerWithoutTransferStartsTheSlotAfresh) {
    const auto previous = at(2);
    const auto enrolled = std::make_shared<DiarizerSpeaker>(2, "Ada");
    // Without transfer the earlier speaker keeps its segments and the slot's scratch is cleared.
    // The empty chunk below would otherwise rebuild the run [3, 5) as a tentative segment for the
    // new speaker.
    timeline.upsertSpeaker(enrolled, 2, false);
    EXPECT_FALSE(enrolled->hasSegments());
    EXPECT_TRUE(previous->hasSegments());

    const DiarizerTimelineUpdate update = timeline.addPredictions({}, {});
    EXPECT_TRUE(update.tentativeSegments.empty());
    EXPECT_EQ(timeline.takeSnapshot().scratches[2], DiarizerTimeline::SegmentScratch{});

    // A null speaker and a slot equal to the capacity are both turned down with null.
    EXPECT_EQ(timeline.upsertSpeaker(std::shared_ptr<DiarizerSpeaker>(), 1, false), nullptr);
    EXPECT_EQ(timeline.upsertSpeaker(std::make_shared<DiarizerSpeaker>(0), 4, false), nullptr);
}

TEST_F(DiarizerTimelineSpeakerTests, TransferLeavesOlderSegmentsWithThePreviousSpeaker) {
    // Slot 0's run is closed and finalized; its scratch is not speaking.
    const auto previous = at(0);
    const auto replacement = std::make_shared<DiarizerSpeaker>(0);
    // Transfer is requested, but it moves only what belongs to an open run, and here there is
    // none.
    timeline.upsertSpeaker(replacement, 0, true);
    EXPECT_FALSE(replacement->hasSegments());
    EXPECT_EQ(previous->finalizedSegmentCount(), 1u);
}

TEST_F(DiarizerTimelineSpeakerTests, RemovingASpeakerCanClearItsOpenRun) {
    // False removes the speaker but leaves the slot's scratch as it was.
    const auto removed = timeline.removeSpeaker(2, false);
    ASSERT_NE(removed, nullptr);
    EXPECT_FALSE(timeline.speakers().contains(2));
    // The run is still open: the next call gives the slot a new speaker.
    timeline.addPredictions({}, {});
    ASSERT_TRUE(timeline.speakers().contains(2));
    EXPECT_NE(at(2), removed);

    // True clears the scratch as well, so the empty call finds no run to report and creates no
    // speaker.
    timeline.removeSpeaker(2, true);
    EXPECT_TRUE(timeline.addPredictions({}, {}).tentativeSegments.empty());
    EXPECT_FALSE(timeline.speakers().contains(2));

    // An empty slot and slots outside the range return null.
    EXPECT_EQ(timeline.removeSpeaker(1, true), nullptr);
    EXPECT_EQ(timeline.removeSpeaker(-1, true), nullptr);
    EXPECT_EQ(timeline.removeSpeaker(4, true), nullptr);
}

// A timeline that counts the chunks it builds and the resets it runs,
// reached through the public operations.
class CountingTimeline : public DiarizerTimeline {
public:
    using DiarizerTimeline::DiarizerTimeline;

    int chunks = 0;
    int resets = 0;

protected:
    DiarizerTimelineUpdate _addChunkUnlocked(const DiarizerChunkResult& chunk) override {
        ++chunks;
        // Forwards to the base so that the timeline still does its work and the calls that follow
        // meet a normal state.
        return DiarizerTimeline::_addChunkUnlocked(chunk);
    }

    void _resetUnlocked(bool keepingSpeakers) override {
        ++resets;
        DiarizerTimeline::_resetUnlocked(keepingSpeakers);
    }
};

TEST(DiarizerTimelineOverrideTests, PublicOperationsDispatchToTheOverriddenSteps) {
    CountingTimeline timeline{DiarizerTimelineConfig(FrameSettings{})};
    // Calls go through a base reference, so the counters move only if the base's own code reaches
    // the steps by virtual dispatch.
    DiarizerTimeline& base = timeline;
    base.addPredictions({high, low}, {});
    base.addChunk(DiarizerChunkResult(2, {high}, 1, {}, 0));
    EXPECT_EQ(timeline.chunks, 2);

    base.reset(true);
    base.resetKeepingSpeakersWhere([](const DiarizerSpeaker&) { return true; });
    base.rebuild({high}, {}, false, true);
    // One each from reset, the predicate form and rebuild. Rebuild adds nothing to chunks, so an
    // override of _addChunkUnlocked doesn't see rebuilt frames.
    EXPECT_EQ(timeline.resets, 3);
    EXPECT_EQ(timeline.chunks, 2);
}

} // namespace
} // namespace kestrune
