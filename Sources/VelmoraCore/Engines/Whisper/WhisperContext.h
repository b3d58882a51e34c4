#pragma once

#include "VelmoraCore/Engines/Whisper/WhisperAdvancedParams.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

struct whisper_context;
struct whisper_state;

namespace velmora {

class WhisperAbortToken;

// Owns one loaded whisper.cpp context (one ggml model in memory) and runs its
// operations one at a time: decodes and the release called from several
// threads wait for each other, so two decodes never share the context and it
// is never freed under a running decode. Shared by whoever uses it; the last
// owner frees the context unless releaseResources() did already.
//
// The synchronous operations occupy the calling thread for the whole decode;
// callers on the main thread use the cancellable ones, which decode on a
// worker thread.
class WhisperContext : public std::enable_shared_from_this<WhisperContext> {
public:
    struct TimestampedSegment {
        double start = 0.0; // seconds
        double end = 0.0;   // seconds
        QString text;       // as whisper.cpp gives it, usually with a leading space
        // The decoder's own verdict on the 30 s window the segment came from:
        // how likely it held no speech at all, 0 to 1.
        float noSpeechProbability = 0.0F;
        // The mean log-probability of the segment's tokens: near 0 for a
        // confident decode, below -1 for a guess.
        float averageLogProbability = 0.0F;

        bool operator==(const TimestampedSegment&) const = default;
    };

    struct TranscriptionOutput {
        // All segment texts joined without separator, trimmed at both ends.
        QString text;
        // Empty unless timestamps were asked for.
        std::vector<TimestampedSegment> segments;
        // The language code whisper.cpp decoded in, detected or as given.
        std::optional<QString> detectedLanguage;

        bool operator==(const TranscriptionOutput&) const = default;
    };

    // The text and segments of a decode, without the language.
    struct SegmentedTranscript {
        QString text;
        std::vector<TimestampedSegment> segments;

        bool operator==(const SegmentedTranscript&) const = default;
    };

    // Loads the ggml model file at path on a worker thread, with GPU use and
    // flash attention on, without a decoder state (each decode makes its
    // own). Throws WhisperError (modelLoadFailed) when
    // whisper.cpp cannot load it. Await it on a thread with an event loop.
    static QCoro::Task<std::shared_ptr<WhisperContext>> createContext(QString path);
    // The same on the calling thread.
    static std::shared_ptr<WhisperContext> createContextSynchronously(const QString& path);

    ~WhisperContext();
    WhisperContext(const WhisperContext&) = delete;
    WhisperContext& operator=(const WhisperContext&) = delete;

    // Decoding. samples are mono 32-bit floats at 16 kHz, at most one decoding
    // window (the count must fit an int); whisper.cpp reads them in place.
    // language is a code such as "en"; absent or exactly "auto" lets
    // whisper.cpp detect it. A decode without the previous text (noContext)
    // starts from a decoder state of its own, so the same samples and
    // settings give the same words every time, as in a fresh whisper.cpp
    // process: a state kept from one decode to the next would carry on the
    // random draws of whisper.cpp's temperature fallback. A decode with the
    // previous text decodes on a state kept for those, which holds that
    // text. Every decode throws WhisperError: contextReleased
    // after releaseResources(), aborted when the token was set (checked
    // first), transcriptionFailed when whisper.cpp reports a failure. A
    // decode that hears nothing returns an empty text.

    // The text with the default parameters, without timestamps.
    QString fullTranscribe(std::span<const float> samples, const std::optional<QString>& language);
    // The text, without timestamps.
    QString fullTranscribe(std::span<const float> samples, const std::optional<QString>& language,
                           const WhisperAdvancedParams& advanced);
    // Text and timed segments; abortToken may be null.
    SegmentedTranscript
    fullTranscribeWithSegments(std::span<const float> samples,
                               const std::optional<QString>& language,
                               const WhisperAdvancedParams& advanced,
                               const std::shared_ptr<WhisperAbortToken>& abortToken);
    SegmentedTranscript
    fullTranscribeWithTimestamps(std::span<const float> samples,
                                 const std::optional<QString>& language, bool includeTimestamps,
                                 const WhisperAdvancedParams& advanced,
                                 const std::shared_ptr<WhisperAbortToken>& abortToken);
    TranscriptionOutput
    fullTranscribeDetailed(std::span<const float> samples, const std::optional<QString>& language,
                           bool includeTimestamps, const WhisperAdvancedParams& advanced,
                           const std::shared_ptr<WhisperAbortToken>& abortToken);

    // Decodes on a worker thread with a token of its own, which a watchdog on
    // `clock` sets after `timeout` and a stop request on stopToken sets at
    // once. A timeout throws WhisperError (aborted); a stop throws
    // CancellationError. Call on the main thread; samples must stay alive
    // until the task ends.
    QCoro::Task<SegmentedTranscript>
    fullTranscribeCancellable(std::span<const float> samples, std::optional<QString> language,
                              bool includeTimestamps, WhisperAdvancedParams advanced,
                              ContinuousClock::Duration timeout, std::stop_token stopToken,
                              ContinuousClock& clock);
    QCoro::Task<TranscriptionOutput> fullTranscribeCancellableDetailed(
        std::span<const float> samples, std::optional<QString> language, bool includeTimestamps,
        WhisperAdvancedParams advanced, ContinuousClock::Duration timeout,
        std::stop_token stopToken, ContinuousClock& clock);

    // Frees the whisper.cpp context, after any decode running on it; every
    // later decode throws contextReleased. Calling it again does nothing.
    void releaseResources();

private:
    explicit WhisperContext(whisper_context* context);

    static TranscriptionOutput collectOutput(whisper_state* state, bool includeTimestamps);

    std::mutex mutex_;
    whisper_context* context_; // owned; null once released
    // The decoder state that carries the previous text from one decode with
    // context to the next; owned, made by the first such decode.
    whisper_state* carriedState_ = nullptr;
};

} // namespace velmora
