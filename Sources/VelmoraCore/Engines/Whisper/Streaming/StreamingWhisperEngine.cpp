/*
 * Turns appended audio into live text with one tick loop per session, which sleeps, then
 * transcribes what has arrived and publishes the result. Whole-buffer mode transcribes a snapshot
 * of the stored audio and compares successive hypotheses, while commit-once mode moves the audio
 * to the commit buffer and transcribes its ready segments one after another. Each transcription
 * needs the lease and races against a timeout and the session's stop. A session counts as current
 * while its generation equals the engine's counter, so raising the counter makes older work stale.
 * Code that resumes from a co_await checks the engine and session again before using members.
 */
#include "StreamingWhisperEngine.h"

#include "VelmoraCore/Engines/Quality/TranscriptionLoopPruner.h"
#include "VelmoraCore/Engines/Whisper/Streaming/DefaultStreamingError.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingFirstResult.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingTimeoutError.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperLog.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "VelmoraCore/Support/GivenService.h"
#include "VelmoraCore/Support/RawValueSupport.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QStringList>

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

namespace velmora {
namespace {

using Duration = ContinuousClock::Duration;
using Token = StreamingTranscriptionLease::Token;
using WindowOutcome = StreamingFirstResult<QString>;

// For example, 16000 samples a second for 300 seconds give 4800000. The product is checked because
// signed overflow would be undefined behaviour.
qint64 capacityInSamples(qint64 sampleRate, qint64 maxBufferDurationSeconds) {
    qint64 capacity = 0;
    if (__builtin_mul_overflow(sampleRate, maxBufferDurationSeconds, &capacity)) {
        throw std::invalid_argument(
            "StreamingWhisperEngine: the buffer capacity in samples overflows");
    }
    return capacity;
}

// In commitOnce mode the storage only hands the captured audio over to the
// commit buffer at each tick, so it keeps all of it; the commit buffer
// forces out what passes its own cap.
qint64 storageCapacity(StreamingWhisperEngine::Mode mode, qint64 sampleRate,
                       qint64 maxBufferDurationSeconds) {
    // Computed in both modes, so a duration that overflows is refused even where the product is
    // not used.
    const qint64 capacity = capacityInSamples(sampleRate, maxBufferDurationSeconds);
    return mode == StreamingWhisperEngine::Mode::wholeBuffer ? capacity
                                                             : std::numeric_limits<qint64>::max();
}

// The detection settings are fixed; only the sample rate and the last value, the buffer length in
// seconds, come from the engine's arguments.
LiveTranscriptionCommitBuffer::Configuration commitConfiguration(qint64 sampleRate,
                                                                 qint64 maxBufferDurationSeconds) {
    WhisperSpeechChunkingConfiguration speech;
    speech.frameDuration = 0.03;
    speech.minimumSpeechDuration = 0.25;
    speech.maximumSilenceGap = 0.7;
    speech.paddingDuration = 0.15;
    speech.minimumAmplitude = 0.006F;
    speech.relativePeakThreshold = 0.08F;
    speech.maximumChunkDuration = 240.0;
    speech.overlapDuration = 15.0;
    return {sampleRate, speech, 0.5, static_cast<double>(maxBufferDurationSeconds)};
}

// Every awaited task below is named first: g++ 12 mishandles temporaries
// with destructors (arguments, captures) that live across a co_await.

// Waits `duration` on `clock`, or less once a stop is requested.
QCoro::Task<> sleepFor(ContinuousClock& clock, Duration duration, std::stop_token stop) {
    // Shared with both callbacks, so the box still exists if one of them fires after this
    // coroutine has finished. Which of them resolved it makes no difference here.
    const auto woken = std::make_shared<StreamingFirstResult<bool>>();
    const DelayedMainActorTask::Handle alarm =
        DelayedMainActorTask::schedule(clock, duration, [woken] { woken->resolveValue(true); });
    // When a stop was requested earlier, the callback runs inside this constructor and the wait
    // below ends at once.
    const std::stop_callback interrupt(stop, [woken] { woken->resolveValue(false); });
    co_await woken->wait();
}

// Runs one window's transcription to its end, however late, then gives the
// lease back and offers the outcome, in that order: whoever receives the
// text can take the lease again at once. Nobody awaits this task.
QCoro::Task<> runWindowWorker(StreamingTranscriber transcribe, std::vector<float> samples,
                              std::stop_token stop,
                              std::shared_ptr<StreamingTranscriptionLease> lease, Token token,
                              std::shared_ptr<WindowOutcome> outcome) {
    // Success and failure both end up here, so an exception can neither skip the release below nor
    // escape from a task that nobody awaits.
    std::optional<WindowOutcome::Result> result;
    try {
        QCoro::Task<QString> transcription = transcribe(std::move(samples), std::move(stop));
        QString text = co_await transcription;
        result.emplace(std::in_place_index<0>, std::move(text));
    } catch (...) {
        result.emplace(std::in_place_index<1>, std::current_exception());
    }
    lease->release(token);
    // Ignored when a timeout or a cancellation resolved the box first; a late text is dropped
    // here.
    outcome->resolve(std::move(*result));
}

QString secondsText(Duration duration) {
    return QStringLiteral("%1 seconds").arg(std::chrono::duration<double>(duration).count());
}

} // namespace

// An empty `transcribe` selects the default one. Members are initialized in the order of their
// declaration, so defaultTranscriber_ has to be declared before transcribe_, which reads it.
StreamingWhisperEngine::StreamingWhisperEngine(double chunkInterval, qint64 sampleRate,
                                               qint64 maxBufferDurationSeconds, Mode mode,
                                               Transcriber transcribe, Environment environment,
                                               QObject* parent)
    : QObject(parent)
    , mode_(mode)
    , chunkInterval_(chunkInterval)
    , sampleRate_(sampleRate)
    , maxBufferDurationSeconds_(maxBufferDurationSeconds)
    , clock_(givenService(environment.clock, "StreamingWhisperEngine", "clock"))
    , defaultTranscriber_(std::move(environment.defaultTranscriber))
    , transcribe_(transcribe ? std::move(transcribe) : defaultTranscriber_)
    , audioStorage_(sampleRate, storageCapacity(mode, sampleRate, maxBufferDurationSeconds)) {
    // The commit buffer exists in this mode only, so other methods may test it instead of the
    // mode.
    if (mode_ == Mode::commitOnce) {
        commitBuffer_.emplace(commitConfiguration(sampleRate, maxBufferDurationSeconds));
    }
}

StreamingWhisperEngine::~StreamingWhisperEngine() {
    // The loop ends by itself at its next turn; it holds the engine weakly.
    if (streamingTask_) {
        streamingTask_->stop.request_stop();
    }
}

// Counts from the next transcription on: each worker receives its own copy, so one already running
// keeps the transcriber it started with.
void StreamingWhisperEngine::setTranscriber(Transcriber transcribe) {
    transcribe_ = std::move(transcribe);
}

void StreamingWhisperEngine::resetToDefaultTranscriber() {
    transcribe_ = defaultTranscriber_;
}

// Sessions

StreamingWhisperEngine::Session StreamingWhisperEngine::beginStreamingSession() {
    // Raising the counter makes the former session stale at once, although its loop runs until
    // startStreaming() or the end of a session stops it. Samples appended for the new session
    // before the storage has entered it are dropped there.
    return Session{engineID_, ++sessionGeneration_};
}

QCoro::Task<> StreamingWhisperEngine::startStreaming() {
    return startStreaming(beginStreamingSession());
}

QCoro::Task<> StreamingWhisperEngine::startStreaming(Session session) {
    // The claim lets a session be started once. It is made before the co_await below, so a second
    // call for the same session returns while the first still waits for the old loop.
    if (!isCurrent(session) || claimedSessionGeneration_ == session.generation) {
        co_return;
    }
    claimedSessionGeneration_ = session.generation;

    if (streamingTask_) {
        // Moved out of the member first, so the task being awaited belongs to this coroutine and
        // no other call can take it meanwhile. The wait keeps two loops from working on the same
        // buffers.
        TickLoop previous = std::move(*streamingTask_);
        streamingTask_.reset();
        previous.stop.request_stop();
        const QPointer<StreamingWhisperEngine> self(this);
        co_await previous.task;
        if (!self) {
            co_return;
        }
    }
    // While the old loop was ending, this session may have been stopped or replaced by a newer
    // one.
    if (!isCurrent(session) || claimedSessionGeneration_ != session.generation) {
        co_return;
    }
    if (!audioStorage_.beginSession(session.generation)) {
        co_return;
    }

    if (commitBuffer_) {
        commitBuffer_->reset();
    }
    const Duration tickDuration = tick();
    std::stop_source stop;
    // The token is taken before `stop` is moved into streamingTask_, as a moved-from stop source
    // has no stop state. QCoro tasks start eagerly, so the loop already runs up to its first sleep
    // here.
    QCoro::Task<> loop = runTickLoop(QPointer<StreamingWhisperEngine>(this), session, tickDuration,
                                     stop.get_token(), clock_);
    streamingTask_.emplace(TickLoop{session, std::move(stop), std::move(loop)});
    // Announced last, so an observer that ends the session from here finds
    // the loop to stop.
    publish({}, {}, {});
    setIsStreaming(true);
    qCInfo(lcStreamingWhisper, "Streaming transcription started (%s), tick %fs",
           qUtf8Printable(toRawValue(mode_)), std::chrono::duration<double>(tickDuration).count());
}

void StreamingWhisperEngine::appendSamples(std::span<const float> samples, const Session& session) {
    if (samples.empty() || !isCurrent(session)) {
        return;
    }
    // The session can end after the check above. The storage compares the generation again under
    // its own lock, and drops the samples once it has moved on.
    audioStorage_.append(samples, session.generation);
}

void StreamingWhisperEngine::appendSamples(std::span<const float> samples) {
    appendSamples(samples, Session{engineID_, sessionGeneration_.load()});
}

QCoro::Task<std::vector<float>> StreamingWhisperEngine::stopStreaming() {
    return stopStreaming(Session{engineID_, sessionGeneration_.load()});
}

QCoro::Task<std::vector<float>> StreamingWhisperEngine::stopStreaming(Session session) {
    if (!isCurrent(session)) {
        co_return std::vector<float>{};
    }
    // Ends the session before touching the audio, so windows that resume from now on find it stale
    // and publish nothing.
    std::optional<TickLoop> loop = endSession(session);
    const quint64 generation = session.generation;
    // Copied because the engine may be destroyed during the co_await below; no member is used
    // after it.
    const Mode mode = mode_;
    std::vector<float> samples;
    if (mode == Mode::wholeBuffer) {
        // Empty when the storage never entered this session, for example when it is stopped while
        // its start still waits for the previous loop.
        samples = audioStorage_.finish(generation, generation + 1).value_or(std::vector<float>{});
    } else {
        commitBuffer_->reset();
        audioStorage_.invalidateAndClear(generation, generation + 1);
    }
    if (loop) {
        // The stop request cuts short both the sleep and the wait for a window, so this doesn't
        // last until a running transcription returns.
        co_await loop->task;
    }
    if (mode == Mode::wholeBuffer) {
        qCInfo(lcStreamingWhisper, "Streaming stopped, total samples: %lld",
               static_cast<long long>(samples.size()));
    } else {
        qCInfo(lcStreamingWhisper, "Commit-once streaming stopped");
    }
    co_return samples;
}

void StreamingWhisperEngine::cancelStreaming() {
    cancelStreaming(Session{engineID_, sessionGeneration_.load()});
}

void StreamingWhisperEngine::cancelStreaming(const Session& session) {
    // A late cancel from an earlier session, or one meant for another engine, must not end the
    // session that runs now.
    if (!isCurrent(session)) {
        return;
    }
    // The loop is told to stop and left to end on its own.
    const std::optional<TickLoop> loop = endSession(session);
    audioStorage_.invalidateAndClear(session.generation, session.generation + 1);
    if (commitBuffer_) {
        commitBuffer_->reset();
    }
    qCInfo(lcStreamingWhisper, "Streaming cancelled");
}

bool StreamingWhisperEngine::isCurrent(const Session& session) const {
    // The engine ID is needed as well, since the counters of two engines can reach the same
    // number.
    return session.engineID == engineID_ && session.generation == sessionGeneration_.load();
}

bool StreamingWhisperEngine::isPublishing(const Session& session) const {
    return isCurrent(session) && isStreaming_;
}

std::optional<StreamingWhisperEngine::TickLoop>
StreamingWhisperEngine::takeStreamingTask(quint64 generation) {
    // A loop of an earlier generation is taken too: when a new session ends before its start has
    // replaced the old loop, that loop has to stop as well. A loop of a later generation is left
    // alone.
    if (!streamingTask_ || streamingTask_->session.engineID != engineID_ ||
        streamingTask_->session.generation > generation) {
        return std::nullopt;
    }
    std::optional<TickLoop> loop = std::exchange(streamingTask_, std::nullopt);
    loop->stop.request_stop();
    return loop;
}

std::optional<StreamingWhisperEngine::TickLoop>
StreamingWhisperEngine::endSession(const Session& session) {
    // Raised first, so observers called by clearPublishedState() already find the session over.
    // Ending session 5 sets the counter to 6 and the next begin returns 7, which a storage left at
    // 6 accepts.
    sessionGeneration_.store(session.generation + 1);
    std::optional<TickLoop> loop = takeStreamingTask(session.generation);
    clearPublishedState();
    return loop;
}

Duration StreamingWhisperEngine::tick() const {
    // Commit-once mode ticks at least as often as commitOnceTick; a shorter chunkInterval_ is
    // kept.
    const double seconds = mode_ == Mode::commitOnce && chunkInterval_ > commitOnceTick
                               ? commitOnceTick
                               : chunkInterval_;
    return ContinuousClock::durationFromSeconds(seconds);
}

Duration StreamingWhisperEngine::windowTimeout() const {
    // An interval of 5 seconds allows 20 seconds, unless minimumWindowTimeout is longer.
    return ContinuousClock::durationFromSeconds(
        std::max(4.0 * chunkInterval_, minimumWindowTimeout));
}

// The tick loop and its windows

QCoro::Task<> StreamingWhisperEngine::runTickLoop(QPointer<StreamingWhisperEngine> engine,
                                                  Session session, Duration tick,
                                                  std::stop_token stop, ContinuousClock& clock) {
    // The loop holds the engine weakly but `clock` by plain reference, so the clock has to outlive
    // it.
    while (!stop.stop_requested()) {
        const QCoro::Task<> sleep = sleepFor(clock, tick, stop);
        co_await sleep;
        if (stop.stop_requested() || !engine) {
            co_return;
        }
        // A newer session may have begun without having been started yet. The loop does no work
        // then, but keeps ticking until it is told to stop.
        if (!engine->isCurrent(session)) {
            continue;
        }
        const QCoro::Task<> window = engine->mode_ == Mode::wholeBuffer
                                         ? engine->processBufferedAudioIfNeeded(session, stop)
                                         : engine->drainAndTranscribeCommitOnce(session, stop);
        // Waiting here keeps windows from overlapping. The next sleep starts only afterwards, so a
        // slow window delays the following tick instead of piling up work.
        co_await window;
    }
}

QCoro::Task<> StreamingWhisperEngine::processBufferedAudioIfNeeded(Session session,
                                                                   std::stop_token stop) {
    if (!isPublishing(session)) {
        co_return;
    }
    // Checked before the lease is taken, so a tick with too little audio has nothing to give back.
    // The snapshot is a copy, and the capture side can go on appending.
    std::optional<std::vector<float>> snapshot = audioStorage_.snapshotIfReady(session.generation);
    if (!snapshot) {
        co_return;
    }
    // On failure nothing is marked as processed, so the next tick tries again with whatever has
    // been added.
    const std::optional<Token> token = transcriptionLease_->acquire();
    if (!token) {
        // A transcription given up earlier has not returned yet.
        co_return;
    }

    const QPointer<StreamingWhisperEngine> self(this);
    // Read before the snapshot is moved into the worker below.
    const auto sampleCount = static_cast<qint64>(snapshot->size());
    const Duration timeout = windowTimeout();
    try {
        // From this call on the worker gives the lease back, which is why no path below releases
        // it.
        QCoro::Task<QString> transcription =
            runWithTimeout(timeout, *token, std::move(*snapshot), stop);
        const QString text = co_await transcription;
        // `self` is tested first because isPublishing() reads members. A text that arrives after
        // the end of the session is dropped.
        if (!self || stop.stop_requested() || !isPublishing(session)) {
            co_return;
        }
        audioStorage_.markProcessed(sampleCount, session.generation);
        updatePartialState(text);
        qCDebug(lcStreamingWhisper, "Partial transcription updated (%lld characters)",
                static_cast<long long>(UnicodeTextSupport::graphemeCount(text)));
    } catch (const StreamingTimeoutError&) {
        qCCritical(lcStreamingWhisper, "Streaming chunk timed out after %s — skipping this window",
                   qUtf8Printable(secondsText(timeout)));
        if (self) {
            // Marking the window as processed makes the next one wait for more than a second of
            // new audio. The other failures below leave the count as it was, so the same audio is
            // tried again at the next tick.
            audioStorage_.markProcessed(sampleCount, session.generation);
        }
    } catch (const CancellationError&) {
    } catch (const DefaultStreamingError&) {
        qCCritical(lcStreamingWhisper, "No whisper context available for streaming");
    } catch (...) {
        qCCritical(lcStreamingWhisper, "Streaming chunk transcription failed: %s",
                   qUtf8Printable(describeException(std::current_exception())));
    }
}

QCoro::Task<> StreamingWhisperEngine::drainAndTranscribeCommitOnce(Session session,
                                                                   std::stop_token stop) {
    if (!isPublishing(session) || !commitBuffer_) {
        co_return;
    }
    // Moved over even when the lease turns out to be taken; the audio then waits in the commit
    // buffer for a later tick.
    commitBuffer_->append(audioStorage_.takeSamples(session.generation));
    // Has to come before the drain: segments taken out without the lease could not be transcribed.
    std::optional<Token> token = transcriptionLease_->acquire();
    if (!token) {
        co_return;
    }
    // The drained audio leaves the commit buffer here, transcribed or not.
    std::vector<LiveSpeechSegment> segments = commitBuffer_->drainReadySegments();
    if (segments.empty()) {
        // No worker has been started that would give the lease back.
        transcriptionLease_->release(*token);
        co_return;
    }

    const QPointer<StreamingWhisperEngine> self(this);
    const Duration timeout = windowTimeout();
    for (std::size_t index = 0; index < segments.size(); ++index) {
        // A failed segment goes on to the next turn without a check after its co_await, so the
        // engine is checked here before a member is used.
        if (!self) {
            co_return;
        }
        if (index > 0) {
            // The finished transcription gave the lease back.
            token = transcriptionLease_->acquire();
            if (!token) {
                co_return;
            }
        }
        if (!isPublishing(session)) {
            // The token was acquired but not passed to a worker, so it is released by hand.
            transcriptionLease_->release(*token);
            co_return;
        }
        try {
            QCoro::Task<QString> transcription =
                runWithTimeout(timeout, *token, std::move(segments[index].samples), stop);
            const QString text = co_await transcription;
            if (!self || !isPublishing(session)) {
                co_return;
            }
            commitBuffer_->commit(TranscriptionLoopPruner::prune(text).text);
            const QString confirmed = commitBuffer_->confirmedText();
            // Committed text is final in this mode, so partial and confirmed are the same and
            // nothing stays live.
            publish(confirmed, confirmed, {});
        } catch (const StreamingTimeoutError&) {
            qCCritical(lcStreamingWhisper, "Commit-once segment timed out — skipping");
            // The abandoned transcription keeps the lease until it returns, so the remaining
            // segments are given up too. After an ordinary failure the lease is already back and
            // the loop goes on.
            co_return;
        } catch (const CancellationError&) {
            co_return;
        } catch (...) {
            qCCritical(lcStreamingWhisper, "Commit-once segment transcription failed: %s",
                       qUtf8Printable(describeException(std::current_exception())));
        }
    }
}

QCoro::Task<QString> StreamingWhisperEngine::runWithTimeout(Duration timeout, Token token,
                                                            std::vector<float> samples,
                                                            std::stop_token stop) {
    // Three parties race to resolve this box: the worker, the timer and the stop callback. The
    // worker and the timer can outlive this coroutine, so ownership is shared.
    const auto outcome = std::make_shared<WindowOutcome>();
    // A stop source of its own, so that a timeout can end this transcription without stopping the
    // session's loop.
    std::stop_source worker;
    // Detached: it runs on when this window stops waiting for it.
    static_cast<void>(runWindowWorker(transcribe_, std::move(samples), worker.get_token(),
                                      transcriptionLease_, token, outcome));
    DelayedMainActorTask::Handle timer = DelayedMainActorTask::schedule(clock_, timeout, [outcome] {
        outcome->resolveError(std::make_exception_ptr(StreamingTimeoutError()));
    });

    std::optional<WindowOutcome::Result> result;
    {
        // Runs on the thread that requests the stop, or right here if that has already happened.
        // The copy of `worker` shares its stop state with the original.
        const std::stop_callback onCancel(stop, [outcome, worker]() mutable {
            worker.request_stop();
            outcome->resolveError(std::make_exception_ptr(CancellationError()));
        });
        WindowOutcome::Result first = co_await outcome->wait();
        result.emplace(std::move(first));
    }
    // An abandoned transcription is asked to end early; it keeps the lease
    // until it does.
    worker.request_stop();
    timer.cancel();
    // Throws a stored timeout, cancellation or transcription failure again, for the catch blocks
    // of the two window methods. No member is used after the wait.
    co_return WindowOutcome::valueOf(std::move(*result));
}

// Published state

void StreamingWhisperEngine::updatePartialState(const QString& text) {
    // Repeated loops are pruned and whitespace is collapsed first, so that the comparisons below
    // see only differences in words.
    const QString hypothesis = normalize(TranscriptionLoopPruner::prune(text).text);
    // An empty result leaves the published text as it was.
    if (hypothesis.isEmpty()) {
        return;
    }
    if (hypothesis == partialText_) {
        // Heard the same twice in a row: all of it is settled.
        if (liveText_.isEmpty()) {
            // Everything was settled before, so the same three values are published again and no
            // signal is emitted.
            publish(hypothesis, confirmedText_, liveText_);
        } else {
            publish(hypothesis, hypothesis, {});
        }
        return;
    }
    const QString previous = partialText_;
    // A first hypothesis has nothing to be compared with, so all of it is live.
    if (previous.isEmpty()) {
        publish(hypothesis, {}, hypothesis);
        return;
    }
    // Words that two successive hypotheses share at the start count as confirmed: after "the cat
    // sat", "the cat ran off" gives confirmed "the cat" and live "ran off". Only the previous
    // hypothesis matters, so confirmed text can shrink: if "a cat ran" follows, nothing is
    // confirmed and all of it is live.
    const QString prefix = sharedWordPrefix(previous, hypothesis);
    const QString live = !prefix.isEmpty() && hypothesis.startsWith(prefix)
                             ? hypothesis.mid(prefix.size()).trimmed()
                             : hypothesis;
    publish(hypothesis, prefix, live);
}

void StreamingWhisperEngine::clearPublishedState() {
    // Cleared before the texts, so observers of the text changes already see that streaming has
    // ended.
    setIsStreaming(false);
    publish({}, {}, {});
}

void StreamingWhisperEngine::publish(QString partial, QString confirmed, QString live) {
    // All three texts are replaced before the first signal, so an observer never sees a mix of old
    // and new. The parameters are taken by value because callers also pass the members themselves.
    const bool partialChanged = std::exchange(partialText_, partial) != partial;
    const bool confirmedChanged = std::exchange(confirmedText_, confirmed) != confirmed;
    const bool liveChanged = std::exchange(liveText_, live) != live;
    if (partialChanged) {
        Q_EMIT partialTextChanged();
    }
    if (confirmedChanged) {
        Q_EMIT confirmedTextChanged();
    }
    if (liveChanged) {
        Q_EMIT liveTextChanged();
    }
}

void StreamingWhisperEngine::setIsStreaming(bool streaming) {
    // Setting the same value again emits nothing.
    if (std::exchange(isStreaming_, streaming) != streaming) {
        Q_EMIT isStreamingChanged();
    }
}

QString StreamingWhisperEngine::normalize(const QString& text) {
    // Trims both ends and turns each inner run of whitespace, line breaks included, into one
    // space.
    return text.simplified();
}

QString StreamingWhisperEngine::sharedWordPrefix(const QString& from, const QString& to) {
    const QStringList fromWords = from.split(u' ', Qt::SkipEmptyParts);
    const QStringList toWords = to.split(u' ', Qt::SkipEmptyParts);
    const auto limit = std::min(fromWords.size(), toWords.size());
    qsizetype shared = 0;
    // Words have to match exactly, in case and punctuation too: "Hello world" and "Hello world,
    // again" share only "Hello".
    while (shared < limit && fromWords[shared] == toWords[shared]) {
        ++shared;
    }
    return toWords.first(shared).join(u' ');
}

// Mode and session

QString toRawValue(StreamingWhisperEngine::Mode mode) {
    switch (mode) {
    case StreamingWhisperEngine::Mode::wholeBuffer:
        return QStringLiteral("wholeBuffer");
    case StreamingWhisperEngine::Mode::commitOnce:
        return QStringLiteral("commitOnce");
    }
    // Reached only by a value outside the enumeration; the switch covers both modes.
    return {};
}

std::optional<StreamingWhisperEngine::Mode>
streamingWhisperEngineModeFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allStreamingWhisperEngineModes, rawValue);
}

size_t qHash(const StreamingWhisperEngine::Session& session, size_t seed) noexcept {
    return qHashMulti(seed, session.engineID, session.generation);
}

} // namespace velmora
