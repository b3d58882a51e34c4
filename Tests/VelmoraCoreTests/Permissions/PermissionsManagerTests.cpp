/*
 * Checks the permissions manager against a scripted permission system, a temporary defaults store
 * and a manual clock, so answers and time change when a test changes them. Answers reach the
 * published statuses when the manager is built, on a sync or poll, and through its checks and
 * requests; a signal goes out when a status changes. Except for the microphone, the system says
 * only yes or no, so a flag kept in the defaults tells a refusal from a question not asked yet. On
 * an unstable install that flag is dropped while the permission is not granted.
 */
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "VelmoraCore/Permissions/PermissionPollingPolicy.h"
#include "VelmoraCore/Permissions/PermissionPromptResetPolicy.h"
#include "VelmoraCore/Permissions/PermissionPromptTrackingPolicy.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Permissions/PromptablePermissionStatusResolver.h"
#include "VelmoraCoreTests/Permissions/ScriptedPermissionSystem.h"

#include <QFuture>
#include <QPromise>
#include <QTemporaryDir>
#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using dantrel::test::ManualClock;
using enum PermissionStatus;
using Keys = PermissionsManager::Keys;

using test::ScriptedPermissionSystem;

// Counts the status signals a manager sends.
struct PublishedChanges {
    // The slots capture this and the connections do not end with the counter, so it must stay at
    // its address and last as long as the manager sends signals. Changes published while the
    // manager was being built are not counted.
    explicit PublishedChanges(PermissionsManager& manager) {
        QObject::connect(&manager, &PermissionsManager::microphoneStatusChanged,
                         [this](PermissionStatus) { ++microphone; });
        QObject::connect(&manager, &PermissionsManager::accessibilityStatusChanged,
                         [this](PermissionStatus) { ++accessibility; });
        QObject::connect(&manager, &PermissionsManager::inputMonitoringStatusChanged,
                         [this](PermissionStatus) { ++inputMonitoring; });
        QObject::connect(&manager, &PermissionsManager::screenRecordingStatusChanged,
                         [this](PermissionStatus) { ++screenRecording; });
    }
    int total() const { return microphone + accessibility + inputMonitoring + screenRecording; }

    int microphone = 0;
    int accessibility = 0;
    int inputMonitoring = 0;
    int screenRecording = 0;
};

// An unknown signature still counts as stable, and the test that keeps remembered prompts relies
// on it.
const AppInstallContext stableInstall(QStringLiteral("/usr/bin/dantrel"),
                                      QStringLiteral("/home/ada"),
                                      CodeSignatureStability::unknown());
// Only a signature a caller gives can still make a copy unstable.
const AppInstallContext adHocSignedCopy(QStringLiteral("/home/ada/build/dantrel"),
                                        QStringLiteral("/home/ada"),
                                        CodeSignatureStability::adHoc());

class PermissionsManagerTests : public testing::Test {
protected:
    // The manager reads the system and the stored flags while it is built, so a test that wants to
    // shape the first statuses has to set them before this call.
    std::unique_ptr<PermissionsManager>
    makeManager(const AppInstallContext& context = stableInstall) {
        return std::make_unique<PermissionsManager>(defaults, context, system, clock);
    }

    // Declared before the store, which needs the path, and so removed after it.
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath("defaults.json"));
    std::shared_ptr<ScriptedPermissionSystem> system = std::make_shared<ScriptedPermissionSystem>();
    // The manager keeps its polling alarm on this clock. Tests hold managers as locals, so they
    // are destroyed before the clock.
    ManualClock clock;
    LogCapture log{QStringLiteral("com.dantrel.Permissions")};
};

