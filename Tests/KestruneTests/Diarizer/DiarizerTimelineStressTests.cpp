/*
 * Runs one writer against three reader threads on a shared timeline and checks what the readers
 * may rely on: the finalized cursor never goes back, a speaker's finalized list never shrinks, and
 * every segment is well formed. The writer streams chunks, renames speakers and finalizes before
 * it raises the done flag. Readers record into their own findings, which are examined after the
 * join.
 */
#include "Kestrune/Diarizer/DiarizerTimeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

constexpr int slots = 4;
constexpr int chunkFrames = 6;

// Each slot speaks in its own rhythm, so segments open, close and merge all
// the time.
std::vector<float> chunkPredictions(int chunk, int frames) {
    std::vector<float> predictions;
    for (int i = 0; i < frames; ++i) {
        // Numbered across the whole stream, so the two look-ahead frames taken from chunk + 1
        // equal the first two finalized frames of the next call.
        const int frame = chunk * chunkFrames + i;
        for (int slot = 0; slot < slots; ++slot) {
            // A slot is silent for slot + 2 frames, then speaks for twice as long. Slot 0 is
            // silent in frames 0-1, speaks in 2-5 and is silent again from 6.
            predictions.push_back((frame / (slot + 2)) % 3 == 0 ? 0.2f : 0.8f);
        }
    }
    return predictions;
}

struct ReaderFindings {
    bool cursorWentBack = false;
    bool finalizedListShrank = false;
    bool brokenSegment = false;
    std::size_t reads = 0;
};

void readUntilDone(const DiarizerTimeline& timeline, const std::atomic<bool>& done,
                   ReaderFindings& findings) {
    std::int64_t lastCursor = 0;
    // Keyed by the speaker object, which stays alive while it is a key.
    std::map<std::shared_ptr<DiarizerSpeaker>, std::size_t> finalizedCounts;
    while (!done.load()) {
        // Each query is a separate call, so the writer may add a chunk between two of them. The
        // checks therefore never compare the cursor with the lists.
        const std::int64_t cursor = timeline.numFinalizedFrames();
        findings.cursorWentBack |= cursor < lastCursor;
        lastCursor = cursor;
        for (const auto& [slot, speaker] : timeline.speakers()) {
            const std::vector<DiarizerSegment> finalized = speaker->finalizedSegments();
            // Starts at 0 for a speaker seen for the first time.
            std::size_t& seen = finalizedCounts[speaker];
            findings.finalizedListShrank |= finalized.size() < seen;
            seen = finalized.size();
            for (const auto& list : {finalized, speaker->tentativeSegments()}) {
                for (const DiarizerSegment& segment : list) {
                    findings.brokenSegment |=
                        segment.startFrame > segment.endFrame || segment.speakerIndex != slot;
                }
            }
            static_cast<void>(speaker->description());
            static_cast<void>(speaker->numSpeechFrames());
            static_cast<void>(speaker->lastSegment());
        }
        // At cursor 0 this asks for frame -1, a valid query for a frame that isn't there.
        static_cast<void>(timeline.probability(static_cast<int>(cursor % slots), cursor - 1));
        static_cast<void>(timeline.tentativeProbability(0, cursor));
        static_cast<void>(timeline.hasSegments());
        static_cast<void>(timeline.numFrames());
        ++findings.reads;
    }
}

TEST(DiarizerTimelineStressTests, ReadersSeeConsistentStateWhileChunksArrive) {
    DiarizerTimeline timeline{DiarizerTimelineConfig(DiarizerTimelineConfig::FrameSettings{
        .numSpeakers = slots, .minFramesOff = 1, .maxStoredFrames = 50})};
    std::atomic<bool> done{false};
    // Sized before any thread starts and never resized, since the readers hold references to its
    // elements.
    std::vector<ReaderFindings> findings(3);
    std::vector<std::thread> readers;
    for (ReaderFindings& finding : findings) {
        readers.emplace_back(readUntilDone, std::cref(timeline), std::cref(done),
                             std::ref(finding));
    }

    constexpr int chunks = 300;
    for (int chunk = 0; chunk < chunks; ++chunk) {
        timeline.addPredictions(chunkPredictions(chunk, chunkFrames),
                                chunkPredictions(chunk + 1, 2));
        if (chunk % 50 == 0) {
            // Chunks 0, 50, ... 250 name slots 0, 1, 2, 3, 0, 1.
            timeline.upsertSpeaker("Named " + std::to_string(chunk), chunk / 50 % slots);
        }
    }
    timeline.finalize();
    // Raised after finalize, so the readers also run alongside that step. The joins must come
    // before the findings are read, as those are plain fields.
    done = true;
    for (std::thread& reader : readers) {
        reader.join();
    }

    for (const ReaderFindings& finding : findings) {
        EXPECT_FALSE(finding.cursorWentBack);
        EXPECT_FALSE(finding.finalizedListShrank);
        EXPECT_FALSE(finding.brokenSegment);
    }
    // finalize promotes the two look-ahead frames of the last call: 300 * 6 + 2 = 1802.
    EXPECT_EQ(timeline.numFinalizedFrames(), chunks * chunkFrames + 2);
    EXPECT_EQ(timeline.speakers().size(), static_cast<std::size_t>(slots));
}

} // namespace
} // namespace kestrune
