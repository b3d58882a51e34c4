// Races live-preview sessions started, stopped, cancelled and superseded on
// the main thread against a capture thread appending audio and window
// transcriptions that end at once, later on threads of their own, by
// failing, or only when cancelled. Also built with ThreadSanitizer as the
// StreamingRaceTests program, so it stays within what that program links:
// the engine and its buffers, no Whisper model.

#include "Support/ManualClock.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngine.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velmora {

// How test names show a mode (found by argument-dependent lookup, so outside
// the anonymous namespace).
static void PrintTo(StreamingWhisperEngine::Mode mode, std::ostream* out) {
    *out << toRawValue(mode).toStdString();
}

namespace {

using namespace std::chrono_literals;
using Mode = StreamingWhisperEngine::Mode;
using Session = StreamingWhisperEngine::Session;

constexpr qint64 rate = 1000;
constexpr qint64 bufferSeconds = 3;

// Every sample the capture thread sends for a session holds the session's
// generation, so a window shows which sessions its audio came from.
QString markerText(quint64 generation) {
    return QStringLiteral("g%1").arg(generation);
}

// The one generation all samples hold; none for a mixture.
std::optional<quint64> markerOf(const std::vector<float>& samples) {
    if (samples.empty() ||
        std::any_of(samples.begin(), samples.end(), [&](float s) { return s != samples[0]; })) {
        return std::nullopt;
    }
    return static_cast<quint64>(samples[0]);
}

// Whether every word of a published text is `generation`'s marker (committed
// segments join word by word, so a marker may repeat).
bool belongsTo(const QString& text, quint64 generation) {
    const QStringList words = text.split(u' ');
    return std::all_of(words.begin(), words.end(),
                       [&](const QString& word) { return word == markerText(generation); });
}

QString describeWindow(const std::vector<float>& samples) {
    const auto marker = markerOf(samples);
    return marker ? markerText(*marker) : QStringLiteral("mixed");
}

// What the transcriptions and the checks saw.
struct Tally {
    int running = 0;
    int mostRunning = 0;
    int calls = 0;
    int published = 0;
    int stops = 0;
    std::vector<QString> faults;
};

// Every awaited task here is named first: g++ 12 mishandles temporaries
// with destructors that live across a co_await.

// Lets the event loop turn once.
QCoro::Task<> yieldOnce() {
    const QCoro::Task<> pause = QCoro::sleepFor(0ms);
    co_await pause;
}

// Yields to the event loop until `done`.
QCoro::Task<> untilSet(const std::atomic<bool>& done) {
    while (!done.load()) {
        const QCoro::Task<> turn = yieldOnce();
        co_await turn;
    }
}

// Reads the window on a thread of its own; with `stopEarly`, gives up once
// its stop token is requested.
QCoro::Task<QString> transcribeOnThread(std::vector<float> samples, std::stop_token stop,
                                        bool stopEarly) {
    std::atomic<bool> done = false;
    bool stoppedEarly = false;
    std::optional<quint64> marker;
    std::thread worker([&] {
        for (int pass = 0; pass < 20 && !(stopEarly && stop.stop_requested()); ++pass) {
            marker = markerOf(samples);
        }
        stoppedEarly = stopEarly && stop.stop_requested();
        done.store(true);
    });
    const QCoro::Task<> finished = untilSet(done);
    co_await finished;
    worker.join();
    if (stoppedEarly) {
        throw CancellationError();
    }
    co_return marker ? markerText(*marker) : QStringLiteral("mixed");
}

// Runs until its stop token is requested.
QCoro::Task<QString> hangUntilStopped(std::stop_token stop) {
    while (!stop.stop_requested()) {
        const QCoro::Task<> turn = yieldOnce();
        co_await turn;
    }
    throw CancellationError();
}

// Ignores its stop token and answers after `turns` turns of the event loop.
QCoro::Task<QString> answerLate(std::vector<float> samples, int turns) {
    for (int turn = 0; turn < turns; ++turn) {
        const QCoro::Task<> pause = yieldOnce();
        co_await pause;
    }
    co_return describeWindow(samples);
}

QCoro::Task<QString> transcribeSomehow(std::shared_ptr<Tally> tally, int behaviour,
                                       std::vector<float> samples, std::stop_token stop) {
    tally->mostRunning = std::max(tally->mostRunning, ++tally->running);
    ++tally->calls;
    struct Leaving {
        std::shared_ptr<Tally> tally;
        ~Leaving() { --tally->running; }
    } const leaving{tally};

    if (behaviour == 0) {
        co_return describeWindow(samples);
    }
    if (behaviour == 1) {
        throw std::runtime_error("decoder failed");
    }
    QCoro::Task<QString> transcription =
        behaviour == 2   ? transcribeOnThread(std::move(samples), std::move(stop), false)
        : behaviour == 3 ? transcribeOnThread(std::move(samples), std::move(stop), true)
        : behaviour == 4 ? hangUntilStopped(std::move(stop))
                         : answerLate(std::move(samples), 5);
    QString text = co_await transcription;
    co_return text;
}

// Stops the session and checks what comes back.
QCoro::Task<> checkStop(QCoro::Task<std::vector<float>> stopping, quint64 generation,
                        std::shared_ptr<Tally> tally) {
    const std::vector<float> samples = co_await std::move(stopping);
    ++tally->stops;
    if (static_cast<qint64>(samples.size()) > rate * bufferSeconds) {
        tally->faults.push_back(QStringLiteral("a stop returned more than the buffer holds"));
    }
    if (!samples.empty() && markerOf(samples) != generation) {
        tally->faults.push_back(QStringLiteral("a stop returned another session's audio"));
    }
}

class StreamingWhisperEngineStressTest : public testing::TestWithParam<Mode> {
protected:
    void SetUp() override {
        // The capture thread outruns the buffer cap on purpose; its log
        // lines would flood the output.
        QLoggingCategory::setFilterRules(QStringLiteral("com.dantrel.StreamingWhisper=false"));
    }
    void TearDown() override { QLoggingCategory::setFilterRules({}); }