TEST(PermissionPoliciesTests, RememberedPromptsTurnRefusalsIntoDenials) {
    using PromptablePermissionStatusResolver::resolve;
    // The first argument is the grant, the second the remembered prompt. A grant wins whatever is
    // remembered.
    EXPECT_EQ(resolve(true, false), granted);
    EXPECT_EQ(resolve(true, true), granted);
    EXPECT_EQ(resolve(false, true), denied);
    EXPECT_EQ(resolve(false, false), notDetermined);

    using PermissionPromptTrackingPolicy::normalizedRequestedPromptFlag;
    // The arguments are the grant, the remembered flag and whether the install is unstable. A
    // remembered flag is lost only in the last row, where the permission is refused and the
    // install unstable; the first row has no flag to keep.
    EXPECT_FALSE(normalizedRequestedPromptFlag(true, false, true));
    EXPECT_TRUE(normalizedRequestedPromptFlag(true, true, true));
    EXPECT_TRUE(normalizedRequestedPromptFlag(false, true, false));
    EXPECT_FALSE(normalizedRequestedPromptFlag(false, true, true));

    using PermissionPromptResetPolicy::keysRequiringReset;
    EXPECT_TRUE(keysRequiringReset(false, false, false, false).isEmpty());
    // Keys follow from position: the second argument gives the accessibility key and the fourth
    // the screen recording key.
    EXPECT_EQ(
        keysRequiringReset(false, true, false, true),
        QStringList({"requestedAccessibilityPermission", "requestedScreenRecordingPermission"}));
    EXPECT_EQ(PermissionPollingPolicy::statusPollInterval, 10s);
}

TEST_F(PermissionsManagerTests, AFreshInstallShowsTheMicrophoneAsReportedAndTheRestUnasked) {
    // The microphone reports a denial by itself, so it reads denied with no remembered prompt. The
    // other three are refused as well but read notDetermined.
    system->microphone = MicrophoneAuthorization::denied;
    const auto manager = makeManager();
    EXPECT_EQ(manager->microphoneStatus(), denied);
    EXPECT_EQ(manager->accessibilityStatus(), notDetermined);
    EXPECT_EQ(manager->inputMonitoringStatus(), notDetermined);
    EXPECT_EQ(manager->screenRecordingStatus(), notDetermined);

    manager->requestAccessibility();
    EXPECT_EQ(system->accessibilityPrompts, 1);
    // The system still refuses; what changed is the remembered prompt, checked on the next line.
    EXPECT_EQ(manager->accessibilityStatus(), denied);
    EXPECT_TRUE(defaults->boolean(Keys::requestedAccessibilityPermission));

    EXPECT_FALSE(manager->requestInputMonitoring());
    EXPECT_EQ(manager->inputMonitoringStatus(), denied);
    system->screenCapture = true;
    EXPECT_TRUE(manager->requestScreenRecording());
    EXPECT_EQ(manager->screenRecordingStatus(), granted);
    // The prompt is remembered after a grant as well, not just after a refusal.
    EXPECT_TRUE(defaults->boolean(Keys::requestedScreenRecordingPermission));
}

TEST_F(PermissionsManagerTests, AnUnstableInstallForgetsPromptsOfPermissionsNotGranted) {
    defaults->setBoolean(Keys::requestedAccessibilityPermission, true);
    defaults->setBoolean(Keys::requestedInputMonitoringPermission, true);
    // Input monitoring is granted, which saves its flag on this unstable install, while the flag
    // of the refused accessibility permission is removed.
    system->listenEvents = true;

    const auto manager = makeManager(adHocSignedCopy);
    EXPECT_EQ(manager->accessibilityStatus(), notDetermined);
    EXPECT_FALSE(defaults->object(Keys::requestedAccessibilityPermission).isValid());
    EXPECT_EQ(manager->inputMonitoringStatus(), granted);
    EXPECT_TRUE(defaults->boolean(Keys::requestedInputMonitoringPermission));
}

TEST_F(PermissionsManagerTests, AStableInstallKeepsPromptsSoRefusalsStayDenied) {
    // The same stored flag as in the unstable case. Here it survives, so the refusal reads denied
    // from the first read on.
    defaults->setBoolean(Keys::requestedAccessibilityPermission, true);
    const auto manager = makeManager(stableInstall);
    EXPECT_EQ(manager->accessibilityStatus(), denied);
    EXPECT_TRUE(defaults->boolean(Keys::requestedAccessibilityPermission));
}

