/*
 * Builds sessions through makeSession and synthesizeStreaming against a model store on a small
 * test pack, and checks which kind of session each placement gives. The store has to be loaded
 * first, and makeSession has to run inside withModelStore; the first test pins the errors for
 * leaving out either step. After that a session is used without the store: texts are enqueued, the
 * session is finished, and its frames are drained. Log messages serve as evidence for the voice
 * prefill, which the frames alone do not reveal.
 */
#include "Kestrune/TTS/PocketTTS/PocketTTSError.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsModelStoreContext.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsSessionSetup.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsSynthesis.h"
#include "KestruneTests/Support/RecordingLogSink.h"
#include "PocketTestPack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace kestrune::PocketTtsSynthesizer {
namespace {

using testing::Contains;
using testing::StartsWith;

// Turns the outcome into a string, so that one EXPECT_EQ covers both the wrong message and the
// missing exception, which reads "no error".
std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

// Returns only when the stream has ended, so the session must have been finished or cancelled, or
// must end by itself.
std::vector<AudioFrame> drain(const Channel<AudioFrame>& frames) {
    std::vector<AudioFrame> read;
    while (std::optional<AudioFrame> frame = frames.next()) {
        read.push_back(std::move(*frame));
    }
    return read;
}

TEST(PocketTtsSessionSetupTests, SessionsNeedABoundAndLoadedStore) {
    const PocketTtsVoiceData voice;
    constexpr auto english = PocketTtsLanguage::english;
    const std::string unbound =
        "Processing failed: PocketTtsSynthesizer requires a model store context.";
    EXPECT_EQ(failure([&] { makeSession(voice, 0.7f, 1, english); }), unbound);
    EXPECT_EQ(failure([&] { makeStateSession(voice, 0.7f, 1, english, 50); }), unbound);

    // Neither store in this test gets a loadIfNeeded() call. Both placements have to report the
    // missing constants in the same words.
    PocketTtsModelStore keyValue(english, std::nullopt, PocketTtsPrecision::int8,
                                 PocketTtsModelPlacement::gpu);
    EXPECT_EQ(failure([&] {
                  withModelStore(keyValue, [&] { return makeSession(voice, 0.7f, 1, english); });
              }),
              "Model PocketTTS constants not loaded not found");
    PocketTtsModelStore stateful(english, std::nullopt, PocketTtsPrecision::int8,
                                 PocketTtsModelPlacement::aneState);
    EXPECT_EQ(failure([&] {
                  withModelStore(stateful, [&] { return makeSession(voice, 0.7f, 1, english); });
              }),
              "Model PocketTTS constants not loaded not found");
}

class PocketTtsStateSetupTests : public testing::Test {
protected:
    PocketTtsStateSetupTests() { store_.loadIfNeeded(); }

    // Declared before store_ because members are initialised in this order and store_ takes its
    // folder from pack_.root().
    test::PocketTestPack pack_{"pocket-state-setup"};
    PocketTtsModelStore store_{PocketTtsLanguage::english, pack_.root(), PocketTtsPrecision::int8,
                               PocketTtsModelPlacement::aneState};
};

TEST_F(PocketTtsStateSetupTests, TheStatefulPlacementGetsAStartedStatefulSession) {
    const auto logs = test::RecordingLogSink::install();
    const PocketTtsVoiceData voice = store_.voiceData("alba");
    // Only makeSession runs inside withModelStore; the enqueue, finish and drain below come after
    // it has returned.
    const std::shared_ptr<PocketTtsSession> session = withModelStore(
        store_, [&] { return makeSession(voice, 0.7f, 3, PocketTtsLanguage::english); });
    // Started already: the text is taken without any further step.
    session->enqueue("Hello there.");
    session->finish();
    const std::vector<AudioFrame> frames = drain(session->frames());
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().utteranceIndex, 0);
    EXPECT_THAT(logs.sink().messages("PocketTtsSession"),
                Contains(StartsWith("State KV prefilled to position ")));
}