    void turnEventLoop() { QCoreApplication::processEvents(); }

    // Turns the event loop until `done`, for at most `limit` of real time:
    // transcriptions on their own threads end when the system runs them.
    template <typename Done>
    bool turnEventLoopUntil(Done done, std::chrono::seconds limit = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            turnEventLoop();
            std::this_thread::yield();
        }
        return done();
    }

    void advance(int tenths) {
        for (int step = 0; step < tenths; ++step) {
            clock_.advance(100ms);
            turnEventLoop();
        }
    }

    dantrel::test::ManualClock clock_;
};

TEST_P(StreamingWhisperEngineStressTest, SessionsRacingCaptureAndTranscriptionsStayApart) {
    const auto tally = std::make_shared<Tally>();
    std::mt19937 random(20240611);
    const auto pick = [&](int count) {
        return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    // Mostly transcriptions that end by themselves; now and then one that
    // fails or hangs until it is cancelled.
    std::discrete_distribution<int> behaviours({4, 1, 4, 3, 1, 2});
    const StreamingTranscriber transcriber = [&](std::vector<float> samples, std::stop_token stop) {
        return transcribeSomehow(tally, behaviours(random), std::move(samples), std::move(stop));
    };
    StreamingWhisperEngine engine(0.5, rate, bufferSeconds, GetParam(), transcriber,
                                  StreamingWhisperEngine::Environment{&clock_, transcriber});

    // Whatever is published belongs to the session that is current then.
    std::atomic<quint64> liveGeneration = 0;
    const auto checkPublished = [&](const QString& text) {
        if (text.isEmpty()) {
            return;
        }
        ++tally->published;
        if (!belongsTo(text, liveGeneration.load())) {
            tally->faults.push_back("published " + text + " during " +
                                    markerText(liveGeneration.load()));
        }
    };
    QObject::connect(&engine, &StreamingWhisperEngine::partialTextChanged,
                     [&] { checkPublished(engine.partialText()); });
    QObject::connect(&engine, &StreamingWhisperEngine::confirmedTextChanged,
                     [&] { checkPublished(engine.confirmedText()); });
    const auto checkCleared = [&](const char* after) {
        if (engine.isStreaming() || !engine.partialText().isEmpty() ||
            !engine.confirmedText().isEmpty() || !engine.liveText().isEmpty()) {
            tally->faults.push_back(QStringLiteral("not cleared after ") + after);
        }
    };

    // The capture thread sends the blocks the main thread allows it, for the
    // latest session it was told of, now and then for the one before.
    std::mutex allowanceMutex;
    std::condition_variable allowanceGiven;
    int blockAllowance = 0;
    bool capturing = true;
    const auto allowBlocks = [&](int count) {
        {
            const std::lock_guard lock(allowanceMutex);
            blockAllowance += count;
        }
        allowanceGiven.notify_one();
    };
    const QUuid engineID = engine.engineID();
    std::thread capture([&] {
        std::vector<float> block(50);
        unsigned turn = 0;
        while (true) {
            {
                std::unique_lock lock(allowanceMutex);
                allowanceGiven.wait(lock, [&] { return blockAllowance > 0 || !capturing; });
                if (!capturing) {
                    return;
                }
                --blockAllowance;
            }
            const quint64 latest = liveGeneration.load();
            const quint64 generation = ++turn % 7 == 0 && latest > 0 ? latest - 1 : latest;
            std::fill(block.begin(), block.end(), static_cast<float>(generation));
            engine.appendSamples(block, Session{engineID, generation});
        }
    });
    const auto allBlocksSent = [&] {
        const std::lock_guard lock(allowanceMutex);
        return blockAllowance == 0;
    };

    // What the main thread does next, by weight: sessions change often
    // enough to race the capture thread and the transcriptions, and live
    // long enough for windows to be transcribed.
    enum Step {
        startSession,
        stopSession,
        cancelSession,
        beginOnly,
        staleCalls,
        sendAudio,
        sendAudioAndWait,
        letTimePass,
        turnLoop
    };
    std::discrete_distribution<int> steps({4, 2, 1, 1, 2, 15, 10, 40, 25});

    std::optional<Session> current;
    std::vector<QCoro::Task<>> pending;
    for (int round = 0; round < 20000; ++round) {
        switch (steps(random)) {
        case startSession: {
            const Session session = engine.beginStreamingSession();
            liveGeneration.store(session.generation);
            current = session;
            pending.push_back(engine.startStreaming(session));
            break;
        }
        case stopSession:
            if (current) {
                pending.push_back(
                    checkStop(engine.stopStreaming(*current), current->generation, tally));
                checkCleared("a stop");
            }
            break;
        case cancelSession:
            if (current) {
                engine.cancelStreaming(*current);
                checkCleared("a cancel");
            }
            break;
        case beginOnly:
            // A session that never starts makes the running one stale.
            current = engine.beginStreamingSession();
            liveGeneration.store(current->generation);
            break;
        case staleCalls:
            if (current && current->generation > 1) {
                const Session stale{engineID, current->generation - 1};
                engine.cancelStreaming(stale);
                pending.push_back(checkStop(engine.stopStreaming(stale), stale.generation, tally));
                pending.push_back(engine.startStreaming(stale));
            }
            break;
        case sendAudio:
            allowBlocks(10 + pick(40));
            break;
        case sendAudioAndWait:
            allowBlocks(10 + pick(40));
            turnEventLoopUntil(allBlocksSent);
            break;
        case letTimePass:
            advance(1 + pick(6));
            break;
        default:
            turnEventLoop();
            break;
        }
    }

    // Wind down: stop whatever runs, let every abandoned transcription end.
    if (current) {
        pending.push_back(checkStop(engine.stopStreaming(*current), current->generation, tally));
    }
    advance(200);
    EXPECT_TRUE(turnEventLoopUntil([&] { return tally->running == 0; }));

    // The engine still works afterwards.
    const Session last = engine.beginStreamingSession();
    liveGeneration.store(last.generation);
    pending.push_back(engine.startStreaming(last));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (engine.partialText().isEmpty() && std::chrono::steady_clock::now() < deadline) {
        allowBlocks(40);
        turnEventLoopUntil(allBlocksSent);
        advance(10);
    }
    const QString lastText = engine.partialText();
    {
        const std::lock_guard lock(allowanceMutex);
        capturing = false;
    }
    allowanceGiven.notify_one();
    capture.join();
    pending.push_back(checkStop(engine.stopStreaming(last), last.generation, tally));
    advance(200);
    turnEventLoopUntil([&] { return tally->running == 0; });

    EXPECT_TRUE(!lastText.isEmpty() && belongsTo(lastText, last.generation))
        << "the engine still works afterwards: " << lastText.toStdString();
    EXPECT_EQ(tally->mostRunning, 1) << "transcriptions never overlap";
    EXPECT_EQ(tally->running, 0);
    EXPECT_TRUE(tally->faults.empty()) << tally->faults.front().toStdString();
    EXPECT_GT(tally->published, 0);
    EXPECT_GT(tally->stops, 0);
    EXPECT_TRUE(std::all_of(pending.begin(), pending.end(),
                            [](const QCoro::Task<>& task) { return task.isReady(); }));
    RecordProperty("transcriptions", tally->calls);
    RecordProperty("published", tally->published);
}

INSTANTIATE_TEST_SUITE_P(Streaming, StreamingWhisperEngineStressTest,
                         testing::Values(Mode::wholeBuffer, Mode::commitOnce),
                         [](const testing::TestParamInfo<Mode>& info) {
                             return toRawValue(info.param).toStdString();
                         });

} // namespace
} // namespace velmora
