#include "Kestrune/TTS/PocketTTS/PocketTTSError.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsModelStoreContext.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsSessionSetup.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsSynthesis.h"
#include "KestruneTests/Support/RecordingLogSink.h"
#include "PocketStatePack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace kestrune::PocketTtsSynthesizer {
namespace {

using testing::Contains;
using testing::StartsWith;

std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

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

    test::PocketStatePack pack_{"pocket-state-setup"};
    PocketTtsModelStore store_{PocketTtsLanguage::english, pack_.root(), PocketTtsPrecision::int8,
                               PocketTtsModelPlacement::aneState};
};

TEST_F(PocketTtsStateSetupTests, TheStatefulPlacementGetsAStartedStatefulSession) {
    const auto logs = test::RecordingLogSink::install();
    const PocketTtsVoiceData voice = store_.voiceData("alba");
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
    for (const AudioFrame& frame : first) {
        EXPECT_EQ(frame.utteranceIndex, 0);
    }
    // Reading a few frames and leaving stops the session without error.
    const AudioFrameStream frames = stream();
    EXPECT_EQ(frames.next(), first.at(0));
    frames.close();
    EXPECT_FALSE(frames.next().has_value());
}

} // namespace
} // namespace kestrune::PocketTtsSynthesizer
