#pragma once

#include "VelmoraCore/Permissions/PermissionStatus.h"

// The status of a permission the system answers only with granted or not:
// a refusal counts as denied only once the program has asked.
namespace velmora::PromptablePermissionStatusResolver {

// Granted when granted; otherwise denied after a remembered prompt, else
// not determined.
PermissionStatus resolve(bool isGranted, bool hasRequestedPrompt);

} // namespace velmora::PromptablePermissionStatusResolver
