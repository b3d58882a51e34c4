#pragma once

#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngine.h"
#include "VelmoraCoreTests/Engines/Whisper/ScriptedStreamingTranscriber.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace velmora::test {

// An engine as the workflow builds it (2 s chunks, 16 kHz, 30 s buffer) on a
// manual clock, transcribing through a scripted transcriber; the default
// transcriber is a second script.
class StreamingWhisperEngineFixture : public testing::Test {
protected:
    using Mode = StreamingWhisperEngine::Mode;
    using Session = StreamingWhisperEngine::Session;

    static constexpr qint64 rate = 16000;

    std::unique_ptr<StreamingWhisperEngine> makeEngine(Mode mode) {
        return makeEngine(mode, script_.transcriber());
    }
    std::unique_ptr<StreamingWhisperEngine> makeEngine(Mode mode, StreamingTranscriber transcriber,
                                                       double chunkInterval = 2.0) {
        return std::make_unique<StreamingWhisperEngine>(
            chunkInterval, rate, 30, mode, std::move(transcriber),
            StreamingWhisperEngine::Environment{&clock_, defaultScript_.transcriber()});
    }

    // A new session, started.
    static Session start(StreamingWhisperEngine& engine) {
        const Session session = engine.beginStreamingSession();
        dantrel::test::runTask(engine.startStreaming(session));
        return session;
    }

    static std::vector<float> stop(StreamingWhisperEngine& engine, const Session& session) {
        return dantrel::test::runTask(engine.stopStreaming(session));
    }

    // Lets time pass in steps of 0.1 s, delivering after each step what fell
    // due, as a running event loop would.
    void advance(double seconds) {
        const auto steps = static_cast<int>(std::lround(seconds * 10.0));
        for (int step = 0; step < steps; ++step) {
            clock_.advance(ContinuousClock::durationFromSeconds(0.1));
            settle();
        }
    }

    // Delivers the work the event loop has queued, and what that queues.
    static void settle() {
        for (int round = 0; round < 10; ++round) {
            QCoreApplication::sendPostedEvents();
        }
    }

    static qint64 samples(double seconds) { return std::llround(seconds * rate); }

    static inline const QString logCategory = QStringLiteral("com.dantrel.StreamingWhisper");

    // Whether `log` holds a line of this level and text.
    static bool logged(const dantrel::test::LogCapture& log, QtMsgType type, const QString& text) {
        const auto messages = log.messages();
        return std::find(messages.begin(), messages.end(), std::pair(type, text)) != messages.end();
    }

    // `count` samples of a 440 Hz tone, each distinct from its neighbours, so
    // a slice shows where it came from.
    static std::vector<float> tone(qint64 count, qint64 firstIndex = 0) {
        std::vector<float> block(static_cast<std::size_t>(count));
        for (qint64 index = 0; index < count; ++index) {
            const auto t = static_cast<double>(firstIndex + index) / rate;
            block[static_cast<std::size_t>(index)] =
                static_cast<float>(0.5 * std::sin(2.0 * 3.141592653589793 * 440.0 * t));
        }
        return block;
    }

    dantrel::test::ManualClock clock_;
    ScriptedStreamingTranscriber script_;
    ScriptedStreamingTranscriber defaultScript_{ScriptedStreamingTranscriber::always("default")};
};

} // namespace velmora::test
