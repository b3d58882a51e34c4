/*
 * Passes each decode on to the shared WhisperContext, adding the clock for its watchdog and asking
 * for timestamps, so the output carries timed segments.
 */
#include "WhisperContextSampleDecoder.h"

#include <utility>

namespace velmora {

// The clock is kept by reference, so it must outlive this decoder and any decode still running.
WhisperContextSampleDecoder::WhisperContextSampleDecoder(std::shared_ptr<WhisperContext> context,
                                                         ContinuousClock& clock)
    : context_(std::move(context)), clock_(clock) {}

QCoro::Task<WhisperContext::TranscriptionOutput>
WhisperContextSampleDecoder::decode(std::span<const float> samples, std::optional<QString> language,
                                    WhisperAdvancedParams advanced,
                                    ContinuousClock::Duration timeout, std::stop_token stopToken) {
    // Held for the whole decode, whatever happens to the decoder meanwhile.
    const std::shared_ptr<WhisperContext> context = context_;
    // samples is only a view: the caller keeps its buffer alive until this task ends, also when it
    // ends by an exception.
    WhisperContext::TranscriptionOutput output =
        co_await context->fullTranscribeCancellableDetailed(samples, std::move(language), true,
                                                            std::move(advanced), timeout,
                                                            std::move(stopToken), clock_);
    co_return output;
}

} // namespace velmora
