#pragma once

#include "VelmoraCore/Permissions/MicrophoneAuthorization.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace velmora {

// What the system answers about the privacy permissions, and how it is asked
// for them. The permissions manager keeps the rules; this keeps the system
// calls. Used on the main thread.
class PermissionSystem {
public:
    PermissionSystem() = default;
    virtual ~PermissionSystem() = default;
    PermissionSystem(const PermissionSystem&) = delete;
    PermissionSystem& operator=(const PermissionSystem&) = delete;

    // Reads without asking the user.
    virtual MicrophoneAuthorization microphoneAuthorization() = 0;
    // Asks the user where the system has a prompt; true when access is
    // granted.
    virtual QCoro::Task<bool> requestMicrophoneAccess() = 0;

    // Accessibility: what pasting into other applications needs.
    virtual bool isAccessibilityTrusted() = 0;
    virtual void promptForAccessibilityTrust() = 0;

    // Input Monitoring: what the global hotkey needs.
    virtual bool isListenEventAccessGranted() = 0;
    virtual bool requestListenEventAccess() = 0;

    // Screen Recording: what capturing other applications' audio needs.
    virtual bool isScreenCaptureAccessGranted() = 0;
    virtual bool requestScreenCaptureAccess() = 0;

    // Opens the settings page named by a privacy anchor ("Privacy_Microphone",
    // "Privacy_Accessibility", "Privacy_ListenEvent", "Privacy_ScreenCapture");
    // false when the system has nothing to open for it.
    virtual bool openPrivacySettings(const QString& anchor) = 0;
};

} // namespace velmora
