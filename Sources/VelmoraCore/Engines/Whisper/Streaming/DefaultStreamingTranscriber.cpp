/*
 * Adapts the model manager to the function type the live preview calls for each audio window.
 * make() captures the manager and the clock in a lambda, and each call starts a transcribe()
 * coroutine that fetches the loaded context, awaits one decode under fixed settings and returns
 * only its text. The context is looked up anew per window, so a model switched between windows
 * takes effect at the next one.
 */
#include "DefaultStreamingTranscriber.h"

#include "VelmoraCore/Engines/Whisper/Streaming/DefaultStreamingError.h"
#include "VelmoraCore/Engines/Whisper/WhisperContext.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"

#include <memory>
#include <optional>
#include <utility>

namespace velmora {

WhisperAdvancedParams DefaultStreamingTranscriber::decodingParameters() {
    WhisperAdvancedParams parameters;
    // These values start at temperature 0 and leave a step of 0.2 for retries; in whisper.cpp the
    // entropy and log-probability thresholds decide when a decode counts as failed and is tried
    // again hotter.
    parameters.temperature = 0.0F;
    parameters.beamSize = -1;
    parameters.entropyThreshold = 2.4F;
    parameters.temperatureIncrement = 0.2F;
    parameters.logprobThreshold = -1.0F;
    parameters.noSpeechThreshold = 0.6F;
    parameters.suppressNonSpeechTokens = true;
    parameters.translate = false;
    parameters.targetLanguage = std::nullopt;
    // Windows are decoded independently, so a wrong word in one does not steer the next.
    parameters.noContext = true;
    parameters.initialPrompt = std::nullopt;
    return parameters;
}

StreamingTranscriber DefaultStreamingTranscriber::make(WhisperModelManager& manager,
                                                       ContinuousClock& clock) {
    // Not a coroutine itself: the coroutine gets its own copies of what it
    // needs, so it outlives this function object safely.
    return [manager = QPointer<WhisperModelManager>(&manager),
            clock = &clock](std::vector<float> samples, std::stop_token stopToken) {
        return transcribe(manager, clock, std::move(samples), std::move(stopToken));
    };
}

// Parameters are taken by value because they live in the coroutine frame across the suspension;
// references could dangle once the caller's statement ends.
QCoro::Task<QString> DefaultStreamingTranscriber::transcribe(QPointer<WhisperModelManager> manager,
                                                             ContinuousClock* clock,
                                                             std::vector<float> samples,
                                                             std::stop_token stopToken) {
    // The shared pointer stays in the frame, so the context lives until the decode ends even if
    // the manager lets go of it meanwhile.
    const std::shared_ptr<WhisperContext> context = manager ? manager->getContext() : nullptr;
    if (!context) {
        // Being thrown inside a coroutine, this reaches whoever awaits the task, not the code that
        // merely calls the function.
        throw DefaultStreamingError(DefaultStreamingError::Case::noContext);
    }
    // Named before it is awaited: g++ 12 mishandles temporary arguments that
    // live across a co_await.
    QCoro::Task<WhisperContext::TranscriptionOutput> decode =
        context->fullTranscribeCancellableDetailed(samples, std::nullopt, false,
                                                   decodingParameters(), watchdogTimeout,
                                                   std::move(stopToken), *clock);
    const WhisperContext::TranscriptionOutput output = co_await decode;
    co_return output.text;
}

} // namespace velmora
