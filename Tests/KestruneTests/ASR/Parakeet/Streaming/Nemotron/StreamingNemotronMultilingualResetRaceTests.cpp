/*
 * Pits a reset from the test thread against an utterance that a driver thread is transcribing, for
 * a stateless and a stateful encoder. Managers share one set of echoing models, whose gate can
 * hold a chosen model call; while the call is held the manager is reset, then the call is let go
 * and the driver joined. The same manager then transcribes a second utterance, and its text,
 * timings, statistics and stream state must equal those of a manager that heard nothing before.
 */
#include "ASR/Parakeet/Streaming/Nemotron/EchoingMultilingualModels.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronStagedChunkEncoder.h"
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/StreamingNemotronMultilingualAsrManager.h"
#include "Support/EnvironmentOverride.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace kestrune {
namespace {
namespace streamingNemotronMultilingualResetRaceTests {

using Manager = StreamingNemotronMultilingualAsrManager;
using test::EchoingMultilingualModels;

// The loop condition tests the optional before reading it, so an absent array gives an empty
// vector and compares equal to another absent one.
std::vector<double> values(const std::optional<ml::MLMultiArray>& array) {
    std::vector<double> result;
    for (std::int64_t index = 0; array && index < array->count(); ++index) {
        result.push_back(array->value(index));
    }
    return result;
}

// Everything an utterance leaves behind: its transcript and the stream
// state it ends in.
struct Utterance {
    std::string text;
    std::vector<TokenTiming> timings;
    Manager::DecodeStats stats;
    std::optional<std::string> language;
    std::int64_t frameBase = 0;
    std::vector<double> cacheTime;
    std::vector<double> cacheLen;
    std::vector<double> hState;
    std::int32_t lastToken = 0;
    std::vector<double> encoderContext;

    // Compares member by member and exactly, floating point included, so a field added here joins
    // the check by itself.
    friend bool operator==(const Utterance&, const Utterance&) = default;
    friend std::ostream& operator<<(std::ostream& stream, const Utterance& utterance) {
        return stream << '"' << utterance.text << "\" from " << utterance.stats.tokenCount
                      << " tokens of " << utterance.stats.processedChunks << " chunks";
    }
};

// The stream state is read after the finish, so the comparison also covers what the padded last
// chunk left in the caches.
Utterance transcribe(Manager& manager, const std::vector<float>& samples) {
    manager.process(samples);
    Utterance utterance;
    Manager::FinishResult result = manager.finishWithTokenTimings();
    utterance.text = std::move(result.text);
    utterance.timings = std::move(result.timings);
    utterance.stats = manager.lastDecodeStats();
    utterance.language = manager.detectedLanguage();
    utterance.frameBase = manager.absoluteFrameBase();
    const Manager::StreamState state = manager.streamState();
    utterance.cacheTime = values(state.cacheTime);
    utterance.cacheLen = values(state.cacheLen);
    utterance.hState = values(state.hState);
    utterance.lastToken = state.lastToken;
    // A stateless encoder has no such state; its context then stays empty on both sides of a
    // comparison.
    if (state.encoderState) {
        utterance.encoderContext = values(state.encoderState->multiArray("context"));
    }
    return utterance;
}

// One utterance is cut off by a reset from another thread while one of its
// model calls runs; the next utterance must come out as a recognizer that
// never heard the first one hears it. Stateless and stateful encoders.
class StreamingNemotronMultilingualResetRaceTests : public testing::TestWithParam<bool> {
protected:
    // Both overrides are declared before the models, so they are in place when the models are
    // built and outlive them.
    test::EnvironmentOverride tripleStage_{NemotronStagedChunkEncoder::disableVariable,
                                           std::nullopt};
    test::EnvironmentOverride speculative_{Manager::smartSpeculativeVariable, std::nullopt};
    EchoingMultilingualModels models_{GetParam()};
    // Chunks and a short tail, which the finish pads to a chunk.
    static std::vector<float> withTail(std::initializer_list<float> chunks, float tail) {
        std::vector<float> samples = EchoingMultilingualModels::audio(chunks);
        samples.insert(samples.end(), 100, tail);
        return samples;
    }
    // Naming the tag <de> and four words; then five words and no language.
    const std::vector<float> cutOff_ = withTail({7, 5, 3, 1}, 2);
    const std::vector<float> next_ = withTail({0, 0, 0, 0}, 1);
};

TEST_P(StreamingNemotronMultilingualResetRaceTests,
       AResetDuringAnyModelCallLeavesNothingOfTheOldUtterance) {
    const SharedNemotronMultilingualModels shared = models_.set();
    test::ModelCallGate& gate = models_.gate();
    const auto freshRecognizer = [&shared] {
        auto manager = std::make_unique<Manager>();
        manager->loadFromShared(shared);
        return manager;
    };
    const Utterance fresh = transcribe(*freshRecognizer(), next_);
    // The gate counts the calls of all managers on the shared set, hence the difference. The
    // transcript of this run is dropped; it only measures how many calls there are to hold.
    const int before = gate.calls();
    transcribe(*freshRecognizer(), cutOff_);
    const int callsOfCutOff = gate.calls() - before;
    // A chunk names the token of its value plus the number of chunks before it: 0+0, 0+1, 0+2,
    // 0+3, and for the tail 1+4 = 5. A counter left over from the old utterance would shift these
    // words.
    ASSERT_EQ(fresh.text, "null eins zwei drei f\u00fcnf");
    ASSERT_EQ(fresh.language, std::nullopt);
    // Also keeps the modulus below from being zero.
    ASSERT_GT(callsOfCutOff, 8);

    // Each round holds another of the cut-off utterance's calls, the staged
    // encoder's and the finish's among them.
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::unique_ptr<Manager> recognizer = freshRecognizer();
        Manager& manager = *recognizer;
        // Armed before the driver starts, so that even its first call can be held. The index
        // wraps: with 20 calls, round 23 would hold index 3.
        gate.holdCall(round % callsOfCutOff);
        std::string failure;
        std::thread driver([&manager, &failure, this] {
            // An exception that left the thread function would terminate the whole test program,
            // so it is carried out as text and read after the join.
            try {
                transcribe(manager, cutOff_);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        });
        const bool held = gate.awaitHeld();
        if (held) {
            // The gate is released after this returns, so the reset has to get through while the
            // model call is still pending.
            manager.reset();
        }
        gate.release();
        driver.join();
        // Asserted only after release and join: a failed ASSERT returns from the test, and
        // destroying a thread that is still joinable terminates the program.
        ASSERT_TRUE(held);
        ASSERT_EQ(failure, "");
        ASSERT_EQ(transcribe(manager, next_), fresh);
    }
}

INSTANTIATE_TEST_SUITE_P(Encoders, StreamingNemotronMultilingualResetRaceTests,
                         testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Stateful" : "Stateless");
                         });

} // namespace streamingNemotronMultilingualResetRaceTests
} // namespace
} // namespace kestrune
