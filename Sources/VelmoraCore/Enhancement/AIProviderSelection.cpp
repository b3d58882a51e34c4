/*
 * Picks the provider for a rewrite: a usable requested one wins, otherwise the first usable one
 * that the mode permits as a fallback.
 */
#include "AIProviderSelection.h"

#include "VelmoraCore/Enhancement/AIEnhancementPolicy.h"

#include <QList>

#include <algorithm>

namespace velmora::AIProviderSelection {
namespace {

// The order comes from allAIProviders, not from the set, and decides which fallback is first.
QList<AIProvider> candidates(bool localOnlyMode, const std::set<AIProvider>& availableProviders) {
    QList<AIProvider> providers;
    for (const AIProvider provider : allAIProviders) {
        if (availableProviders.contains(provider) &&
            AIEnhancementPolicy::allows(provider, localOnlyMode)) {
            providers.append(provider);
        }
    }
    return providers;
}

} // namespace

std::optional<AIProvider> resolve(std::optional<AIProvider> requestedProvider, bool localOnlyMode,
                                  const std::set<AIProvider>& availableProviders) {
    const QList<AIProvider> usable = candidates(localOnlyMode, availableProviders);
    if (requestedProvider && usable.contains(*requestedProvider)) {
        return requestedProvider;
    }
    if (localOnlyMode) {
        return usable.isEmpty() ? std::nullopt : std::optional(usable.constFirst());
    }
    // Outside local-only mode ollama is returned only on request: if it alone is available and
    // nothing was requested, the result is nullopt.
    const auto firstCloud = std::find_if(usable.cbegin(), usable.cend(), [](AIProvider provider) {
        return provider != AIProvider::ollama;
    });
    return firstCloud == usable.cend() ? std::nullopt : std::optional(*firstCloud);
}

} // namespace velmora::AIProviderSelection
