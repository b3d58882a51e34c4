/*
 * Decides from three booleans whether a stored prompt flag still counts; a flag that is not set
 * stays false, even for a granted permission.
 */
#include "PermissionPromptTrackingPolicy.h"

namespace velmora::PermissionPromptTrackingPolicy {

bool normalizedRequestedPromptFlag(bool isGranted, bool hasRequestedPrompt,
                                   bool shouldWarnAboutPermissionResets) {
    if (!hasRequestedPrompt) {
        return false;
    }
    // A set flag without a grant gives false on an install that warns about resets and true on one
    // that does not.
    return isGranted || !shouldWarnAboutPermissionResets;
}

} // namespace velmora::PermissionPromptTrackingPolicy
