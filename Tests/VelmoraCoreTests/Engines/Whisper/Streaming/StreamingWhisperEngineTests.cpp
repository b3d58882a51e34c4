/*
 * Drives a streaming engine through scripted transcribers and stepped time, so that ticks,
 * timeouts and late answers happen at exact moments. A test makes an engine, starts a session,
 * appends tone samples under that session and advances time; every two seconds the engine may hand
 * its buffer to the transcriber as one window. What the transcriber answers ends up in three
 * texts, which publishedBy collects for comparison. Appending, stopping and cancelling take the
 * session they belong to, and a session that is no longer current must have no effect. The last
 * two tests need no session and check mode names and a constructor limit.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Engines/Whisper/Streaming/DefaultStreamingError.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngine.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCoreTests/Engines/Whisper/ScriptedStreamingTranscriber.h"
#include "VelmoraCoreTests/Engines/Whisper/Streaming/StreamingWhisperEngineFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

namespace velmora {
namespace {

using test::ScriptedStreamingTranscriber;
using Texts = std::vector<QString>;

// The three texts as read at one moment. Confirmed and live together cover the partial text:
// "hello world how are" splits into "hello world" and "how are".
struct Published {
    QString partial;
    QString confirmed;
    QString live;

    // Lets one EXPECT_EQ compare all three texts, so a word that lands in the wrong part fails
    // even when the partial text is right.
    bool operator==(const Published&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Published; without it a failed comparison would print raw bytes.
void PrintTo(const Published& published, std::ostream* out) {
    *out << "{partial \"" << published.partial.toStdString() << "\", confirmed \""
         << published.confirmed.toStdString() << "\", live \"" << published.live.toStdString()
         << "\"}";
}

// The texts are read one after another without advancing time in between, so they belong to the
// same window.
Published publishedBy(const StreamingWhisperEngine& engine) {
    return {engine.partialText(), engine.confirmedText(), engine.liveText()};
}

// Adds a feeder for tests that need several windows in a row and do not care about the samples
// themselves.
class StreamingWhisperEngineTest : public test::StreamingWhisperEngineFixture {
protected:
    // Appends `seconds` of audio and lets one chunk interval pass.
    void feedWindow(StreamingWhisperEngine& engine, const Session& session, double seconds) {
        // The running count goes in as the second argument, so successive windows continue from
        // one another instead of repeating the same stretch.
        engine.appendSamples(tone(samples(seconds), fed_), session);
        fed_ += samples(seconds);
        // Two seconds is the chunk interval, so each call gives the engine one tick. The caller
        // must pass more than one second of audio, or that tick starts no window.
        advance(2.0);
    }

    // Samples handed out so far in this test. It is not reset when a table test moves on to a new
    // engine.
    qint64 fed_ = 0;
};

// Pins the first tick: nothing is decoded at 1.9 seconds and one window is at 2.0. A single
// hypothesis has nothing to agree with, so its text is live and none of it is confirmed.
TEST_F(StreamingWhisperEngineTest, TranscribesTheBufferOneTickAfterTheStartAndShowsItAsLiveText) {
    script_.setReply(ScriptedStreamingTranscriber::always("hello world"));
    const auto engine = makeEngine(Mode::wholeBuffer);
    int streamingChanges = 0;
    // Connected before the session starts, otherwise the change made by the start would be missed.
    QObject::connect(engine.get(), &StreamingWhisperEngine::isStreamingChanged,
                     [&] { ++streamingChanges; });

    const Session session = start(*engine);
    EXPECT_TRUE(engine->isStreaming());
    EXPECT_EQ(streamingChanges, 1);
    engine->appendSamples(tone(samples(1.5)), session);

    advance(1.9);
    EXPECT_EQ(script_.callCount(), 0U);
    advance(0.1);
    ASSERT_EQ(script_.callCount(), 1U);
    EXPECT_EQ(script_.lastCall().samples, tone(samples(1.5)));
    EXPECT_EQ(publishedBy(*engine), (Published{"hello world", "", "hello world"}));
}

// Confirmed text is the run of leading words that the newest hypothesis shares with the one before
// it; the rest is live. For "a b c", "a b c d", "a x" the second window confirms "a b c", and the
// third shares only "a" with its predecessor, so the confirmed text shrinks to "a" and "x" is
// live. Words are compared from the front, which is why "yellow world" after "hello world"
// confirms nothing although the second word matches.
TEST_F(StreamingWhisperEngineTest, SettlesTheWordsTheLastTwoHypothesesShare) {
    const struct {
        const char* name;
        // One reply for each window, in order; the expected texts are those left after the last
        // one.
        Texts hypotheses;
        Published expected;
    } cases[] = {
        {"the first hypothesis is all live", {"hello world"}, {"hello world", "", "hello world"}},
        {"a repeated hypothesis is confirmed in full",
         {"hello world", "hello world"},
         {"hello world", "hello world", ""}},
        {"a longer hypothesis confirms the shared words",
         {"hello world", "hello world how are"},
         {"hello world how are", "hello world", "how are"}},
        {"no shared first word confirms nothing",
         {"hello world", "yellow world"},
         {"yellow world", "", "yellow world"}},
        {"the confirmed words shrink when a hypothesis diverges earlier",
         {"a b c", "a b c d", "a x"},
         {"a x", "a", "x"}},
        {"a repeat with nothing live keeps the confirmed words",
         {"a b", "a b c", "a b c", "a b c"},
         {"a b c", "a b c", ""}},
        {"a blank hypothesis changes nothing",
         {"hello world", " \n\t "},
         {"hello world", "", "hello world"}},
        {"white space is normalised", {" hello \n  world\t"}, {"hello world", "", "hello world"}},
        {"a decoder loop is pruned before comparing",
         {"hello world", "hello world hello world hello world hello world"},
         {"hello world", "hello world", ""}},
    };
    // Each case gets its own engine, because the previous hypothesis is carried from window to
    // window and would otherwise leak into the next case.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        script_.setReply(ScriptedStreamingTranscriber::inTurn(testCase.hypotheses));
        const auto engine = makeEngine(Mode::wholeBuffer);
        const Session session = start(*engine);
        for (std::size_t window = 0; window < testCase.hypotheses.size(); ++window) {
            // 1.1 seconds is just over the one second of new audio a window needs, so each
            // hypothesis is consumed by exactly one tick.
            feedWindow(*engine, session, 1.1);
        }
        EXPECT_EQ(publishedBy(*engine), testCase.expected);
    }
}

// The threshold is strict and counts samples added since the last window, not the buffer length.
// At 16,000 samples a second, 16,000 new ones are refused and 16,001 accepted. The buffer then
// grows to 32,001, of which only 16,000 are new, so two more ticks pass without a call; one
// further sample makes it 32,002 and starts the second window.
TEST_F(StreamingWhisperEngineTest, WaitsForMoreThanOneSecondOfNewAudioBeforeTheNextWindow) {
    script_.setReply(ScriptedStreamingTranscriber::always("text"));
    const auto engine = makeEngine(Mode::wholeBuffer);
    const Session session = start(*engine);

    engine->appendSamples(tone(samples(1.0)), session);
    advance(2.0);
    EXPECT_EQ(script_.callCount(), 0U) << "exactly one second is not enough";

    engine->appendSamples(tone(1), session);
    advance(2.0);
    ASSERT_EQ(script_.callCount(), 1U);
    EXPECT_EQ(script_.lastCall().samples.size(), 16'001U);

    engine->appendSamples(tone(samples(1.0)), session);
    advance(4.0);
    EXPECT_EQ(script_.callCount(), 1U);

    engine->appendSamples(tone(1), session);
    advance(2.0);
    ASSERT_EQ(script_.callCount(), 2U);
    EXPECT_EQ(script_.lastCall().samples.size(), 32'002U) << "the window is the whole buffer";
}

// Covers a transcriber that keeps running after it was asked to stop. The timeout frees the engine
// from waiting for the result but not from the decode itself, so at most one decode runs at a
// time.
TEST_F(StreamingWhisperEngineTest, AWindowPastItsTimeoutIsSkippedAndNothingStartsUntilItReturns) {
    // A decode that ignores cancellation and runs until the test ends it.
    ScriptedStreamingTranscriber stuck(ScriptedStreamingTranscriber::holdEveryCall(), false);
    const auto engine = makeEngine(Mode::wholeBuffer, stuck.transcriber());
    const dantrel::test::LogCapture log(logCategory);
    const Session session = start(*engine);
    engine->appendSamples(tone(samples(1.5)), session);
    advance(2.0);
    ASSERT_EQ(stuck.callCount(), 1U);

    // The window began at the two-second tick, so its eight seconds end after these 7.9 and the
    // 0.1 below.
    advance(7.9);
    EXPECT_FALSE(logged(log, QtCriticalMsg,
                        "Streaming chunk timed out after 8 seconds — skipping this window"));
    advance(0.1);
    EXPECT_TRUE(logged(log, QtCriticalMsg,
                       "Streaming chunk timed out after 8 seconds — skipping this window"));
    EXPECT_TRUE(stuck.call(0).stopToken.stop_requested()) << "the abandoned decode is asked to end";

    // Plenty of new audio, but the abandoned decode still holds the lease.
    engine->appendSamples(tone(samples(3.0)), session);
    // Three more ticks with three seconds of new audio would normally start a window; the count
    // must stay at one.
    advance(6.0);
    EXPECT_EQ(stuck.callCount(), 1U);

    stuck.answer(0, QStringLiteral("too late"));
    settle();
    EXPECT_EQ(engine->partialText(), QString()) << "a result after the timeout is dropped";
    advance(2.0);
    ASSERT_EQ(stuck.callCount(), 2U);
    // The next window holds the whole buffer, 1.5 + 3.0 = 4.5 seconds, including the audio of the
    // skipped one.
    EXPECT_EQ(stuck.lastCall().samples.size(), static_cast<std::size_t>(samples(4.5)));
    EXPECT_EQ(stuck.mostRunningAtOnce(), 1);
    // The second call is held as well, so it is let go before the test ends.
    stuck.releaseAll();
}

// A timeout moves the processed mark forward, unlike a failure, which leaves it in place. The
// skipped audio therefore does not count as new and cannot trigger a window by itself.
TEST_F(StreamingWhisperEngineTest, ATimedOutWindowCountsAsProcessed) {
    // A decode that ends as soon as it is told to.
    const auto engine = makeEngine(Mode::wholeBuffer);
    const Session session = start(*engine);
    engine->appendSamples(tone(samples(1.5)), session);
    // Two seconds until the window starts, then eight until it times out.
    advance(2.0 + 8.0);
    ASSERT_EQ(script_.callCount(), 1U);
    EXPECT_TRUE(script_.call(0).returned) << "cancelled at its timeout";

    // From here a call would be answered at once, so the unchanged count after the next tick shows
    // that no window was started.
    script_.setReply(ScriptedStreamingTranscriber::always("next"));
    advance(2.0);
    EXPECT_EQ(script_.callCount(), 1U) << "the skipped window's audio is not retried";
    engine->appendSamples(tone(samples(1.1)), session);
    advance(2.0);
    ASSERT_EQ(script_.callCount(), 2U);
    EXPECT_EQ(engine->partialText(), "next");
}

TEST_F(StreamingWhisperEngineTest, AFailedWindowIsLoggedAndRetriedWithTheSameAudio) {
    const struct {
        const char* name;
        ScriptedStreamingTranscriber::Reply reply;
        QString logLine;
    } cases[] = {
        {"a decoder error", ScriptedStreamingTranscriber::throwing("decoder exploded"),
         "Streaming chunk transcription failed: decoder exploded"},
        {"no model loaded",
         [](const std::vector<float>&) -> std::optional<QString> {
             throw DefaultStreamingError(DefaultStreamingError::Case::noContext);
         },
         "No whisper context available for streaming"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScriptedStreamingTranscriber failing(testCase.reply);
        const auto engine = makeEngine(Mode::wholeBuffer, failing.transcriber());
        const dantrel::test::LogCapture log(logCategory);
        const Session session = start(*engine);
        engine->appendSamples(tone(samples(1.5)), session);

        // Two ticks: the first attempt and its retry.
        advance(4.0);
        ASSERT_EQ(failing.callCount(), 2U);
        EXPECT_EQ(failing.call(1).samples.size(), static_cast<std::size_t>(samples(1.5)));
        EXPECT_TRUE(logged(log, QtCriticalMsg, testCase.logLine));
        EXPECT_EQ(publishedBy(*engine), Published{});
        EXPECT_TRUE(engine->isStreaming());
    }
}

// The buffer keeps the newest 480,000 samples, which is 30 seconds. Of the 496,000 appended here
// the first 16,000 are dropped from the front.
TEST_F(StreamingWhisperEngineTest, StoppingReturnsTheLastThirtySecondsOfARecording) {
    const auto engine = makeEngine(Mode::wholeBuffer);
    const dantrel::test::LogCapture log(logCategory);
    const Session session = start(*engine);
    const std::vector<float> recording = tone(samples(31.0));
    // Fed in blocks of 512, so once the buffer is full each whole block pushes out 512 old
    // samples, the number the log line below expects. The last block is shorter, 384 samples, as
    // 496,000 is not a multiple of 512.
    for (std::size_t offset = 0; offset < recording.size(); offset += 512) {
        const std::size_t length = std::min<std::size_t>(512, recording.size() - offset);
        engine->appendSamples(std::span(recording).subspan(offset, length), session);
    }

    const std::vector<float> returned = stop(*engine, session);
    EXPECT_EQ(returned, std::vector<float>(recording.end() - 480'000, recording.end()));
    EXPECT_TRUE(logged(log, QtCriticalMsg,
                       "Streaming buffer exceeded cap — trimmed 512 samples from front"));
    EXPECT_TRUE(logged(log, QtInfoMsg, "Streaming stopped, total samples: 480000"));
}

// The script holds one reply, so the first window fills the display and the second stays open
// while the session is stopped.
TEST_F(StreamingWhisperEngineTest, StoppingClearsTheDisplayAtOnceAndDoesNotWaitForADecode) {
    ScriptedStreamingTranscriber stuck(ScriptedStreamingTranscriber::inTurn({"first words"}),
                                       false);
    const auto engine = makeEngine(Mode::wholeBuffer, stuck.transcriber());
    const Session session = start(*engine);
    engine->appendSamples(tone(samples(1.5)), session);
    advance(2.0);
    engine->appendSamples(tone(samples(1.5)), session);
    advance(2.0);
    ASSERT_EQ(stuck.callCount(), 2U);
    ASSERT_FALSE(stuck.call(1).returned);
    ASSERT_EQ(engine->partialText(), "first words");

    // The task is kept rather than run at once, so the checks below see the state left by the call
    // itself, before anything drives the task to its end.
    auto stopping = engine->stopStreaming(session);
    // Cleared before the stop first waits.
    EXPECT_FALSE(engine->isStreaming());
    EXPECT_EQ(publishedBy(*engine), Published{});
    const std::vector<float> returned = dantrel::test::runTask(std::move(stopping));
    // The audio of the open window is returned too: both appends, 1.5 + 1.5 seconds.
    EXPECT_EQ(returned.size(), static_cast<std::size_t>(samples(3.0)));
    EXPECT_TRUE(stuck.call(1).stopToken.stop_requested());
    EXPECT_FALSE(stuck.call(1).returned) << "the stop did not wait for the decode";

    // An answer that arrives after the stop must not bring text back to the cleared display.
    stuck.answer(1, QStringLiteral("late words"));
    advance(4.0);
    EXPECT_EQ(publishedBy(*engine), Published{});
    EXPECT_EQ(stuck.callCount(), 2U) << "the loop has ended";
}

// Cancelling makes the session stale: later samples are dropped, no window follows, and stopping
// it afterwards returns no audio, where a plain stop would have returned the buffer.
TEST_F(StreamingWhisperEngineTest, CancellingEndsTheSessionAndDiscardsItsAudio) {
    script_.setReply(ScriptedStreamingTranscriber::always("words"));
    const auto engine = makeEngine(Mode::wholeBuffer);
    const dantrel::test::LogCapture log(logCategory);
    const Session first = start(*engine);
    engine->appendSamples(tone(samples(1.5)), first);
    advance(2.0);
    ASSERT_EQ(engine->partialText(), "words");

    engine->cancelStreaming(first);
    EXPECT_FALSE(engine->isStreaming());
    EXPECT_EQ(publishedBy(*engine), Published{});
    EXPECT_TRUE(logged(log, QtInfoMsg, "Streaming cancelled"));
    engine->appendSamples(tone(samples(1.5)), first);
    advance(4.0);
    EXPECT_EQ(script_.callCount(), 1U);
    EXPECT_EQ(stop(*engine, first), std::vector<float>{});

    const Session second = start(*engine);
    engine->appendSamples(tone(samples(1.2)), second);
    advance(2.0);
    ASSERT_EQ(script_.callCount(), 2U);
    EXPECT_EQ(script_.lastCall().samples.size(), static_cast<std::size_t>(samples(1.2)))
        << "nothing of the cancelled session's audio";
}

// Calls made under a session that is not current must neither add audio, nor end the running
// session, nor start another.
TEST_F(StreamingWhisperEngineTest, StaleSessionsChangeNothing) {
    script_.setReply(ScriptedStreamingTranscriber::always("current"));
    const auto engine = makeEngine(Mode::wholeBuffer);

    // Audio before the session's start is dropped.
    const Session early = engine->beginStreamingSession();
    engine->appendSamples(tone(samples(1.5)), early);
    dantrel::test::runTask(engine->startStreaming(early));
    advance(2.0);
    EXPECT_EQ(script_.callCount(), 0U);
    engine->cancelStreaming(early);

    const Session current = start(*engine);
    const Session stale = early;
    // Same generation as the current session but another id, so comparing generations alone would
    // let it through.
    const Session foreign{QUuid::createUuid(), current.generation};
    for (const Session& other : {stale, foreign}) {
        engine->appendSamples(tone(samples(5.0)), other);
        engine->cancelStreaming(other);
        EXPECT_EQ(stop(*engine, other), std::vector<float>{});
        dantrel::test::runTask(engine->startStreaming(other));
    }
    EXPECT_TRUE(engine->isStreaming());

    // Starting the current session again starts no second loop.
    dantrel::test::runTask(engine->startStreaming(current));
    engine->appendSamples(tone(samples(1.5)), current);
    advance(2.0);
    ASSERT_EQ(script_.callCount(), 1U);
    // Had any of the five-second appends above been accepted, this window would be longer than 1.5
    // seconds.
    EXPECT_EQ(script_.lastCall().samples.size(), static_cast<std::size_t>(samples(1.5)));
    EXPECT_EQ(engine->partialText(), "current");
}

// Stopping uses the session up even if it never ran, so a start that arrives late must not turn
// streaming on.
TEST_F(StreamingWhisperEngineTest, ASessionStoppedBeforeItsStartNeverStreams) {
    const auto engine = makeEngine(Mode::wholeBuffer);
    const Session session = engine->beginStreamingSession();
    EXPECT_EQ(stop(*engine, session), std::vector<float>{});
    dantrel::test::runTask(engine->startStreaming(session));
    EXPECT_FALSE(engine->isStreaming());
}

// Starting a second session takes over from the first without a stop or cancel in between: the
// open decode is asked to end and its answer no longer belongs to the session on display.
TEST_F(StreamingWhisperEngineTest, ANewSessionEndsTheRunningLoopAndDropsItsLateResult) {
    ScriptedStreamingTranscriber stuck(ScriptedStreamingTranscriber::holdEveryCall(), false);
    const auto engine = makeEngine(Mode::wholeBuffer, stuck.transcriber());
    const Session first = start(*engine);
    engine->appendSamples(tone(samples(1.5)), first);
    advance(2.0);
    ASSERT_EQ(stuck.callCount(), 1U);

    const Session second = start(*engine);
    EXPECT_TRUE(engine->isStreaming());
    EXPECT_TRUE(stuck.call(0).stopToken.stop_requested());
    stuck.answer(0, QStringLiteral("first session"));
    settle();
    EXPECT_EQ(engine->partialText(), QString());

    // Replaces the holding reply, so the second session's window is answered at once.
    stuck.setReply(ScriptedStreamingTranscriber::always("second session"));
    engine->appendSamples(tone(samples(1.2)), second);
    advance(2.0);
    ASSERT_EQ(stuck.callCount(), 2U);
    EXPECT_EQ(stuck.lastCall().samples.size(), static_cast<std::size_t>(samples(1.2)));
    EXPECT_EQ(engine->partialText(), "second session");
}

// A replacement takes effect at the next window of the running session; no restart is needed. An
// engine made with an empty transcriber uses the default one, just as after a reset.
TEST_F(StreamingWhisperEngineTest, TheTranscriberCanBeReplacedAndReset) {
    script_.setReply(ScriptedStreamingTranscriber::always("given"));
    ScriptedStreamingTranscriber other(ScriptedStreamingTranscriber::always("other"));
    const auto engine = makeEngine(Mode::wholeBuffer);
    const Session session = start(*engine);
    const auto window = [&] {
        engine->appendSamples(tone(samples(1.1)), session);
        advance(2.0);
        return engine->partialText();
    };

    EXPECT_EQ(window(), "given");
    engine->setTranscriber(other.transcriber());
    EXPECT_EQ(window(), "other");
    engine->resetToDefaultTranscriber();
    EXPECT_EQ(window(), "default");

    const auto withoutTranscriber = makeEngine(Mode::wholeBuffer, {});
    const Session own = start(*withoutTranscriber);
    withoutTranscriber->appendSamples(tone(samples(1.1)), own);
    advance(2.0);
    EXPECT_EQ(withoutTranscriber->partialText(), "default");
}

// Destroying the engine must cancel the open window and end the loop. Ten seconds would cover five
// more ticks, and the count stays at one.
TEST_F(StreamingWhisperEngineTest, DestroyingTheEngineEndsItsLoopAndWindow) {
    auto engine = makeEngine(Mode::wholeBuffer);
    const Session session = start(*engine);
    engine->appendSamples(tone(samples(1.5)), session);
    advance(2.0);
    ASSERT_EQ(script_.callCount(), 1U);

    engine.reset();
    advance(10.0);
    EXPECT_TRUE(script_.call(0).returned);
    EXPECT_EQ(script_.callCount(), 1U);
}

// Raw values match by exact spelling: a different capital letter or an empty text gives no mode
// instead of a fallback.
TEST(StreamingWhisperEngineValuesTest, ModesReadBackFromTheirRawValuesOnly) {
    using Mode = StreamingWhisperEngine::Mode;
    EXPECT_EQ(toRawValue(Mode::wholeBuffer), "wholeBuffer");
    EXPECT_EQ(toRawValue(Mode::commitOnce), "commitOnce");
    for (const Mode mode : allStreamingWhisperEngineModes) {
        EXPECT_EQ(streamingWhisperEngineModeFromRawValue(toRawValue(mode)), mode);
    }
    EXPECT_EQ(streamingWhisperEngineModeFromRawValue("CommitOnce"), std::nullopt);
    EXPECT_EQ(streamingWhisperEngineModeFromRawValue(""), std::nullopt);
}

// Half the largest qint64 times 30 is about fifteen times what a qint64 can hold, so the
// constructor has to refuse these values instead of letting the product overflow.
TEST(StreamingWhisperEngineValuesTest, ABufferCapacityBeyondASampleCountIsRefused) {
    BootTimeClock clock;
    EXPECT_THROW(StreamingWhisperEngine(2.0, std::numeric_limits<qint64>::max() / 2, 30,
                                        StreamingWhisperEngine::Mode::wholeBuffer, {},
                                        StreamingWhisperEngine::Environment{&clock}),
                 std::invalid_argument);
}

} // namespace
} // namespace velmora
