/*
 * Tracks provider health by translating each provider into a string key and handing the call to a
 * single circuit breaker, which holds all the state.
 */
#include "AIEnhancementProviderHealth.h"

#include "VelmoraCore/Support/Composition/RootInstance.h"

namespace velmora {

AIEnhancementProviderHealth& AIEnhancementProviderHealth::shared() {
    return RootInstance<AIEnhancementProviderHealth>::installed("AIEnhancementProviderHealth");
}

AIEnhancementProviderHealth::AIEnhancementProviderHealth(const ContinuousClock& clock)
    : breaker_(failureThreshold, recoveryIntervalSeconds, clock) {}

// The query and both record calls must go through this one key; an outcome stored under another
// would never affect isAvailable.
QString AIEnhancementProviderHealth::identifier(AIProvider provider) {
    return QStringLiteral("ai-enhancement.") + toRawValue(provider);
}

bool AIEnhancementProviderHealth::isAvailable(AIProvider provider) {
    return breaker_.isAvailable(identifier(provider));
}

void AIEnhancementProviderHealth::recordSuccess(AIProvider provider) {
    breaker_.recordSuccess(identifier(provider));
}

void AIEnhancementProviderHealth::recordFailure(AIProvider provider) {
    breaker_.recordFailure(identifier(provider));
}

} // namespace velmora
