/*
 * Lets local-only mode rule out every provider except ollama.
 */
#include "AIEnhancementPolicy.h"

namespace velmora::AIEnhancementPolicy {

bool allows(AIProvider provider, bool localOnlyMode) {
    return provider == AIProvider::ollama || !localOnlyMode;
}

} // namespace velmora::AIEnhancementPolicy
