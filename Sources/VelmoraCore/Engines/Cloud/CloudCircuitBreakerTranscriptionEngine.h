#pragma once

#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Providers/CloudProvider.h"

#include <exception>
#include <memory>

namespace velmora {

class CloudProviderCircuitBreaker;

// A cloud provider's engine behind the provider's circuit breaker (keyed by
// the provider's raw value): refuses to call the provider while its breaker is
// open, and reports each outcome that says something about the provider's
// health. Errors of the wrapped engine pass through unchanged.
class CloudCircuitBreakerTranscriptionEngine final : public TranscriptionEngine {
public:
    CloudCircuitBreakerTranscriptionEngine(
        CloudProvider provider, std::shared_ptr<TranscriptionEngine> wrapped,
        std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker);

    using TranscriptionEngine::transcribe;
    // While the breaker refuses the provider, throws
    // TranscriptionError::transcriptionFailed("<provider> is temporarily
    // unavailable after repeated failures. ...") without calling it.
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token stopToken) override;

    // Whether an error of the wrapped engine counts against the provider:
    // transport and other platform failures, rate limiting (429) and server
    // errors (500 and above), failed and invalid replies. Cancellation, a
    // missing consent and the engine's own checks before sending (missing key,
    // file too large, ...) do not.
    static bool shouldRecordFailure(const std::exception_ptr& error);

    CloudProvider provider() const { return provider_; }
    const std::shared_ptr<TranscriptionEngine>& wrapped() const { return wrapped_; }
    const std::shared_ptr<CloudProviderCircuitBreaker>& circuitBreaker() const {
        return circuitBreaker_;
    }

private:
    CloudProvider provider_;
    std::shared_ptr<TranscriptionEngine> wrapped_;
    std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker_;
};

} // namespace velmora
