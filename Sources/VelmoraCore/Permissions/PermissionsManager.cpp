/*
 * Keeps one published status for each of four permissions and answers readiness questions from
 * them. A read turns the system's answer into a status and hands it to publish(), which stores it
 * and signals a change. Three permissions are answered only with yes or no, so a flag in the
 * settings store tells whether the program has already asked. Reads come from the constructor, a
 * poll timer that renews itself, the requests and the check functions, while the summary functions
 * use what was last published. These three requests set the flag before they ask, so that the read
 * afterwards finds it.
 */
#include "PermissionsManager.h"

#include "VelmoraCore/Permissions/LinuxPermissionSystem.h"
#include "VelmoraCore/Permissions/PermissionPollingPolicy.h"
#include "VelmoraCore/Permissions/PermissionPromptResetPolicy.h"
#include "VelmoraCore/Permissions/PermissionPromptTrackingPolicy.h"
#include "VelmoraCore/Permissions/PromptablePermissionStatusResolver.h"
#include "VelmoraCore/Permissions/SystemSettingsOpener.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(permissionsLog, "com.dantrel.Permissions")

const char* text(bool value) {
    // Gives words for the log, since the form of QString::arg() with several arguments takes
    // strings only.
    return value ? "true" : "false";
}

} // namespace

PermissionsManager& PermissionsManager::shared() {
    return RootInstance<PermissionsManager>::installed("PermissionsManager");
}

PermissionsManager::PermissionsManager(std::shared_ptr<UserDefaultsStore> defaults,
                                       AppInstallContext installContext,
                                       std::shared_ptr<PermissionSystem> system,
                                       ContinuousClock& clock, QObject* parent)
    : QObject(parent)
    , defaults_(std::move(defaults))
    , installContext_(std::move(installContext))
    , system_(std::move(system))
    , clock_(clock) {
    // Signals emitted by this first read reach nobody, because nothing can be connected before the
    // constructor returns. Users take the starting values from the getters.
    syncAll();
    schedulePoll();
}

PermissionsManager::~PermissionsManager() = default;

void PermissionsManager::syncAll() {
    readMicrophone();
    readAccessibility();
    readInputMonitoring();
    readScreenRecording();
}

void PermissionsManager::refreshAll() {
    syncAll();
}

// Stores the value before emitting, so a slot that calls a getter or summary() sees the new
// status. A second read with the same result stops at the comparison: denied read twice signals
// once. Callers must pair each status member with its own signal.
void PermissionsManager::publish(PermissionStatus& published, PermissionStatus current,
                                 void (PermissionsManager::*changed)(PermissionStatus)) {
    if (published == current) {
        return;
    }
    published = current;
    Q_EMIT(this->*changed)(current);
}

void PermissionsManager::readMicrophone() {
    const MicrophoneAuthorization authorization = system_->microphoneAuthorization();
    const bool soundServerMissing = authorization == MicrophoneAuthorization::noSoundServer;
    // Compared before the member is overwritten, as the old value is gone afterwards. The flag is
    // then updated ahead of publish(), so a slot on microphoneStatusChanged already gets the
    // matching isSoundServerMissing().
    const bool soundServerChanged = soundServerMissing != soundServerMissing_;
    soundServerMissing_ = soundServerMissing;
    publish(microphoneStatus_, permissionStatus(authorization),
            &PermissionsManager::microphoneStatusChanged);
    if (soundServerChanged) {
        Q_EMIT soundServerMissingChanged(soundServerMissing);
    }
}

std::optional<QString> PermissionsManager::microphoneRestrictionNote() const {
    if (soundServerMissing_) {
        return soundServerNotRunningMessage;
    }
    return std::nullopt;
}

void PermissionsManager::readAccessibility() {
    publish(
        accessibilityStatus_,
        promptableStatus(Keys::requestedAccessibilityPermission, system_->isAccessibilityTrusted()),
        &PermissionsManager::accessibilityStatusChanged);
}

void PermissionsManager::readInputMonitoring() {
    publish(inputMonitoringStatus_,
            promptableStatus(Keys::requestedInputMonitoringPermission,
                             system_->isListenEventAccessGranted()),
            &PermissionsManager::inputMonitoringStatusChanged);
}

void PermissionsManager::readScreenRecording() {
    publish(screenRecordingStatus_,
            promptableStatus(Keys::requestedScreenRecordingPermission,
                             system_->isScreenCaptureAccessGranted()),
            &PermissionsManager::screenRecordingStatusChanged);
}