TEST_F(PermissionsManagerTests, MicrophoneAnswersMapToStatusesAndUnknownAnswersReadUndetermined) {
    // The last row casts a number to the enum to show that an unexpected answer does not count as
    // a grant.
    const std::pair<MicrophoneAuthorization, PermissionStatus> cases[] = {
        {MicrophoneAuthorization::authorized, granted},
        {MicrophoneAuthorization::denied, denied},
        {MicrophoneAuthorization::restricted, restricted},
        {MicrophoneAuthorization::noSoundServer, soundServerMissing},
        {MicrophoneAuthorization::notDetermined, notDetermined},
        {static_cast<MicrophoneAuthorization>(42), notDetermined},
    };
    const auto manager = makeManager();
    for (const auto& [answer, status] : cases) {
        system->microphone = answer;
        manager->syncAll();
        EXPECT_EQ(manager->microphoneStatus(), status);
    }
}

TEST_F(PermissionsManagerTests, PublishesOnlyRealChangesAndPollsEveryTenSeconds) {
    const auto manager = makeManager();
    PublishedChanges changes(*manager);

    // Reading the same answers again must not send a signal.
    manager->syncAll();
    manager->refreshAll();
    EXPECT_EQ(changes.total(), 0);

    system->accessibility = true;
    // One nanosecond short of the interval there is no poll yet, so the old status stands. The
    // next nanosecond completes the ten seconds and the poll runs.
    clock.advance(PermissionPollingPolicy::statusPollInterval - 1ns);
    EXPECT_EQ(manager->accessibilityStatus(), notDetermined);
    clock.advance(1ns);
    EXPECT_EQ(manager->accessibilityStatus(), granted);
    EXPECT_EQ(changes.accessibility, 1);

    system->microphone = MicrophoneAuthorization::authorized;
    // The first of these two polls publishes the grant and the second finds nothing new, so the
    // microphone count stays at one. The total of 2 is that signal plus the one for accessibility.
    clock.advance(PermissionPollingPolicy::statusPollInterval);
    clock.advance(PermissionPollingPolicy::statusPollInterval);
    EXPECT_EQ(changes.microphone, 1);
    EXPECT_EQ(changes.total(), 2);
}

TEST_F(PermissionsManagerTests, ReleasingTheManagerStopsItsPolling) {
    auto manager = makeManager();
    // A single alarm serves all the permissions, and it is set as soon as the manager is built.
    EXPECT_EQ(clock.pendingAlarmCount(), 1u);
    manager.reset();
    // An alarm left behind would call into a destroyed manager on the next advance.
    EXPECT_EQ(clock.pendingAlarmCount(), 0u);
}

