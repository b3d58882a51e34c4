#pragma once

#include "VelmoraCore/Engines/Whisper/Streaming/LiveTranscriptionCommitBuffer.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingAudioBuffer.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingTranscriptionLease.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngineEnvironment.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QHashFunctions>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace velmora {

// Shows text while a dictation is still being recorded. The workflow feeds
// it the captured 16 kHz mono samples; at a fixed tick it transcribes
// buffered audio and publishes three strings for the recording pill. The
// text is a preview only: stopping runs no final pass.
//
// Two modes, fixed at construction:
// - wholeBuffer: each window re-transcribes the whole rolling buffer (at
//   most the last maxBufferDurationSeconds); the words the last two
//   hypotheses agree on are confirmed, the rest is live text;
// - commitOnce: speech segments are cut from the audio and each is
//   transcribed once, as soon as it lies far enough behind the live edge,
//   and appended to a confirmed transcript that never changes afterwards.
//
// Lives on the main thread, where every operation is called and every
// change is announced, except appendSamples(), which the capture thread may
// call directly: it takes only a short lock on the pending audio and never
// waits for a transcription. At most one window transcription runs at a
// time, including one given up after its timeout. Every session carries a
// generation; stopping, cancelling or starting anew moves past it first, so
// results of an older session are dropped, never published.
class StreamingWhisperEngine final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString partialText READ partialText NOTIFY partialTextChanged)
    Q_PROPERTY(QString confirmedText READ confirmedText NOTIFY confirmedTextChanged)
    Q_PROPERTY(QString liveText READ liveText NOTIFY liveTextChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY isStreamingChanged)

public:
    enum class Mode {
        wholeBuffer,
        commitOnce,
    };

    // One recording's claim on the engine.
    struct Session {
        QUuid engineID;
        quint64 generation = 0;

        bool operator==(const Session&) const = default;
    };

    using Transcriber = StreamingTranscriber;
    using Environment = StreamingWhisperEngineEnvironment;

    // The tick of commitOnce mode when the chunk interval is longer.
    static constexpr double commitOnceTick = 0.4;
    // The shortest window timeout, whatever the chunk interval.
    static constexpr double minimumWindowTimeout = 8.0;

    // sampleRate × maxBufferDurationSeconds is the rolling buffer's
    // capacity in samples; throws std::invalid_argument when the product
    // overflows. Without a transcriber the environment's default one is used.
    StreamingWhisperEngine(double chunkInterval, qint64 sampleRate, qint64 maxBufferDurationSeconds,
                           Mode mode, Transcriber transcribe, Environment environment,
                           QObject* parent = nullptr);
    ~StreamingWhisperEngine() override;

    // Observable values.
    // The latest whole hypothesis after clean-up.
    const QString& partialText() const { return partialText_; }
    // The part of the text treated as settled.
    const QString& confirmedText() const { return confirmedText_; }
    // The tentative tail shown after confirmedText.
    const QString& liveText() const { return liveText_; }
    // A tick loop runs for the current session.
    bool isStreaming() const { return isStreaming_; }

    Mode mode() const { return mode_; }
    const QUuid& engineID() const { return engineID_; }
    double chunkInterval() const { return chunkInterval_; }
    qint64 sampleRate() const { return sampleRate_; }
    qint64 maxBufferDurationSeconds() const { return maxBufferDurationSeconds_; }

    void setTranscriber(Transcriber transcribe);
    void resetToDefaultTranscriber();

    // Moves to a new session and returns it; every earlier one is stale.
    // Starts nothing.
    Session beginStreamingSession();
    // Starts the session's tick loop, after ending a loop still running.
    // Does nothing for a stale session or one started before.
    QCoro::Task<> startStreaming(Session session);
    // beginStreamingSession() then startStreaming(session).
    QCoro::Task<> startStreaming();

    // Hands a block of captured samples to the session (dropped for a stale
    // one). Safe from any thread.
    void appendSamples(std::span<const float> samples, const Session& session);
    // The same for the current session.
    void appendSamples(std::span<const float> samples);

    // Ends the session and returns its buffered audio (at most the last
    // maxBufferDurationSeconds; empty in commitOnce mode or for a stale
    // session). The published values are cleared before it first suspends;
    // it returns once the tick loop has ended.
    QCoro::Task<std::vector<float>> stopStreaming(Session session);
    QCoro::Task<std::vector<float>> stopStreaming();
    // Ends the session at once and discards everything; the tick loop ends
    // on its own.
    void cancelStreaming(const Session& session);
    void cancelStreaming();

    // The text the pill shows for a hypothesis: split at white space and
    // joined with single spaces.
    static QString normalize(const QString& text);
    // The leading words (split at spaces) `to` shares with `from`, joined
    // with single spaces.
    static QString sharedWordPrefix(const QString& from, const QString& to);