// Joins the grant with the prompt flag after the policy has adjusted it. Without a grant, a flag
// that stays true gives denied, and one that is false or dropped gives notDetermined.
PermissionStatus PermissionsManager::promptableStatus(QLatin1StringView key, bool isGranted) {
    return PromptablePermissionStatusResolver::resolve(
        isGranted, normalizedRequestedPromptFlag(key, isGranted));
}

bool PermissionsManager::normalizedRequestedPromptFlag(QLatin1StringView key, bool isGranted) {
    const bool remembered = defaults_->boolean(key);
    const bool normalized = PermissionPromptTrackingPolicy::normalizedRequestedPromptFlag(
        isGranted, remembered, installContext_.shouldWarnAboutPermissionResets());
    // Reading a status can therefore change the settings, but only when the policy drops a
    // remembered prompt. Ordinary polls, which pass here once for each of three keys, write
    // nothing.
    if (remembered && !normalized) {
        defaults_->removeObject(key);
    }
    return normalized;
}

void PermissionsManager::rememberPrompt(QLatin1StringView key) {
    defaults_->setBoolean(key, true);
}

QCoro::Task<bool> PermissionsManager::requestMicrophone() {
    if (microphoneStatus_ == PermissionStatus::granted) {
        co_return true;
    }
    // Makes poll() skip its reads while the answer is pending. Direct calls such as refreshAll()
    // still read.
    isRequestingPermission_ = true;
    qCInfo(permissionsLog).noquote() << QStringLiteral("Requesting microphone permission (status "
                                                       "was %1)")
                                            .arg(caseName(microphoneStatus_));
    // The manager may be destroyed while this coroutine is suspended. The QPointer then becomes
    // null, and the local shared_ptr keeps the system object alive without the manager's own
    // reference.
    const QPointer<PermissionsManager> self(this);
    const std::shared_ptr<PermissionSystem> system = system_;
    const bool granted = co_await system->requestMicrophoneAccess();
    // From here no member may be touched if the manager is gone; the caller still gets the
    // system's answer.
    if (!self) {
        co_return granted;
    }
    isRequestingPermission_ = false;
    // The status comes from a separate read, not from the answer just received, so the two can
    // differ; the log line below records both.
    readMicrophone();
    qCInfo(permissionsLog).noquote()
        << QStringLiteral("Microphone permission result: granted=%1 status=%2")
               .arg(QLatin1StringView(text(granted)), caseName(microphoneStatus_));
    co_return granted;
}

void PermissionsManager::askForAccessibility() {
    rememberPrompt(Keys::requestedAccessibilityPermission);
    // The prompt returns no result, so the outcome is known only from the read that follows. A
    // grant given later is picked up by a poll.
    system_->promptForAccessibilityTrust();
    readAccessibility();
}

void PermissionsManager::requestAccessibility() {
    askForAccessibility();
}

bool PermissionsManager::askForInputMonitoring() {
    rememberPrompt(Keys::requestedInputMonitoringPermission);
    // The caller gets the request's own answer, while the published status comes from the new
    // read.
    const bool granted = system_->requestListenEventAccess();
    readInputMonitoring();
    return granted;
}

bool PermissionsManager::requestInputMonitoring() {
    return askForInputMonitoring();
}

bool PermissionsManager::requestScreenRecording() {
    rememberPrompt(Keys::requestedScreenRecordingPermission);
    const bool granted = system_->requestScreenCaptureAccess();
    readScreenRecording();
    return granted;
}

QCoro::Task<> PermissionsManager::requestAllIfNeeded() {
    // Keys are forgotten before syncAll(), because the statuses it publishes decide who is asked
    // below. A permission that is not granted and whose key was just removed reads as not asked
    // before, instead of denied.
    const QStringList keysToForget = PermissionPromptResetPolicy::keysRequiringReset(
        system_->isAccessibilityTrusted(), system_->isListenEventAccessGranted(),
        system_->isScreenCaptureAccessGranted(), installContext_.shouldWarnAboutPermissionResets());
    for (const QString& key : keysToForget) {
        defaults_->removeObject(key);
    }
    syncAll();
    qCInfo(permissionsLog).noquote()
        << QStringLiteral("Permission check — mic=%1 accessibility=%2 inputMonitoring=%3")
               .arg(caseName(microphoneStatus_), caseName(accessibilityStatus_),
                    caseName(inputMonitoringStatus_));

    // requestMicrophone() also returns normally when the manager has gone, so its own guard does
    // not cover this coroutine, which needs a second one before it reads members again.
    const QPointer<PermissionsManager> self(this);
    if (microphoneStatus_ == PermissionStatus::notDetermined) {
        qCInfo(permissionsLog) << "Auto-requesting microphone permission on launch";
        co_await requestMicrophone();
        if (!self) {
            co_return;
        }
    }
    // Reached only after any microphone request has finished. A denied permission is not asked for
    // again here, since only notDetermined leads to a prompt.
    if (accessibilityStatus_ == PermissionStatus::notDetermined) {
        qCInfo(permissionsLog) << "Auto-requesting accessibility permission on launch";
        askForAccessibility();
    }
    if (inputMonitoringStatus_ == PermissionStatus::notDetermined) {
        qCInfo(permissionsLog) << "Auto-requesting input monitoring permission on launch";
        askForInputMonitoring();
    }
}

