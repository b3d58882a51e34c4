/*
 * Races one writer against one reader: the test thread streams audio into the diarizer and closes
 * the session while a second thread loops over the timeline until told to stop. Inside the loop
 * only facts that hold at any moment are checked; the final counts wait until the reader has been
 * joined.
 */
#include "Diarizer/Sortformer/SortformerTurnModel.h"
#include "Kestrune/Diarizer/Sortformer/SortformerDiarizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace kestrune {
namespace {

// Streams 20 ms pieces on this thread while another thread keeps reading the
// timeline, its speakers and the counters. Speakers change every two model
// steps, so slots fill, segments close and the cache compresses during the
// reads.
TEST(SortformerDiarizerStressTests, TimelineReadsRaceStreamingSafely) {
    const SortformerConfig config = SortformerConfig::defaultPreset();
    const auto log = std::make_shared<test::SortformerTurnModelLog>();
    SortformerDiarizer diarizer(config);
    diarizer.initialize(SortformerModels(
        config,
        test::sortformerTurnModel(config, 2, std::chrono::steady_clock::duration::zero(), log),
        0.0));
    std::vector<float> samples(16000 * 30);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.3f * float(std::sin(0.1 * double(i)));
    }

    // Both are atomic because two threads use them. The reader captures them and the diarizer by
    // reference, so they have to outlive it, which the join below ensures.
    std::atomic<bool> done = false;
    std::atomic<std::int64_t> reads = 0;
    std::thread reader([&] {
        while (!done) {
            DiarizerTimeline& timeline = diarizer.timeline();
            for (const auto& [slot, speaker] : timeline.speakers()) {
                EXPECT_EQ(speaker->index(), slot);
                EXPECT_GE(speaker->numSpeechFrames(), 0);
                for (const DiarizerSegment& segment : speaker->finalizedSegments()) {
                    EXPECT_LE(segment.startFrame, segment.endFrame);
                }
                // The results are dropped on purpose: these calls are here to overlap with the
                // writes.
                static_cast<void>(speaker->tentativeSegments());
                static_cast<void>(speaker->name());
            }
            EXPECT_GE(diarizer.numFramesProcessed(), 0);
            EXPECT_GE(timeline.numFinalizedFrames(), 0);
            ++reads;
        }
    });
    // 480000 samples make exactly 1500 pieces of 320, so subspan never runs past the end.
    for (std::size_t at = 0; at < samples.size(); at += 320) {
        diarizer.process(std::span(samples).subspan(at, 320), std::nullopt);
    }
    // Finalizing comes before done is set, so the reader is still running while the session
    // closes.
    diarizer.finalizeSession();
    done = true;
    reader.join();

    EXPECT_GT(reads.load(), 0);
    EXPECT_GE(diarizer.timeline().speakers().size(), 3u);
    // Finalizing leaves no frame tentative, so the two counters have to agree.
    EXPECT_EQ(diarizer.timeline().numFinalizedFrames(), diarizer.numFramesProcessed());
}

} // namespace
} // namespace kestrune
