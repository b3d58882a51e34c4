#pragma once

#include "VelmoraCore/Contracts/Permissions/DesktopAccess.h"
#include "VelmoraCore/Permissions/PermissionSystem.h"
#include "VelmoraCore/Permissions/SystemSettingsOpener.h"

#include <QString>

namespace velmora {

// The permissions as Linux gates them:
// - microphone: authorized when a record stream on the default source opens;
//   denied when the sound server refuses the program; no sound server when
//   none answers; restricted when there is no source to open. There is no
//   prompt: a request checks again, off the main thread.
// - Accessibility: the X display offers XTest (synthetic paste).
// - Input Monitoring: the X display offers XInput2 (global key events).
// - Screen Recording: the sound server has a monitor source (other
//   applications' audio).
// Requests have no prompt to show; they read the answer again.
// The reads go through the desktop's watches (LinuxDesktopAccess), which keep
// one connection to the X display and one to the sound server open, so the
// permission poll opens no connection of its own and opens the microphone
// again only after the server's sources changed.
class LinuxPermissionSystem final : public PermissionSystem {
public:
    // Throws std::logic_error when a part of desktop is missing.
    explicit LinuxPermissionSystem(DesktopAccess desktop,
                                   SystemSettingsOpener settingsOpener = SystemSettingsOpener());
    ~LinuxPermissionSystem() override;
    LinuxPermissionSystem(const LinuxPermissionSystem&) = delete;
    LinuxPermissionSystem& operator=(const LinuxPermissionSystem&) = delete;

    MicrophoneAuthorization microphoneAuthorization() override;
    QCoro::Task<bool> requestMicrophoneAccess() override;
    bool isAccessibilityTrusted() override;
    void promptForAccessibilityTrust() override;
    bool isListenEventAccessGranted() override;
    bool requestListenEventAccess() override;
    bool isScreenCaptureAccessGranted() override;
    bool requestScreenCaptureAccess() override;
    bool openPrivacySettings(const QString& anchor) override;

private:
    SystemSettingsOpener settingsOpener_;
    const DesktopAccess desktop_;
};

} // namespace velmora
