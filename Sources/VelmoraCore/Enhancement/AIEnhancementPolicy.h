#pragma once

#include "VelmoraCore/Providers/AIProvider.h"

// Whether a language-model provider may be used at all.
namespace velmora::AIEnhancementPolicy {

// True for the local server always, and for every provider outside
// local-only mode.
bool allows(AIProvider provider, bool localOnlyMode);

} // namespace velmora::AIEnhancementPolicy
