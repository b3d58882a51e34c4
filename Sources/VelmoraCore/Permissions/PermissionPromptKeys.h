#pragma once

#include <QLatin1StringView>

namespace velmora {

// The settings (Boolean, absent meaning false) that remember the program has
// shown a permission's system prompt once. The microphone needs none: the
// system reports all its states itself.
struct PermissionPromptKeys {
    static constexpr QLatin1StringView requestedAccessibilityPermission{
        "requestedAccessibilityPermission"};
    static constexpr QLatin1StringView requestedInputMonitoringPermission{
        "requestedInputMonitoringPermission"};
    static constexpr QLatin1StringView requestedScreenRecordingPermission{
        "requestedScreenRecordingPermission"};
};

} // namespace velmora
