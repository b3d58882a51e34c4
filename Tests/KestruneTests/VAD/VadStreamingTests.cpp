/*
 * Drives VadManager's streaming calls with in-process models whose probabilities a test picks, so
 * the audio itself has no say in the events. The caller owns the stream state: a call takes one
 * and returns the next, and stream() hands it on from chunk to chunk. Expected positions are
 * sample counts built from 4096-sample chunks and a padding of 1600, turned into seconds at 16000
 * samples each. The last two tests call the manager directly, to see the model's inputs and a step
 * that throws.
 */
#include "Kestrune/VAD/VadError.h"
#include "Kestrune/VAD/VadManager.h"
#include "VadTestModels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace kestrune {
namespace {
namespace vadStreamingTests {

// High enough to start speech; 0.8 is not, as a later test shows.
constexpr float speech = 0.9f;
constexpr float silence = 0.0f;

// Feeds chunks of 4096 samples to a detector whose model answers with the
// given probabilities, one per chunk, and collects the events.
struct StreamRun {
    // One entry per chunk, empty where the chunk brought no event, so an index here is a chunk
    // number counted from 0.
    std::vector<std::optional<VadStreamEvent>> events;
    VadStreamState finalState;
};

StreamRun stream(const std::vector<float>& probabilities, bool returnSeconds = false,
                 int timeResolution = 1, const VadSegmentationConfig& config = {}) {
    // The scripted model uses up its answers call by call, so each run needs a manager of its own.
    VadManager manager(VadConfig{}, test::probabilitySequenceModel(probabilities));
    StreamRun run{{}, VadManager::makeStreamState()};
    const std::vector<float> chunk(4096, 0.0f);
    for (std::size_t index = 0; index < probabilities.size(); ++index) {
        const VadStreamResult result = manager.processStreamingChunk(chunk, run.finalState, config,
                                                                     returnSeconds, timeResolution);
        // Not-a-number never equals itself, so a plain float comparison would fail for the runs
        // that feed one.
        EXPECT_THAT(result.probability, testing::NanSensitiveFloatEq(probabilities[index]));
        run.events.push_back(result.event);
        // Without this hand-over every chunk would be judged as the first of a new stream.
        run.finalState = result.state;
    }
    return run;
}

std::vector<VadStreamEvent> eventsOf(const StreamRun& run) {
    std::vector<VadStreamEvent> events;
    for (const std::optional<VadStreamEvent>& event : run.events) {
        if (event) {
            events.push_back(*event);
        }
    }
    return events;
}

TEST(VadStreaming, SpeechFromTheFifthChunkStartsAtItsFirstSampleLessThePadding) {
    const std::vector<float> probabilities{silence, silence, silence, silence, speech};
    struct Case {
        bool returnSeconds;
        int resolution;
        std::optional<double> time;
    };
    // 14784 samples are 0.924 s, which rounds to 0.92 at two decimals and to 1.0 at none.
    const Case cases[] = {
        {false, 2, std::nullopt}, {true, 2, 0.92}, {true, 0, 1.0}, {true, 3, 0.924}};
    for (const Case& entry : cases) {
        const StreamRun run = stream(probabilities, entry.returnSeconds, entry.resolution);
        ASSERT_TRUE(run.events.back().has_value());
        EXPECT_EQ(run.events.back()->kind, VadStreamEvent::Kind::speechStart);
        // The fifth chunk begins at 4 * 4096 = 16384; less 1600 that is 14784.
        EXPECT_EQ(run.events.back()->sampleIndex, 14784);
        if (entry.time) {
            ASSERT_TRUE(run.events.back()->time.has_value());
            EXPECT_DOUBLE_EQ(*run.events.back()->time, *entry.time);
        } else {
            EXPECT_FALSE(run.events.back()->time.has_value());
        }
        EXPECT_TRUE(run.finalState.triggered);
        EXPECT_EQ(run.finalState.processedSamples, 5 * 4096);
    }
}

TEST(VadStreaming, TheFirstChunkStartsAtSampleZero) {
    // Taking off the padding would give -1600, so the start is held at 0. The second speech chunk
    // brings no second start.
    const StreamRun run = stream({speech, speech});
    EXPECT_THAT(eventsOf(run), testing::ElementsAre(VadStreamEvent{
                                   VadStreamEvent::Kind::speechStart, 0, std::nullopt}));
}

TEST(VadStreaming, SpeechEndsAtTheFourthSilentChunk) {
    const StreamRun threeSilent = stream({speech, silence, silence, silence});
    EXPECT_EQ(eventsOf(threeSilent).size(), 1u);
    EXPECT_TRUE(threeSilent.finalState.triggered);
    // This marks the end of the first silent chunk, not its beginning. The third silent chunk ends
    // at 16384, only 8192 later, which is too short to end the speech.
    EXPECT_EQ(threeSilent.finalState.tempEndSample, 8192);

    // The silence was first seen when 8192 samples had come in; the fourth
    // silent chunk ends at 20480, 12288 later.
    const StreamRun fourSilent = stream({speech, silence, silence, silence, silence, speech});
    // The end lands on 5696: the silent chunk began one chunk before 8192, at 4096, and the
    // padding adds 1600. The next start is 20480 - 1600 = 18880.
    EXPECT_THAT(
        eventsOf(fourSilent),
        testing::ElementsAre(
            VadStreamEvent{VadStreamEvent::Kind::speechStart, 0, std::nullopt},
            VadStreamEvent{VadStreamEvent::Kind::speechEnd, 8192 + 1600 - 4096, std::nullopt},
            VadStreamEvent{VadStreamEvent::Kind::speechStart, 5 * 4096 - 1600, std::nullopt}));
    EXPECT_TRUE(fourSilent.events[4].has_value());
}

TEST(VadStreaming, BetweenTheThresholdsNothingChanges) {
    // 0.75 and not-a-number neither end the silence count begun at 8192 nor
    // restart it: the fourth chunk after it still ends the speech.
    const StreamRun run = stream({speech, silence, 0.75f, std::nanf(""), silence, silence});
    ASSERT_TRUE(run.events[4].has_value());
    EXPECT_EQ(*run.events[4],
              (VadStreamEvent{VadStreamEvent::Kind::speechEnd, 8192 + 1600 - 4096, std::nullopt}));
    EXPECT_FALSE(run.finalState.triggered);
    // Between the thresholds never starts speech either.
    EXPECT_TRUE(eventsOf(stream({0.8f, 0.75f, std::nanf("")})).empty());
    // Speech clears a silence under way.
    EXPECT_FALSE(stream({speech, silence, speech}).finalState.tempEndSample.has_value());
}

TEST(VadStreaming, TheModelStateAndSampleCountAreCarried) {
    std::vector<float> contexts;
    VadManager manager(VadConfig{}, test::scriptedVadModel([&](const ml::TensorViewMap& inputs) {
                           // The context samples come before the new ones in the input, so its
                           // first value tells which context the step was given.
                           contexts.push_back(
                               static_cast<const float*>(inputs.at("audio_input").data)[0]);
                           return 0.0f;
                       }));
    VadStreamState state = VadManager::makeStreamState();
    state =
        manager.processStreamingChunk(std::vector<float>(1000, 0.5f), state, {}, false, 1).state;
    state =
        manager.processStreamingChunk(std::vector<float>(300, 0.25f), state, {}, false, 1).state;
    // Both chunks are shorter than the 4096 samples the model takes, yet the count grows by their
    // real lengths, 1000 + 300.
    EXPECT_EQ(state.processedSamples, 1300);
    EXPECT_THAT(contexts, testing::ElementsAre(0.0f, 0.5f));
    EXPECT_THAT(state.modelState.context, testing::Each(0.25f));
}

TEST(VadStreaming, AFailedStepLeavesTheStreamWhereItWas) {
    VadManager manager(VadConfig{}, test::failingVadModel("no luck"));
    const VadStreamState state = VadManager::makeStreamState();
    EXPECT_THROW(manager.processStreamingChunk(std::vector<float>(4096, 0.1f), state, {}, true, 2),
                 VadError);
    // A throwing call returns no result, so the caller still holds the state it passed in.
    EXPECT_EQ(state, VadStreamState::initial());
}

} // namespace vadStreamingTests
} // namespace
} // namespace kestrune