TEST_F(PermissionsManagerTests, AGrantedMicrophoneNeedsNoPromptAndLogsNothing) {
    system->microphone = MicrophoneAuthorization::authorized;
    const auto manager = makeManager();
    EXPECT_TRUE(QCoro::waitFor(manager->requestMicrophone()));
    // The known grant answers the request, so the system is not asked.
    EXPECT_EQ(system->microphoneRequests, 0);
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(PermissionsManagerTests, PollingLeavesTheMicrophoneAloneWhileItsPromptIsOpen) {
    const auto manager = makeManager();
    // A QCoro task starts running when it is called, so the prompt is already open on the next
    // line. The task is kept so that its result can be awaited later.
    QCoro::Task<bool> request = manager->requestMicrophone();
    EXPECT_TRUE(manager->isRequestingPermission());
    EXPECT_EQ(system->microphoneRequests, 1);

    system->microphone = MicrophoneAuthorization::authorized;
    // The system now says authorized and a full interval passes, yet the read count does not move:
    // while the prompt is open the poll reads nothing, and the microphone stays notDetermined.
    const int readsBefore = system->reads;
    clock.advance(PermissionPollingPolicy::statusPollInterval);
    EXPECT_EQ(system->reads, readsBefore);
    EXPECT_EQ(manager->microphoneStatus(), notDetermined);

    system->answerMicrophonePrompt(true);
    // Tasks cannot be copied, so the request is moved into waitFor, which runs until the coroutine
    // has finished.
    EXPECT_TRUE(QCoro::waitFor(std::move(request)));
    EXPECT_FALSE(manager->isRequestingPermission());
    EXPECT_EQ(manager->microphoneStatus(), granted);
    const auto messages = log.messages();
    // An assertion that ends the test, because the two lines below index into the list.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].second, "Requesting microphone permission (status was notDetermined)");
    EXPECT_EQ(messages[1].second, "Microphone permission result: granted=true status=granted");
}

TEST_F(PermissionsManagerTests, ARefusedPromptReadsDenied) {
    const auto manager = makeManager();
    QCoro::Task<bool> request = manager->requestMicrophone();
    // The answer has to come before waitFor, which would otherwise block on a prompt that nobody
    // answers.
    system->answerMicrophonePrompt(false);
    EXPECT_FALSE(QCoro::waitFor(std::move(request)));
    EXPECT_EQ(manager->microphoneStatus(), denied);
}

TEST_F(PermissionsManagerTests, RecordingReadinessReadsAgainAndExplainsEachStatus) {
    const auto manager = makeManager();
    const std::pair<MicrophoneAuthorization, std::optional<QString>> cases[] = {
        {MicrophoneAuthorization::authorized, std::nullopt},
        {MicrophoneAuthorization::denied,
         "Microphone access denied. Open system settings → Privacy → Microphone."},
        {MicrophoneAuthorization::notDetermined,
         "Microphone permission needed. Click Allow when prompted."},
        {MicrophoneAuthorization::restricted, "Microphone access is restricted on this device."},
        {MicrophoneAuthorization::noSoundServer, "The sound server is not running (PulseAudio or "
                                                 "PipeWire): start it, then try again"},
    };
    for (const auto& [answer, message] : cases) {
        system->microphone = answer;
        // There is no syncAll before this, since the check reads the system itself. An empty
        // result means that recording can start.
        EXPECT_EQ(manager->checkRecordingReady(), message);
        EXPECT_EQ(manager->isReadyForRecording(), !message.has_value());
        EXPECT_EQ(manager->isSoundServerMissing(),
                  answer == MicrophoneAuthorization::noSoundServer);
    }
}

TEST_F(PermissionsManagerTests, PasteAndHotkeyChecksReadAgainAndWantAGrant) {
    const auto manager = makeManager();
    EXPECT_FALSE(manager->checkPasteReady());
    EXPECT_FALSE(manager->checkHotkeyReady());
    // Neither a sync nor a poll follows, so the checks below can only see the grants by reading
    // again.
    system->accessibility = true;
    system->listenEvents = true;
    EXPECT_TRUE(manager->checkPasteReady());
    EXPECT_TRUE(manager->checkHotkeyReady());
}

TEST_F(PermissionsManagerTests, LiveMeetingCheckNamesWhatIsMissing) {
    const auto manager = makeManager();
    // Both names appear, in the order that MeetingPermissionSummary lists them, although neither
    // permission has been refused yet.
    EXPECT_EQ(manager->checkMeetingLiveCaptureReady(),
              "Live meetings need Microphone and System Audio before capture can start.");
    system->microphone = MicrophoneAuthorization::authorized;
    EXPECT_EQ(manager->checkMeetingLiveCaptureReady(),
              "Live meetings need System Audio before capture can start.");
    system->screenCapture = true;
    EXPECT_EQ(manager->checkMeetingLiveCaptureReady(), std::nullopt);
    // The check above also updated the published statuses, which this summary is built from.
    EXPECT_EQ(manager->meetingPermissionSummary(), (MeetingPermissionSummary{granted, granted}));
}

TEST_F(PermissionsManagerTests, SummariesUseThePublishedStatusesWithoutReading) {
    const auto manager = makeManager();
    // Screen recording is not granted either, but it is not part of this list; the meeting check
    // covers it.
    EXPECT_EQ(manager->missingPermissions(),
              QStringList({"Microphone", "Paste Access", "Keyboard Access"}));
    system->microphone = MicrophoneAuthorization::authorized;
    system->accessibility = true;
    system->listenEvents = true;
    const int readsBefore = system->reads;
    // The system already grants all three, but the summary repeats the statuses from the last
    // read. The unchanged read count below shows that asking for a summary costs no system call.
    EXPECT_EQ(manager->summary(), (PermissionSummary{notDetermined, notDetermined, notDetermined}));
    EXPECT_FALSE(manager->allPermissionsGranted());
    EXPECT_EQ(system->reads, readsBefore);

    manager->syncAll();
    EXPECT_TRUE(manager->allPermissionsGranted());
    EXPECT_TRUE(manager->isReadyForPaste());
    EXPECT_TRUE(manager->isReadyForGlobalHotkey());
}

TEST_F(PermissionsManagerTests, LaunchRequestAsksForEveryUndeterminedPermissionButScreenRecording) {
    // The install is unstable and neither permission is granted, so both stored flags are
    // forgotten. Accessibility is therefore undetermined again and gets its prompt.
    defaults->setBoolean(Keys::requestedAccessibilityPermission, true);
    defaults->setBoolean(Keys::requestedScreenRecordingPermission, true);
    const auto manager = makeManager(adHocSignedCopy);

    // Runs as far as the open microphone prompt, which has to be answered before the task can
    // finish.
    QCoro::Task<> launch = manager->requestAllIfNeeded();
    EXPECT_FALSE(defaults->object(Keys::requestedScreenRecordingPermission).isValid());
    EXPECT_EQ(system->microphoneRequests, 1);
    system->answerMicrophonePrompt(true);
    QCoro::waitFor(std::move(launch));

    EXPECT_EQ(system->accessibilityPrompts, 1);
    EXPECT_EQ(system->listenEventRequests, 1);
    // Screen recording is undetermined too, but the launch request leaves it out.
    EXPECT_EQ(system->screenCaptureRequests, 0);
    EXPECT_EQ(manager->microphoneStatus(), granted);
    EXPECT_EQ(manager->accessibilityStatus(), notDetermined); // forgotten again: unstable install
    QStringList lines;
    for (const auto& [type, text] : log.messages()) {
        lines.append(text);
    }
    // The stored accessibility flag was already gone when this line was logged; with it, the
    // status would have read denied.
    EXPECT_EQ(lines.first(), "Permission check — mic=notDetermined accessibility=notDetermined "
                             "inputMonitoring=notDetermined");
    EXPECT_TRUE(lines.contains("Auto-requesting microphone permission on launch"));
    EXPECT_TRUE(lines.contains("Auto-requesting accessibility permission on launch"));
    EXPECT_TRUE(lines.contains("Auto-requesting input monitoring permission on launch"));
}

TEST_F(PermissionsManagerTests, SettingsPagesOpenByTheirPrivacyAnchors) {
    const auto manager = makeManager();
    manager->openMicrophoneSettings();
    manager->openAccessibilitySettings();
    manager->openInputMonitoringSettings();
    manager->openScreenRecordingSettings();
    // One comparison covers the page and the order of the calls. The anchors do not repeat the
    // method names: input monitoring opens Privacy_ListenEvent and screen recording opens
    // Privacy_ScreenCapture.
    EXPECT_EQ(system->openedAnchors,
              (std::vector<QString>{"Privacy_Microphone", "Privacy_Accessibility",
                                    "Privacy_ListenEvent", "Privacy_ScreenCapture"}));
}

} // namespace
} // namespace velmora
