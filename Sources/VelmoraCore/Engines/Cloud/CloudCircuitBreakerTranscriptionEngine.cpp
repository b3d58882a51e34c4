/*
 * Wraps a transcription engine so that a provider that keeps failing is refused before it is
 * called. Each call asks the shared breaker first, then runs the wrapped engine and reports the
 * outcome under the provider's raw value. Errors reach the caller unchanged, whether or not they
 * are counted.
 */
#include "CloudCircuitBreakerTranscriptionEngine.h"

#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Providers/CloudProviderConsentError.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <utility>

namespace velmora {
namespace {

bool countsAgainstProvider(const TranscriptionError& error) {
    switch (error.errorCase()) {
    case TranscriptionError::Case::apiError:
        // Throttling and server errors count, so 429 and 503 do; 401 or 400 concerns the key or
        // the request and does not.
        return error.statusCode() == 429 || error.statusCode() >= 500;
    case TranscriptionError::Case::transcriptionFailed:
    case TranscriptionError::Case::invalidResponse:
        return true;
    case TranscriptionError::Case::audioFileTooLarge:
    case TranscriptionError::Case::rateLimited:
    case TranscriptionError::Case::missingAPIKey:
    case TranscriptionError::Case::modelNotFound:
    case TranscriptionError::Case::parakeetModelNotDownloaded:
    case TranscriptionError::Case::notSignedIn:
        return false;
    }
    return true;
}

} // namespace

CloudCircuitBreakerTranscriptionEngine::CloudCircuitBreakerTranscriptionEngine(
    CloudProvider provider, std::shared_ptr<TranscriptionEngine> wrapped,
    std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker)
    : provider_(provider)
    , wrapped_(std::move(wrapped))
    , circuitBreaker_(std::move(circuitBreaker)) {}

QCoro::Task<TranscriptionResult> CloudCircuitBreakerTranscriptionEngine::transcribe(
    std::filesystem::path audioFile, std::optional<QString> language, std::stop_token stopToken) {
    const QString key = toRawValue(provider_);
    // The refusal is thrown outside the try block below. Inside it, this transcriptionFailed would
    // itself be counted as another provider failure.
    if (!circuitBreaker_->isAvailable(key)) {
        throw TranscriptionError::transcriptionFailed(
            key + QStringLiteral(" is temporarily unavailable after repeated failures. Try "
                                 "another backend or wait before retrying."));
    }
    std::exception_ptr failure;
    try {
        TranscriptionResult result = co_await wrapped_->transcribe(
            std::move(audioFile), std::move(language), std::move(stopToken));
        circuitBreaker_->recordSuccess(key);
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    // An error that does not count records nothing at all: a cancelled call is neither a failure
    // nor a success to the breaker.
    if (shouldRecordFailure(failure)) {
        circuitBreaker_->recordFailure(key);
    }
    std::rethrow_exception(failure);
}

// Rethrowing is how the type held by the exception_ptr is found. Exceptions of unlisted types
// count against the provider.
bool CloudCircuitBreakerTranscriptionEngine::shouldRecordFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return false;
    } catch (const CloudProviderConsentError&) {
        // Nothing was sent: a missing acknowledgement says nothing about the
        // provider.
        return false;
    } catch (const TranscriptionError& transcriptionError) {
        return countsAgainstProvider(transcriptionError);
    } catch (...) {
        return true;
    }
}

} // namespace velmora
