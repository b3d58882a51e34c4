#pragma once

#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Permissions/MeetingPermissionSummary.h"
#include "VelmoraCore/Permissions/PermissionPromptKeys.h"
#include "VelmoraCore/Permissions/PermissionStatus.h"
#include "VelmoraCore/Permissions/PermissionSummary.h"
#include "VelmoraCore/Permissions/PermissionSystem.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velmora {

// The one place that learns and asks for the four privacy permissions: the
// microphone (every recording), Accessibility (paste into other
// applications), Input Monitoring (the global hotkey) and Screen Recording
// (other applications' audio in live meetings).
//
// Publishes one status per permission and keeps them current: every status
// is read at construction, on demand, and every ten seconds; a status signal
// fires only when that status really changed. The system tells only whether
// Accessibility, Input Monitoring and Screen Recording are granted, so the
// manager remembers in the settings that it has asked once: a permission not
// granted reads denied after such a prompt and not determined before. On a
// copy whose grants the system may reset, remembered prompts of permissions
// that are not granted are forgotten.
//
// Main thread only.
class PermissionsManager final : public QObject {
    Q_OBJECT
    Q_PROPERTY(velmora::PermissionStatus microphoneStatus READ microphoneStatus NOTIFY
                   microphoneStatusChanged)
    Q_PROPERTY(velmora::PermissionStatus accessibilityStatus READ accessibilityStatus NOTIFY
                   accessibilityStatusChanged)
    Q_PROPERTY(velmora::PermissionStatus inputMonitoringStatus READ inputMonitoringStatus NOTIFY
                   inputMonitoringStatusChanged)
    Q_PROPERTY(velmora::PermissionStatus screenRecordingStatus READ screenRecordingStatus NOTIFY
                   screenRecordingStatusChanged)

public:
    using Keys = PermissionPromptKeys;

    // The messages of checkRecordingReady().
    static inline const QString microphoneDeniedMessage =
        QStringLiteral("Microphone access denied. Open system settings → Privacy → Microphone.");
    static inline const QString microphoneNotDeterminedMessage =
        QStringLiteral("Microphone permission needed. Click Allow when prompted.");
    static inline const QString microphoneRestrictedMessage =
        QStringLiteral("Microphone access is restricted on this device.");

    // The program's manager: the standard settings, the running copy's
    // install context, the Linux checks and the machine's clock. Created on
    // first use; lives as long as the application object.
    static PermissionsManager& shared();

    // Reads every status, then polls on `clock`.
    PermissionsManager(std::shared_ptr<UserDefaultsStore> defaults,
                       AppInstallContext installContext, std::shared_ptr<PermissionSystem> system,
                       ContinuousClock& clock, QObject* parent = nullptr);
    ~PermissionsManager() override;

    PermissionStatus microphoneStatus() const { return microphoneStatus_; }
    PermissionStatus accessibilityStatus() const { return accessibilityStatus_; }
    PermissionStatus inputMonitoringStatus() const { return inputMonitoringStatus_; }
    PermissionStatus screenRecordingStatus() const { return screenRecordingStatus_; }
    // True when the last read of the microphone found no sound server: the
    // microphone reads soundServerMissing then.
    bool isSoundServerMissing() const { return soundServerMissing_; }
    // What a page shows for the microphone instead of a permission's word:
    // soundServerNotRunningMessage without a server, none otherwise.
    std::optional<QString> microphoneRestrictionNote() const;
    // True only while a microphone request waits for its answer; polling
    // reads nothing meanwhile.
    bool isRequestingPermission() const { return isRequestingPermission_; }
    const AppInstallContext& installContext() const { return installContext_; }

    // Re-reads the microphone, Accessibility, Input Monitoring and Screen
    // Recording, in that order.
    void syncAll();
    // The settings page's refresh: the same as syncAll().
    void refreshAll();

    // True at once when already granted; otherwise asks and re-reads.
    QCoro::Task<bool> requestMicrophone();
    // Each remembers the prompt first, asks, then re-reads.
    void requestAccessibility();
    bool requestInputMonitoring();
    bool requestScreenRecording();
    // Asks for every permission still undetermined, after forgetting
    // prompts an unstable install may have lost. Never asks for Screen
    // Recording.
    QCoro::Task<> requestAllIfNeeded();

    void openMicrophoneSettings();
    void openAccessibilitySettings();
    void openInputMonitoringSettings();
    void openScreenRecordingSettings();

    // The published statuses, without reading again.
    PermissionSummary summary() const;
    MeetingPermissionSummary meetingPermissionSummary() const;
    bool isReadyForRecording() const;
    bool isReadyForPaste() const;
    bool isReadyForGlobalHotkey() const;
    bool allPermissionsGranted() const;
    QStringList missingPermissions() const;

    // Re-read first. None when the microphone is granted, else the message
    // for its status, or soundServerNotRunningMessage without a server.
    std::optional<QString> checkRecordingReady();
    // True only when granted, whatever the build offers.
    bool checkPasteReady();
    bool checkHotkeyReady();
    // None when live capture has what it needs, else a sentence naming what
    // is missing.
    std::optional<QString> checkMeetingLiveCaptureReady();

Q_SIGNALS:
    void microphoneStatusChanged(velmora::PermissionStatus status);
    // The sound server went away or came back (isSoundServerMissing()).
    void soundServerMissingChanged(bool missing);
    void accessibilityStatusChanged(velmora::PermissionStatus status);
    void inputMonitoringStatusChanged(velmora::PermissionStatus status);
    void screenRecordingStatusChanged(velmora::PermissionStatus status);

private:
    void readMicrophone();
    void readAccessibility();
    void readInputMonitoring();
    void readScreenRecording();
    PermissionStatus promptableStatus(QLatin1StringView key, bool isGranted);
    bool normalizedRequestedPromptFlag(QLatin1StringView key, bool isGranted);
    void rememberPrompt(QLatin1StringView key);
    void askForAccessibility();
    bool askForInputMonitoring();
    void publish(PermissionStatus& published, PermissionStatus current,
                 void (PermissionsManager::*changed)(PermissionStatus));
    void schedulePoll();
    void poll();

    std::shared_ptr<UserDefaultsStore> defaults_;
    AppInstallContext installContext_;
    std::shared_ptr<PermissionSystem> system_;
    ContinuousClock& clock_;
    DelayedMainActorTask::Handle pollTimer_;
    bool isRequestingPermission_ = false;
    bool soundServerMissing_ = false;
    PermissionStatus microphoneStatus_ = PermissionStatus::notDetermined;
    PermissionStatus accessibilityStatus_ = PermissionStatus::notDetermined;
    PermissionStatus inputMonitoringStatus_ = PermissionStatus::notDetermined;
    PermissionStatus screenRecordingStatus_ = PermissionStatus::notDetermined;
};

} // namespace velmora
