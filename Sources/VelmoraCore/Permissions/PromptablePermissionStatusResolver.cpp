/*
 * Turns a yes-or-no grant into three statuses; a grant wins, so the prompt flag matters only
 * without one.
 */
#include "PromptablePermissionStatusResolver.h"

namespace velmora::PromptablePermissionStatusResolver {

PermissionStatus resolve(bool isGranted, bool hasRequestedPrompt) {
    if (isGranted) {
        return PermissionStatus::granted;
    }
    return hasRequestedPrompt ? PermissionStatus::denied : PermissionStatus::notDetermined;
}

} // namespace velmora::PromptablePermissionStatusResolver
