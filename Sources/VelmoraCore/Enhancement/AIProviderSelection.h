#pragma once

#include "VelmoraCore/Providers/AIProvider.h"

#include <optional>
#include <set>

// Picks the language-model provider of a request. Candidates are the
// available providers in declaration order, only the local server in
// local-only mode. A requested candidate wins. Otherwise local-only mode takes
// the local server when it is available, and outside local-only mode the first
// available cloud provider: the local server is used there only when asked for
// by name.
namespace velmora::AIProviderSelection {

std::optional<AIProvider> resolve(std::optional<AIProvider> requestedProvider, bool localOnlyMode,
                                  const std::set<AIProvider>& availableProviders);

} // namespace velmora::AIProviderSelection
