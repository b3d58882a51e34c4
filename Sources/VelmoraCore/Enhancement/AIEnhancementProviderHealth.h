#pragma once

#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>

namespace velmora {

// Recent failures of the language-model providers, so that a provider that
// just failed twice in a row is skipped for a minute. Each provider has its
// own state in a circuit breaker that belongs to this health alone (not the
// one of cloud transcription), under "ai-enhancement." followed by the
// provider's raw value. Nothing is persisted. Safe from any thread.
class AIEnhancementProviderHealth {
public:
    static constexpr int failureThreshold = 2;
    static constexpr double recoveryIntervalSeconds = 60.0;

    // The health of the running program, on the machine's clock, created on
    // first use.
    static AIEnhancementProviderHealth& shared();

    // A fresh health that reads time on clock, which must outlive it.
    explicit AIEnhancementProviderHealth(const ContinuousClock& clock);

    // "ai-enhancement.OpenAI", "ai-enhancement.Ollama (Local)".
    static QString identifier(AIProvider provider);

    // False while the provider's breaker is open and the minute since its
    // last failure has not passed.
    bool isAvailable(AIProvider provider);
    void recordSuccess(AIProvider provider);
    void recordFailure(AIProvider provider);

private:
    CloudProviderCircuitBreaker breaker_;
};

} // namespace velmora
