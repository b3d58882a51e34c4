/*
 * Checks how the recognizer carries encoder context between chunks, either through cache arrays
 * passed in and out of a stateless encoder or through a state object that a stateful encoder
 * updates in place. The echoing models turn the context into words, so a lost, shared or stale
 * context shows up as a wrong transcript. The tests also read the stream state directly, to show
 * that two managers on one model set keep separate states and that a reset replaces the state.
 */
#include "ASR/Parakeet/Streaming/Nemotron/EchoingMultilingualModels.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronStagedChunkEncoder.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.h"
#include "Support/EnvironmentOverride.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kestrune {
namespace {
namespace streamingNemotronMultilingualStatefulEncoderTests {

using Manager = StreamingNemotronMultilingualAsrManager;
using test::EchoingMultilingualModels;

// The stateful encoder's counter, as the recognizer holds it.
float encoderContext(const Manager& manager) {
    // Dereferences the optional state unchecked, so call it only for a manager whose encoder is
    // stateful.
    return static_cast<float>(manager.streamState().encoderState->multiArray("context").value(0));
}

std::vector<float> values(const ml::MLMultiArray& array) {
    std::vector<float> result;
    for (std::int64_t index = 0; index < array.count(); ++index) {
        result.push_back(static_cast<float>(array.value(index)));
    }
    return result;
}

// The energy gate and the staged encoder are left at their defaults.
class StreamingNemotronMultilingualStatefulEncoderTests : public testing::Test {
protected:
    test::EnvironmentOverride tripleStage_{NemotronStagedChunkEncoder::disableVariable,
                                           std::nullopt};
    test::EnvironmentOverride speculative_{Manager::smartSpeculativeVariable, std::nullopt};
};

// One expected outcome per encoder kind. An empty context marks the stateless encoder, for which
// the checks on the encoder's own counter are skipped.
struct CarrierCase {
    const char* name;
    bool stateful;
    // Whether the chunks after the first were encoded ahead, off the
    // processing thread.
    bool encodedAhead;
    // The time cache and the encoder's counter after the three chunks.
    float cacheTime;
    std::optional<float> context;
};

class StreamingNemotronMultilingualContextCarrierTests
    : public StreamingNemotronMultilingualStatefulEncoderTests,
      public testing::WithParamInterface<CarrierCase> {};

TEST_P(StreamingNemotronMultilingualContextCarrierTests,
       EitherEncoderCarriesItsContextFromChunkToChunk) {
    EchoingMultilingualModels models(GetParam().stateful);
    const SharedNemotronMultilingualModels shared = models.set();
    EXPECT_EQ(shared.encoderIsStateful(), GetParam().stateful);
    Manager manager;
    manager.loadFromShared(shared);
    // The state exists as soon as the models are loaded, before the first audio.
    EXPECT_EQ(manager.streamState().encoderState.has_value(), GetParam().stateful);

    // Contexts 0, 1 and 2 name tokens 0, 1 and 7 (the tag <de>).
    manager.process(EchoingMultilingualModels::audio({0, 0, 5}));
    EXPECT_EQ(manager.finish(), "null eins");
    // The tag counts as a token although the text leaves it out: three tokens, but two words.
    EXPECT_EQ(manager.lastDecodeStats(), (Manager::DecodeStats{3, "de", 3}));

    const std::vector<test::EchoEncoderRun> runs = models.encoderRuns();
    ASSERT_EQ(runs.size(), 3U);
    for (std::size_t chunk = 0; chunk < runs.size(); ++chunk) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(runs[chunk].context, static_cast<float>(chunk));
        // Each run's cache length came back from the run before.
        EXPECT_EQ(runs[chunk].cacheLen, static_cast<float>(chunk + 1));
        // The test thread calls process, so it is the processing thread. Chunk 0 must run on it in
        // both cases; for chunks 1 and 2 the stateless row expects another thread, the stateful
        // row this one.
        const bool onProcessingThread = runs[chunk].thread == std::this_thread::get_id();
        EXPECT_EQ(onProcessingThread, chunk == 0 || !GetParam().encodedAhead);
    }
    const Manager::StreamState state = manager.streamState();
    // The runs were given lengths 1, 2 and 3, and the last one handed back 4.
    EXPECT_EQ(state.cacheLen->value(0), 4);
    // The three chunks are counted in one place or the other: the stateless encoder brings this
    // cache to 3, while the stateful one leaves it at 0 and has 3 in its own counter.
    EXPECT_EQ(values(*state.cacheTime), std::vector<float>(2, GetParam().cacheTime));
    if (GetParam().context) {
        EXPECT_EQ(encoderContext(manager), *GetParam().context);
        // Only the cache length is read back from a stateful encoder.
        EXPECT_EQ(values(*state.cacheChannel), std::vector<float>(4, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, StreamingNemotronMultilingualContextCarrierTests,
                         testing::Values(CarrierCase{"Stateless", false, true, 3, std::nullopt},
                                         CarrierCase{"Stateful", true, false, 0, 3.0F}),
                         [](const testing::TestParamInfo<CarrierCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(StreamingNemotronMultilingualStatefulEncoderTests,
       ConsumersOfOneSetRunTheEncoderOnStatesOfTheirOwn) {
    EchoingMultilingualModels models(true);
    const SharedNemotronMultilingualModels shared = models.set();
    Manager first;
    Manager second;
    first.loadFromShared(shared);
    second.loadFromShared(shared);
    // Different storage addresses show that the states are distinct, not two views of one buffer.
    EXPECT_NE(first.streamState().encoderState->multiArray("context").dataPointer(),
              second.streamState().encoderState->multiArray("context").dataPointer());

    // The first consumer runs two chunks and stays unfinished while the second starts, so a common
    // counter would already stand at 2 for the second one's only chunk.
    first.process(EchoingMultilingualModels::audio({0, 0}));
    second.process(EchoingMultilingualModels::audio({0}));
    // A state shared with the first consumer would have named "zwei".
    EXPECT_EQ(second.finish(), "null");
    EXPECT_EQ(first.finish(), "null eins");
    // The counters equal the chunks given, 2 and 1: with whole chunks there is no tail, and
    // finishing adds no encoder run.
    EXPECT_EQ(encoderContext(first), 2);
    EXPECT_EQ(encoderContext(second), 1);
}

TEST_F(StreamingNemotronMultilingualStatefulEncoderTests, AResetStartsTheEncoderOnAFreshState) {
    EchoingMultilingualModels models(true);
    Manager manager;
    manager.loadFromShared(models.set());
    const std::vector<float> samples = EchoingMultilingualModels::audio({0, 0});
    manager.process(samples);
    EXPECT_EQ(manager.finish(), "null eins");

    // Kept past the reset so that the old state can be compared with the new one and looked at
    // again after the next utterance.
    const ml::MLState used = *manager.streamState().encoderState;
    manager.reset();
    EXPECT_NE(manager.streamState().encoderState->multiArray("context").dataPointer(),
              used.multiArray("context").dataPointer());
    EXPECT_EQ(encoderContext(manager), 0);
    // The old state would have named "zwei drei".
    manager.process(samples);
    EXPECT_EQ(manager.finish(), "null eins");
    // The second utterance ran on the new state; had it gone on with the old one, this counter
    // would read 4.
    EXPECT_EQ(used.multiArray("context").value(0), 2);

    // This other reset must also bring the counter back to 0, from the 2 that the second utterance
    // left.
    manager.resetStates();
    EXPECT_EQ(encoderContext(manager), 0);
}

} // namespace streamingNemotronMultilingualStatefulEncoderTests
} // namespace
} // namespace kestrune
