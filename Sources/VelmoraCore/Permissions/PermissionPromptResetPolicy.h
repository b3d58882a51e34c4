#pragma once

#include <QStringList>

// Which remembered prompts to forget before a launch-time request.
namespace velmora::PermissionPromptResetPolicy {

// None when the install keeps its grants; otherwise the keys of the
// permissions that are not granted, in the order Accessibility, Input
// Monitoring, Screen Recording.
QStringList keysRequiringReset(bool accessibilityGranted, bool inputMonitoringGranted,
                               bool screenRecordingGranted, bool shouldWarnAboutPermissionResets);

} // namespace velmora::PermissionPromptResetPolicy