TEST_F(PocketTtsStateSetupTests, StreamingSynthesisSpeaksThroughASession) {
    SynthesisOptions options;
    // A fixed seed makes the two streams below repeat each other, which the comparison with
    // first.at(0) relies on.
    options.seed = 8;
    const auto stream = [&] {
        return withModelStore(
            store_, [&] { return synthesizeStreaming("Hello there. Again.", "alba", options); });
    };
    std::vector<AudioFrame> first;
    {
        const AudioFrameStream frames = stream();
        while (std::optional<AudioFrame> frame = frames.next()) {
            first.push_back(std::move(*frame));
        }
    }
    ASSERT_FALSE(first.empty());
    // The text holds two sentences but is passed in one call, so it counts as a single utterance.
    for (const AudioFrame& frame : first) {
        EXPECT_EQ(frame.utteranceIndex, 0);
    }
    // Reading a few frames and leaving stops the session without error.
    const AudioFrameStream frames = stream();
    EXPECT_EQ(frames.next(), first.at(0));
    frames.close();
    EXPECT_FALSE(frames.next().has_value());
}

class PocketTtsKeyValueSetupTests : public testing::Test {
protected:
    PocketTtsKeyValueSetupTests() { store_.loadIfNeeded(); }

    std::shared_ptr<PocketTtsSession> session(const PocketTtsVoiceData& voice,
                                              std::optional<std::uint64_t> seed) {
        return withModelStore(
            store_, [&] { return makeSession(voice, 0.7f, seed, PocketTtsLanguage::english); });
    }

    // Two enqueued texts give utterance indices 0 and 1. finish() has to come before drain, which
    // would otherwise wait for further texts.
    static std::vector<AudioFrame> speak(const std::shared_ptr<PocketTtsSession>& session) {
        session->enqueue("Hello there.");
        session->enqueue("Again.");
        session->finish();
        return drain(session->frames());
    }

    test::PocketTestPack pack_{"pocket-kv-setup"};
    PocketTtsModelStore store_{PocketTtsLanguage::english, pack_.root(), PocketTtsPrecision::int8,
                               PocketTtsModelPlacement::ane};
};

TEST_F(PocketTtsKeyValueSetupTests, AShippedVoiceNeedsNoPredictionAndSeedsRepeat) {
    const auto logs = test::RecordingLogSink::install();
    const PocketTtsVoiceData voice = store_.voiceData("alba");
    const std::vector<AudioFrame> first = speak(session(voice, 12));
    // The voice's first layer holds three positions.
    EXPECT_THAT(logs.sink().messages("PocketTtsSynthesizer"),
                Contains("Session voice prefill at position 3"));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().utteranceIndex, 0);
    EXPECT_EQ(first.back().utteranceIndex, 1);
    // Whole frames are compared, indices included. For the other seed only the samples are, since
    // the indices of a first frame match whatever the seed.
    EXPECT_EQ(speak(session(voice, 12)), first);
    EXPECT_NE(speak(session(voice, 13)).at(0).samples, first.at(0).samples);
    // Without a seed, sessions differ.
    EXPECT_NE(speak(session(voice, std::nullopt)).at(0).samples,
              speak(session(voice, std::nullopt)).at(0).samples);
}

TEST_F(PocketTtsKeyValueSetupTests, AClonedVoiceIsConditionedOnceBosRowFirst) {
    PocketTtsVoiceData voice;
    voice.promptLength = 125;
    // The prompt is flat, with 1024 floats for each frame: 125 * 1024 = 128000 values.
    voice.audioPrompt.assign(125 * 1024, 0.25f);
    const auto logs = test::RecordingLogSink::install();
    const std::shared_ptr<PocketTtsSession> cloned = session(voice, 1);
    // One batched call of the BOS-before-voice row and the 125 frames.
    EXPECT_THAT(logs.sink().messages("PocketTtsSynthesizer"),
                Contains("Session voice prefill at position 126"));
    EXPECT_FALSE(speak(cloned).empty());

    voice.promptLength = 0;
    voice.audioPrompt.clear();
    // With no prompt frames the BOS row is left out as well, so the position is 0 and not 1. No
    // text is needed to see this, hence the immediate cancel.
    session(voice, 1)->cancel();
    EXPECT_THAT(logs.sink().messages("PocketTtsSynthesizer"),
                Contains("Session voice prefill at position 0"));
}

} // namespace
} // namespace kestrune::PocketTtsSynthesizer
