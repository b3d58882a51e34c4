#pragma once

// Whether a remembered prompt still counts. On a copy whose grants the
// system may reset (an install that warns about resets), a remembered
// prompt of a permission that is not granted is forgotten, so the
// permission reads as not yet asked rather than refused.
namespace velmora::PermissionPromptTrackingPolicy {

bool normalizedRequestedPromptFlag(bool isGranted, bool hasRequestedPrompt,
                                   bool shouldWarnAboutPermissionResets);

} // namespace velmora::PermissionPromptTrackingPolicy