void PermissionsManager::openMicrophoneSettings() {
    // The returned bool is dropped, here and in the three functions below, so the caller does not
    // learn whether a page opened.
    system_->openPrivacySettings(SystemSettingsOpener::Anchors::microphone);
}

void PermissionsManager::openAccessibilitySettings() {
    system_->openPrivacySettings(SystemSettingsOpener::Anchors::accessibility);
}

void PermissionsManager::openInputMonitoringSettings() {
    system_->openPrivacySettings(SystemSettingsOpener::Anchors::inputMonitoring);
}

void PermissionsManager::openScreenRecordingSettings() {
    system_->openPrivacySettings(SystemSettingsOpener::Anchors::screenCapture);
}

PermissionSummary PermissionsManager::summary() const {
    // Filled by position. All fields have the same type, so a changed order in PermissionSummary
    // would still compile and mix up the permissions.
    return {microphoneStatus_, accessibilityStatus_, inputMonitoringStatus_};
}

MeetingPermissionSummary PermissionsManager::meetingPermissionSummary() const {
    return {microphoneStatus_, screenRecordingStatus_};
}

bool PermissionsManager::isReadyForRecording() const {
    return summary().microphoneStatus == PermissionStatus::granted;
}

bool PermissionsManager::isReadyForPaste() const {
    // Leaves the channel at its default, the running build's, so the answer follows what the build
    // offers. checkPasteReady() goes by the status alone, after a new read.
    return summary().isReadyForPaste();
}

bool PermissionsManager::isReadyForGlobalHotkey() const {
    return summary().isReadyForGlobalHotkey();
}

bool PermissionsManager::allPermissionsGranted() const {
    return summary().allPermissionsGranted();
}

QStringList PermissionsManager::missingPermissions() const {
    return summary().missingPermissions();
}

std::optional<QString> PermissionsManager::checkRecordingReady() {
    readMicrophone();
    // Tested before the status, so a missing server yields its own message whatever the switch
    // would choose.
    if (soundServerMissing_) {
        return soundServerNotRunningMessage;
    }
    switch (microphoneStatus_) {
    case PermissionStatus::granted:
        return std::nullopt;
    case PermissionStatus::denied:
        return microphoneDeniedMessage;
    case PermissionStatus::notDetermined:
        return microphoneNotDeterminedMessage;
    case PermissionStatus::restricted:
        return microphoneRestrictedMessage;
    case PermissionStatus::soundServerMissing:
        return soundServerNotRunningMessage;
    }
    // The switch has no default, which lets the compiler warn about an unhandled status. A new
    // enumerator needs a case above, because reaching this line is undefined behaviour in release
    // builds.
    Q_UNREACHABLE();
    return std::nullopt;
}

bool PermissionsManager::checkPasteReady() {
    readAccessibility();
    return accessibilityStatus_ == PermissionStatus::granted;
}

bool PermissionsManager::checkHotkeyReady() {
    readInputMonitoring();
    return inputMonitoringStatus_ == PermissionStatus::granted;
}

std::optional<QString> PermissionsManager::checkMeetingLiveCaptureReady() {
    readMicrophone();
    readScreenRecording();
    const QStringList missing = meetingPermissionSummary().missingLiveCapturePermissions();
    if (missing.isEmpty()) {
        return std::nullopt;
    }
    // With two missing names A and B this reads "Live meetings need A and B before capture can
    // start."
    return QStringLiteral("Live meetings need ") + missing.join(QStringLiteral(" and ")) +
           QStringLiteral(" before capture can start.");
}

void PermissionsManager::schedulePoll() {
    pollTimer_ = DelayedMainActorTask::schedule(clock_, PermissionPollingPolicy::statusPollInterval,
                                                [this] { poll(); });
}

void PermissionsManager::poll() {
    if (!isRequestingPermission_) {
        syncAll();
    }
    // Runs even when the reads were skipped; otherwise polling would end with the first microphone
    // request. The next interval is set up after the reads, so they add to the time between polls.
    schedulePoll();
}

} // namespace velmora