Q_SIGNALS:
    void partialTextChanged();
    void confirmedTextChanged();
    void liveTextChanged();
    void isStreamingChanged();

private:
    // A running tick loop: the coroutine and the source that stops it.
    struct TickLoop {
        Session session;
        std::stop_source stop;
        QCoro::Task<> task;
    };

    static QCoro::Task<> runTickLoop(QPointer<StreamingWhisperEngine> engine, Session session,
                                     ContinuousClock::Duration tick, std::stop_token stop,
                                     ContinuousClock& clock);
    QCoro::Task<> processBufferedAudioIfNeeded(Session session, std::stop_token stop);
    QCoro::Task<> drainAndTranscribeCommitOnce(Session session, std::stop_token stop);
    // Transcribes `samples` under the lease `token`, racing the timeout; the
    // lease is given back when the transcription itself returns.
    QCoro::Task<QString> runWithTimeout(ContinuousClock::Duration timeout,
                                        StreamingTranscriptionLease::Token token,
                                        std::vector<float> samples, std::stop_token stop);

    bool isCurrent(const Session& session) const;
    // Current and streaming: the session's results may be published.
    bool isPublishing(const Session& session) const;
    std::optional<TickLoop> takeStreamingTask(quint64 generation);
    // Ends the session: later results are stale, the loop is told to stop
    // and the published values are cleared. Returns the loop.
    std::optional<TickLoop> endSession(const Session& session);
    ContinuousClock::Duration tick() const;
    ContinuousClock::Duration windowTimeout() const;

    void updatePartialState(const QString& text);
    void clearPublishedState();
    // Sets the three strings, then announces those that changed. (By value:
    // callers may pass the current strings.)
    void publish(QString partial, QString confirmed, QString live);
    void setIsStreaming(bool streaming);

    QString partialText_;
    QString confirmedText_;
    QString liveText_;
    bool isStreaming_ = false;
    const Mode mode_;
    const double chunkInterval_;
    const qint64 sampleRate_;
    const qint64 maxBufferDurationSeconds_;
    const QUuid engineID_ = QUuid::createUuid();
    ContinuousClock& clock_;
    const Transcriber defaultTranscriber_;
    Transcriber transcribe_;
    StreamingAudioBuffer audioStorage_;
    // Shared with window transcriptions, which may outlive the engine.
    const std::shared_ptr<StreamingTranscriptionLease> transcriptionLease_ =
        std::make_shared<StreamingTranscriptionLease>();
    std::optional<TickLoop> streamingTask_;
    // Read by appendSamples() on the capture thread; written on the main
    // thread only.
    std::atomic<quint64> sessionGeneration_ = 0;
    std::optional<quint64> claimedSessionGeneration_;
    // commitOnce mode only.
    std::optional<LiveTranscriptionCommitBuffer> commitBuffer_;
};

QString toRawValue(StreamingWhisperEngine::Mode mode);
inline constexpr std::array allStreamingWhisperEngineModes{
    StreamingWhisperEngine::Mode::wholeBuffer,
    StreamingWhisperEngine::Mode::commitOnce,
};
std::optional<StreamingWhisperEngine::Mode>
streamingWhisperEngineModeFromRawValue(const QString& rawValue);

size_t qHash(const StreamingWhisperEngine::Session& session, size_t seed = 0) noexcept;

} // namespace velmora
