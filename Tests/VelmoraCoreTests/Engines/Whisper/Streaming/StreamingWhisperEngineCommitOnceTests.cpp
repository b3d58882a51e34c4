/*
 * Drives the engine in its commit-once mode on a manual clock with scripted transcriptions.
 * Appended audio waits until a tick finds speech chunks that end clear of the last 0.5 s; these go
 * to the transcriber one after another, and their texts are joined into the confirmed text. Time
 * passes just through advance, which also delivers queued events, so a reply shows up after an
 * advance and not after an append.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperChunkingSupport.h"
#include "VelmoraCoreTests/Engines/Whisper/GeneratedSpeechAudio.h"
#include "VelmoraCoreTests/Engines/Whisper/ScriptedStreamingTranscriber.h"
#include "VelmoraCoreTests/Engines/Whisper/Streaming/StreamingWhisperEngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velmora {
namespace {

using test::ScriptedStreamingTranscriber;
using test::toneBursts;

std::vector<float> slice(const std::vector<float>& samples, const WhisperChunkPlan& chunk) {
    return {samples.begin() + chunk.offsetSamples,
            samples.begin() + chunk.offsetSamples + chunk.lengthSamples};
}

// The speech chunks the engine's planner finds in `audio`.
std::vector<WhisperChunkPlan> speechChunks(const std::vector<float>& audio) {
    // The padding has to equal the engine's: another value would shift the chunk bounds, and the
    // sample-for-sample comparisons would fail.
    WhisperSpeechChunkingConfiguration speech;
    speech.paddingDuration = 0.15;
    return WhisperChunkingSupport::speechAwareChunkPlan(audio, 16000.0, speech);
}

class StreamingWhisperEngineCommitOnceTest : public test::StreamingWhisperEngineFixture {
protected:
    // Appends `audio` as the microphone would deliver it, 0.1 s at a time.
    void feedInRealTime(StreamingWhisperEngine& engine, const Session& session,
                        const std::vector<float>& audio) {
        const auto step = static_cast<std::size_t>(samples(0.1));
        for (std::size_t offset = 0; offset < audio.size(); offset += step) {
            // The last block may be short: 40,960 samples make 25 blocks of 1,600 and one of 960,
            // which still takes a full 0.1 s.
            const std::size_t length = std::min(step, audio.size() - offset);
            engine.appendSamples(std::span(audio).subspan(offset, length), session);
            advance(0.1);
        }
    }

    // Two bursts of speech: 1.0–2.0 s and 3.0–3.6 s, in 5 s of audio.
    const std::vector<float> twoPhrases_ =
        toneBursts(samples(5.0), {{samples(1.0), samples(2.0)}, {samples(3.0), samples(3.6)}});
};

TEST_F(StreamingWhisperEngineCommitOnceTest,
       TranscribesEachPhraseOnceWhenItFallsBehindTheLiveEdge) {
    // The replies overlap in "at the station", which the confirmed text must hold just once.
    script_.setReply(ScriptedStreamingTranscriber::inTurn(
        {"we will meet at the station", "at the station tomorrow"}));
    const auto engine = makeEngine(Mode::commitOnce);
    const Session session = start(*engine);
    const auto chunks = speechChunks(twoPhrases_);
    ASSERT_EQ(chunks.size(), 2U);

    const auto firstEnd = chunks[0].offsetSamples + chunks[0].lengthSamples;
    // The first chunk ends at sample 34,560, so this feed stops at 40,960; less the lag of 8,000
    // that is 32,960, still before the chunk's end.
    const std::vector<float> untilFirstIsReady(twoPhrases_.begin(),
                                               twoPhrases_.begin() + firstEnd + samples(0.4));
    feedInRealTime(*engine, session, untilFirstIsReady);
    EXPECT_EQ(script_.callCount(), 0U) << "the phrase ends within the last 0.5 s";

    feedInRealTime(
        *engine, session,
        std::vector<float>(twoPhrases_.begin() + untilFirstIsReady.size(), twoPhrases_.end()));
    advance(4.0);
    ASSERT_EQ(script_.callCount(), 2U) << "each phrase once, however many ticks pass";
    EXPECT_EQ(script_.call(0).samples, slice(twoPhrases_, chunks[0]));
    EXPECT_EQ(script_.call(1).samples, slice(twoPhrases_, chunks[1]));
    EXPECT_EQ(engine->confirmedText(), "we will meet at the station tomorrow");
    EXPECT_EQ(engine->partialText(), "we will meet at the station tomorrow");
    EXPECT_EQ(engine->liveText(), QString());
}

TEST_F(StreamingWhisperEngineCommitOnceTest, ThirtyOneSecondsOfSpeechLeaveAsOneForcedSegment) {
    script_.setReply(ScriptedStreamingTranscriber::always("a long speech"));
    const auto engine = makeEngine(Mode::commitOnce);
    const Session session = start(*engine);
    const std::vector<float> speech = toneBursts(samples(31.0), {{0, samples(31.0)}});
    engine->appendSamples(speech, session);

    advance(0.4);
    ASSERT_EQ(script_.callCount(), 1U);
    // 31 s are 496,000 samples, over the 30 s cap of 480,000, so all but the newest 8,000 (0.5 s)
    // are forced out although the speech never pauses.
    EXPECT_EQ(script_.call(0).samples, std::vector<float>(speech.begin(), speech.end() - 8'000));
    EXPECT_EQ(engine->confirmedText(), "a long speech");
}

TEST_F(StreamingWhisperEngineCommitOnceTest, ATimedOutSegmentLosesTheRestOfItsBatch) {
    // No reply is scripted here, so the first call stays unanswered until the engine gives up on
    // it.
    const auto engine = makeEngine(Mode::commitOnce);
    const dantrel::test::LogCapture log(logCategory);
    const Session session = start(*engine);
    engine->appendSamples(twoPhrases_, session);

    advance(0.4);
    ASSERT_EQ(script_.callCount(), 1U);
    // The call began at 0.4 s; 7.9 s later it is still awaited, and the next 0.1 s completes the 8
    // s timeout.
    advance(7.9);
    EXPECT_FALSE(logged(log, QtCriticalMsg, "Commit-once segment timed out — skipping"))
        << "the timeout follows the chunk interval, not the tick";
    advance(0.1);
    EXPECT_TRUE(logged(log, QtCriticalMsg, "Commit-once segment timed out — skipping"));

    script_.setReply(ScriptedStreamingTranscriber::always("later"));
    // Both phrases left the buffer in one batch, so the second is gone as well: no later tick
    // finds it, even with a reply now at hand.
    advance(4.0);
    EXPECT_EQ(script_.callCount(), 1U);
    EXPECT_EQ(engine->confirmedText(), QString());
}

TEST_F(StreamingWhisperEngineCommitOnceTest, AFailedSegmentIsLoggedAndTheNextOneGoesOn) {
    // Held by shared pointer so that copies of the reply function count calls together.
    auto calls = std::make_shared<int>(0);
    script_.setReply([calls](const std::vector<float>&) -> std::optional<QString> {
        if ((*calls)++ == 0) {
            throw std::runtime_error("decoder exploded");
        }
        return QStringLiteral("second phrase");
    });
    const auto engine = makeEngine(Mode::commitOnce);
    const dantrel::test::LogCapture log(logCategory);
    const Session session = start(*engine);
    engine->appendSamples(twoPhrases_, session);

    advance(0.4);
    // Both calls fall within the same 0.4 s: unlike a timeout, a failure does not end the batch.
    EXPECT_EQ(script_.callCount(), 2U);
    EXPECT_TRUE(
        logged(log, QtCriticalMsg, "Commit-once segment transcription failed: decoder exploded"));
    EXPECT_EQ(engine->confirmedText(), "second phrase");
}

TEST_F(StreamingWhisperEngineCommitOnceTest, StoppingReturnsNoAudioAndTheNextSessionStartsAfresh) {
    script_.setReply(ScriptedStreamingTranscriber::always("first take"));
    const auto engine = makeEngine(Mode::commitOnce);
    const dantrel::test::LogCapture log(logCategory);
    const Session first = start(*engine);
    engine->appendSamples(twoPhrases_, first);
    advance(0.4);
    // Both phrases were answered with the same words, and the join drops the repeat.
    ASSERT_EQ(engine->confirmedText(), "first take");
    // Audio still waiting for the next tick goes with the session.
    engine->appendSamples(twoPhrases_, first);

    EXPECT_EQ(stop(*engine, first), std::vector<float>{});
    EXPECT_EQ(engine->confirmedText(), QString());
    EXPECT_FALSE(engine->isStreaming());
    EXPECT_TRUE(logged(log, QtInfoMsg, "Commit-once streaming stopped"));

    script_.setReply(ScriptedStreamingTranscriber::always("second take"));
    const Session second = start(*engine);
    // The speech ends at 1.0 s of 2.0 s, so even with its padding it is clear of the lag and can
    // leave on the first tick.
    const std::vector<float> phrase = toneBursts(samples(2.0), {{samples(0.2), samples(1.0)}});
    engine->appendSamples(phrase, second);
    advance(0.4);
    // Two calls came from the first session and one from this one; the audio appended just before
    // the stop was never transcribed.
    ASSERT_EQ(script_.callCount(), 3U);
    EXPECT_EQ(script_.lastCall().samples, slice(phrase, speechChunks(phrase).at(0)));
    EXPECT_EQ(engine->confirmedText(), "second take");
}

} // namespace
} // namespace velmora
