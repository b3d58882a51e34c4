#include "WhisperContext.h"

#include "VelmoraCore/Engines/Whisper/WhisperAbortToken.h"
#include "VelmoraCore/Engines/Whisper/WhisperDecodingParameters.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Engines/Whisper/WhisperLog.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QByteArray>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <whisper.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

namespace velmora {
namespace {

// whisper.cpp counts segment times in units of 10 ms.
constexpr double whisperTimeUnitsPerSecond = 100.0;

QByteArray segmentText(whisper_state* state, int index) {
    const char* text = whisper_full_get_segment_text_from_state(state, index);
    return text == nullptr ? QByteArray() : QByteArray(text);
}

float averageLogProbability(whisper_state* state, int index) {
    const int tokenCount = whisper_full_n_tokens_from_state(state, index);
    if (tokenCount <= 0) {
        return 0.0F;
    }
    float sum = 0.0F;
    for (int token = 0; token < tokenCount; ++token) {
        sum += whisper_full_get_token_data_from_state(state, index, token).plog;
    }
    return sum / static_cast<float>(tokenCount);
}

std::optional<QString> decodedLanguage(whisper_state* state) {
    const int id = whisper_full_lang_id_from_state(state);
    const char* code = id < 0 ? nullptr : whisper_lang_str(id);
    return code == nullptr ? std::nullopt : std::optional<QString>(QString::fromUtf8(code));
}

struct StateDeleter {
    void operator()(whisper_state* state) const { whisper_free_state(state); }
};

void freeState(whisper_state*& state) {
    if (state != nullptr) {
        whisper_free_state(std::exchange(state, nullptr));
    }
}

// What a decode on a worker thread hands back to the awaiting thread: the
// output, or what it threw.
struct DecodeAttempt {
    std::optional<WhisperContext::TranscriptionOutput> output;
    std::exception_ptr failure;
};

} // namespace

WhisperContext::WhisperContext(whisper_context* context) : context_(context) {}

WhisperContext::~WhisperContext() {
    freeState(carriedState_);
    if (context_ != nullptr) {
        whisper_free(context_);
    }
}

QCoro::Task<std::shared_ptr<WhisperContext>> WhisperContext::createContext(QString path) {
    // Loading reports failure as a null context rather than an exception, which
    // would reach this thread wrapped. (The work is named: g++ 12 mishandles a
    // capturing lambda temporary inside a co_await expression.)
    const auto load = [path]() -> std::shared_ptr<WhisperContext> {
        try {
            return createContextSynchronously(path);
        } catch (const WhisperError&) {
            return nullptr;
        }
    };
    std::shared_ptr<WhisperContext> context = co_await QtConcurrent::run(load);
    if (!context) {
        throw WhisperError::modelLoadFailed(path);
    }
    co_return context;
}

std::shared_ptr<WhisperContext> WhisperContext::createContextSynchronously(const QString& path) {
    routeWhisperLogging();

    whisper_context_params params = whisper_context_default_params();
    params.use_gpu = true;
    params.flash_attn = true;

    // Without whisper.cpp's own decoder state: each decode makes the state
    // it needs (see fullTranscribeDetailed), so a loaded model does not hold
    // a state's buffers (some 170 MB for base.en) between decodes.
    whisper_context* context =
        whisper_init_from_file_with_params_no_state(path.toUtf8().constData(), params);
    if (context == nullptr) {
        throw WhisperError::modelLoadFailed(path);
    }
    return std::shared_ptr<WhisperContext>(new WhisperContext(context));
}

QString WhisperContext::fullTranscribe(std::span<const float> samples,
                                       const std::optional<QString>& language) {
    return fullTranscribe(samples, language, WhisperAdvancedParams{});
}

QString WhisperContext::fullTranscribe(std::span<const float> samples,
                                       const std::optional<QString>& language,
                                       const WhisperAdvancedParams& advanced) {
    return fullTranscribeDetailed(samples, language, false, advanced, nullptr).text;
}

WhisperContext::SegmentedTranscript WhisperContext::fullTranscribeWithSegments(
    std::span<const float> samples, const std::optional<QString>& language,
    const WhisperAdvancedParams& advanced, const std::shared_ptr<WhisperAbortToken>& abortToken) {
    return fullTranscribeWithTimestamps(samples, language, true, advanced, abortToken);
}

WhisperContext::SegmentedTranscript WhisperContext::fullTranscribeWithTimestamps(
    std::span<const float> samples, const std::optional<QString>& language, bool includeTimestamps,
    const WhisperAdvancedParams& advanced, const std::shared_ptr<WhisperAbortToken>& abortToken) {
    TranscriptionOutput output =
        fullTranscribeDetailed(samples, language, includeTimestamps, advanced, abortToken);
    return {std::move(output.text), std::move(output.segments)};
}

WhisperContext::TranscriptionOutput WhisperContext::fullTranscribeDetailed(
    std::span<const float> samples, const std::optional<QString>& language, bool includeTimestamps,
    const WhisperAdvancedParams& advanced, const std::shared_ptr<WhisperAbortToken>& abortToken) {
    const std::lock_guard lock(mutex_);

    if (context_ == nullptr) {
        throw WhisperError(WhisperError::Case::contextReleased);
    }
    if (samples.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw WhisperError(WhisperError::Case::transcriptionFailed);
    }

    // An English-only model hears nothing but English, as whisper.cpp's own
    // command-line program assumes. Without a language whisper.cpp would
    // still detect one first, which costs a whole extra encoder pass (a
    // dictation's decode takes half as long again or twice as long) and
    // reports whatever it guessed.
    const std::optional<QString> decodedAs =
        whisper_is_multilingual(context_) ? language : std::optional<QString>(QStringLiteral("en"));
    const WhisperDecodingParameters parameters(decodedAs, includeTimestamps, advanced,
                                               abortToken.get(),
                                               WhisperDecodingParameters::decodingThreadCount());
    // whisper.cpp seeds the random draws of its temperature fallback when a
    // decoder state is made; a state of its own for each decode without the
    // previous text draws the same every time. (Making one costs a few
    // milliseconds; the decode's own buffers are the same either way.)
    std::unique_ptr<whisper_state, StateDeleter> ownState;
    if (advanced.noContext || carriedState_ == nullptr) {
        ownState.reset(whisper_init_state(context_));
        if (!ownState) {
            throw WhisperError(WhisperError::Case::transcriptionFailed);
        }
    }
    if (!advanced.noContext && ownState) {
        carriedState_ = ownState.release();
    }
    whisper_state* const state = ownState ? ownState.get() : carriedState_;
    const int result = whisper_full_with_state(context_, state, parameters.params(), samples.data(),
                                               static_cast<int>(samples.size()));

    // A decode that finished while the token was being set still counts as
    // aborted.
    if (abortToken && abortToken->isAborted()) {
        throw WhisperError(WhisperError::Case::aborted);
    }
    if (result != 0) {
        throw WhisperError(WhisperError::Case::transcriptionFailed);
    }
    return collectOutput(state, includeTimestamps);
}

WhisperContext::TranscriptionOutput WhisperContext::collectOutput(whisper_state* state,
                                                                  bool includeTimestamps) {
    TranscriptionOutput output;
    // Joined as bytes, since a character may be split across two segments.
    QByteArray joined;
    const int segmentCount = whisper_full_n_segments_from_state(state);
    if (includeTimestamps) {
        output.segments.reserve(static_cast<std::size_t>(std::max(0, segmentCount)));
    }
    for (int i = 0; i < segmentCount; ++i) {
        const QByteArray text = segmentText(state, i);
        joined += text;
        if (includeTimestamps) {
            output.segments.push_back(TimestampedSegment{
                .start = static_cast<double>(whisper_full_get_segment_t0_from_state(state, i)) /
                         whisperTimeUnitsPerSecond,
                .end = static_cast<double>(whisper_full_get_segment_t1_from_state(state, i)) /
                       whisperTimeUnitsPerSecond,
                .text = QString::fromUtf8(text),
                .noSpeechProbability = whisper_full_get_segment_no_speech_prob_from_state(state, i),
                .averageLogProbability = averageLogProbability(state, i),
            });
        }
    }
    output.text = QString::fromUtf8(joined).trimmed();
    output.detectedLanguage = decodedLanguage(state);
    return output;
}

QCoro::Task<WhisperContext::SegmentedTranscript> WhisperContext::fullTranscribeCancellable(
    std::span<const float> samples, std::optional<QString> language, bool includeTimestamps,
    WhisperAdvancedParams advanced, ContinuousClock::Duration timeout, std::stop_token stopToken,
    ContinuousClock& clock) {
    // The task is made in a statement of its own, so that no temporary
    // argument lives across the suspension (g++ 12 destroys such temporaries
    // at the wrong time).
    QCoro::Task<TranscriptionOutput> decoding = fullTranscribeCancellableDetailed(
        samples, std::move(language), includeTimestamps, std::move(advanced), timeout,
        std::move(stopToken), clock);
    TranscriptionOutput output = co_await std::move(decoding);
    co_return SegmentedTranscript{std::move(output.text), std::move(output.segments)};
}

QCoro::Task<WhisperContext::TranscriptionOutput> WhisperContext::fullTranscribeCancellableDetailed(
    std::span<const float> samples, std::optional<QString> language, bool includeTimestamps,
    WhisperAdvancedParams advanced, ContinuousClock::Duration timeout, std::stop_token stopToken,
    ContinuousClock& clock) {
    const auto token = std::make_shared<WhisperAbortToken>();
    DelayedMainActorTask::Handle watchdog =
        DelayedMainActorTask::schedule(clock, timeout, [token] { token->abort(); });
    const std::stop_callback abortOnStop(stopToken, [token] { token->abort(); });

    const auto decode = [self = shared_from_this(), samples, language, includeTimestamps, advanced,
                         token] {
        try {
            return DecodeAttempt{
                self->fullTranscribeDetailed(samples, language, includeTimestamps, advanced, token),
                nullptr};
        } catch (...) {
            return DecodeAttempt{std::nullopt, std::current_exception()};
        }
    };
    DecodeAttempt attempt = co_await QtConcurrent::run(decode);
    watchdog.cancel();

    if (attempt.failure) {
        try {
            std::rethrow_exception(attempt.failure);
        } catch (const WhisperError& error) {
            if (error.errorCase() == WhisperError::Case::aborted && stopToken.stop_requested()) {
                throw CancellationError();
            }
            throw;
        }
    }
    TranscriptionOutput output = std::move(*attempt.output);
    co_return output;
}

void WhisperContext::releaseResources() {
    const std::lock_guard lock(mutex_);
    freeState(carriedState_);
    if (context_ != nullptr) {
        whisper_free(std::exchange(context_, nullptr));
    }
}

} // namespace velmora
