/*
 * Drives NotificationManager through a real FreedesktopNotifier against a fake notification
 * service and inspects the calls that arrive there. Delivery is asynchronous, so a test sends,
 * runs the event loop until the expected number of calls is in, and then looks at the texts,
 * hints, actions and replaced ids. Where a notice must not be sent, a later permitted one serves
 * as the marker: once it has arrived, an earlier one would have arrived too. Preferences come from
 * a store in a temporary folder, and opening the accessibility settings merely raises a counter in
 * the fixture.
 */
#include "Support/EventLoopWait.h"
#include "Support/FakeNotificationService.h"
#include "Support/LogCapture.h"
#include "VelmoraCore/Platform/Desktop/FreedesktopNotifier.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::FakeNotificationService;
using dantrel::test::LogCapture;
using dantrel::test::RecordedNotification;
using dantrel::test::runEventLoopUntil;
using Keys = AppPreferencesKeys;

class NotificationManagerTests : public testing::Test {
protected:
    // A fatal failure in SetUp() skips the test body, so a fake service that could not register
    // fails at once and not through waits that run out.
    void SetUp() override { ASSERT_TRUE(service.isRegistered()); }

    // Without permission the manager gets a null notifier, which is how it learns that it may not
    // notify. The callback holds a pointer to the fixture, so the manager must not outlive it; the
    // tests keep it in a local variable.
    std::unique_ptr<NotificationManager> makeManager(bool canUseUserNotifications = true) {
        return std::make_unique<NotificationManager>(
            defaults,
            canUseUserNotifications ? std::make_unique<FreedesktopNotifier>(service.serviceName())
                                    : nullptr,
            [this] { ++accessibilitySettingsOpened; });
    }

    // Posts reach the service in the order they were made, so once a later
    // one arrived no earlier one is still on its way.
    bool waitForNotifyCalls(std::size_t count) {
        // Succeeds with more calls than asked for as well, so a test that needs an exact number
        // has to compare the size itself.
        return runEventLoopUntil([&] { return service.notifyCalls().size() >= count; });
    }

    QTemporaryDir folder;
    // Built from folder, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath("defaults.json"));
    FakeNotificationService service;
    int accessibilitySettingsOpened = 0;
};

TEST_F(NotificationManagerTests, CompletionNoticeHidesTheTextUnlessPreviewsAreOn) {
    const auto manager = makeManager();
    manager->sendTranscriptionComplete(QStringLiteral("Secret meeting notes"));
    // Changed between two sends of the same manager, so the setting has to be read at each send
    // and not once at construction. The first send runs with the key absent, which counts as off.
    defaults->setBoolean(Keys::notificationPreviewEnabled, true);
    manager->sendTranscriptionComplete(QStringLiteral("  Hello there\n"));
    ASSERT_TRUE(waitForNotifyCalls(2));

    const auto& calls = service.notifyCalls();
    EXPECT_EQ(calls[0].appName, "Dantrel");
    EXPECT_EQ(calls[0].summary, "Transcription Complete");
    EXPECT_EQ(calls[0].body, "Dantrel finished transcribing. Open the app to review the text.");
    EXPECT_EQ(calls[1].body, "Hello there");
    EXPECT_TRUE(calls[0].actions.isEmpty());
    // The notice asks the desktop to stay silent, while error notices leave this hint out.
    EXPECT_EQ(calls[0].hints.value("suppress-sound"), QVariant(true));
    EXPECT_EQ(calls[0].hints.value("desktop-entry"), QVariant("com.dantrel.Dantrel"));
    // A timeout of -1 leaves it to the desktop how long the notice stays up.
    EXPECT_EQ(calls[0].expireTimeout, -1);
    // Completion notices pile up.
    EXPECT_EQ(service.notificationsOnScreen().size(), 2u);
}

TEST_F(NotificationManagerTests, ErrorNoticesCarryTheMessageAndPlayTheDefaultSound) {
    const auto manager = makeManager();
    manager->sendError(QStringLiteral("Could not append to running notes."));
    manager->sendError(QStringLiteral("Import blocked."));
    ASSERT_TRUE(waitForNotifyCalls(2));
    const auto& calls = service.notifyCalls();
    EXPECT_EQ(calls[0].summary, "Dantrel");
    EXPECT_EQ(calls[0].body, "Could not append to running notes.");
    EXPECT_FALSE(calls[0].hints.contains("suppress-sound"));
    // An id of 0 replaces nothing, so a second error appears beside the first instead of hiding
    // it.
    EXPECT_EQ(calls[1].replacesId, 0u);
    EXPECT_EQ(service.notificationsOnScreen().size(), 2u);
}

TEST_F(NotificationManagerTests, TheStillRunningNoticeSaysHowToReachTheProgram) {
    const auto manager = makeManager();
    manager->sendStillRunningWithoutTray();
    ASSERT_TRUE(waitForNotifyCalls(1));
    const auto& calls = service.notifyCalls();
    EXPECT_EQ(calls[0].summary, "Dantrel is still running");
    EXPECT_EQ(calls[0].body, "No system tray is there to show its icon. The hotkey still works, "
                             "and starting Dantrel again opens its window.");
    EXPECT_TRUE(calls[0].actions.isEmpty());
}

TEST_F(NotificationManagerTests, TheStillRunningNoticeNamesNoHotkeyThatDoesNotReachTheProgram) {
    const auto manager = makeManager();
    // The argument says whether the hotkey works. The call without it in the test above expects
    // the sentence about the hotkey, so true is the default.
    manager->sendStillRunningWithoutTray(false);
    ASSERT_TRUE(waitForNotifyCalls(1));
    const auto& calls = service.notifyCalls();
    EXPECT_EQ(calls[0].summary, "Dantrel is still running");
    EXPECT_EQ(calls[0].body,
              "No system tray is there to show its icon. Starting Dantrel again opens its window.");
}

TEST_F(NotificationManagerTests, TheNoticeBeforeTheDesktopAsksSaysWhatItWillAsk) {
    // The part shared by all desktops. It ends without punctuation because GNOME goes on with a
    // colon and instructions, while the others just add a full stop.
    const QString asks = QStringLiteral(
        "To paste your dictation, the desktop will ask to let Dantrel type into other apps");
    // GNOME's dialog opens with remote interaction off and Share greyed.
    const std::pair<DesktopKind, QString> cases[] = {
        {DesktopKind::gnome, asks + ": switch on Allow remote interaction, then Share."},
        {DesktopKind::kde, asks + "."},
        {DesktopKind::sway, asks + "."},
        {DesktopKind::hyprland, asks + "."},
        {DesktopKind::other, asks + "."},
    };
    const auto manager = makeManager();
    // One manager posts all five notices and the service keeps every call, so the wait asks for
    // one more each round and the newest call sits at index posted.
    for (std::size_t posted = 0; posted < std::size(cases); ++posted) {
        const auto& [desktop, body] = cases[posted];
        SCOPED_TRACE(body.toStdString());
        manager->sendDesktopWillAskToType(desktop);
        ASSERT_TRUE(waitForNotifyCalls(posted + 1));
        const RecordedNotification& call = service.notifyCalls().at(posted);
        EXPECT_EQ(call.summary, "Dantrel");
        EXPECT_EQ(call.body, body);
        EXPECT_TRUE(call.actions.isEmpty());
    }
}

TEST_F(NotificationManagerTests, ANewNudgeReplacesTheOneOnScreen) {
    const auto manager = makeManager();
    manager->sendAccessibilityInsertNudge();
    // The second nudge has to carry the id of the first, so the first must have reached the
    // service before the next is sent.
    ASSERT_TRUE(waitForNotifyCalls(1));
    manager->sendAccessibilityInsertNudge();
    ASSERT_TRUE(waitForNotifyCalls(2));

    const auto& calls = service.notifyCalls();
    EXPECT_EQ(calls[0].summary, "Dantrel copied your text");
    EXPECT_EQ(calls[0].body,
              "Turn on paste access so Dantrel can insert text right where you're typing.");
    // Actions travel as a flat list of identifier and label in turn. The identifier default stands
    // for a click on the notice itself, so click and button lead to the same place.
    EXPECT_EQ(calls[0].actions, QStringList({"default", "Open Settings",
                                             "open-accessibility-settings", "Open Settings"}));
    EXPECT_FALSE(calls[0].hints.contains("suppress-sound"));
    EXPECT_EQ(calls[1].replacesId, calls[0].id);
    // Two calls but one notice on screen, because the second took the place of the first.
    EXPECT_EQ(service.notificationsOnScreen().size(), 1u);
}

TEST_F(NotificationManagerTests, TheNudgeOrAClickOnItOpensAccessibilitySettings) {
    const auto manager = makeManager();
    manager->sendAccessibilityInsertNudge();
    ASSERT_TRUE(waitForNotifyCalls(1));
    const uint nudge = service.notifyCalls()[0].id;

    service.invokeAction(nudge, QStringLiteral("open-accessibility-settings"));
    ASSERT_TRUE(runEventLoopUntil([&] { return accessibilitySettingsOpened == 1; }));
    // Uses the same id again: handling one action must not make the manager forget the nudge.
    // Comparing the counter with exactly 1 and then 2 also catches an action that is handled
    // twice.
    service.invokeAction(nudge, QStringLiteral("default"));
    ASSERT_TRUE(runEventLoopUntil([&] { return accessibilitySettingsOpened == 2; }));
}

TEST(NotificationResponseHandlingTests, OnlyTheNudgesActionsOpenAccessibilitySettings) {
    const QString nudge = QStringLiteral("accessibility-insert-nudge");
    // Neither half is enough alone: the nudge with the action dismiss opens nothing, and neither
    // does a known action on another notice, even one without a second value.
    const std::pair<NotificationResponse, bool> cases[] = {
        {{nudge, nudge, "open-accessibility-settings"}, true},
        {{nudge, nudge, "default"}, true},
        {{nudge, nudge, "dismiss"}, false},
        {{"error-1", std::nullopt, "default"}, false},
        {{"other", QStringLiteral("other"), "open-accessibility-settings"}, false},
    };
    for (const auto& [response, opens] : cases) {
        EXPECT_EQ(NotificationManager::opensAccessibilitySettings(response), opens)
            << response.actionIdentifier.toStdString();
    }
}

TEST_F(NotificationManagerTests, TurningNotificationsOffSilencesEveryNotice) {
    const auto manager = makeManager();
    defaults->setBoolean(Keys::notificationsEnabled, false);
    manager->sendTranscriptionComplete(QStringLiteral("text"));
    manager->sendError(QStringLiteral("error"));
    manager->sendAccessibilityInsertNudge();

    defaults->setString(Keys::notificationsEnabled, QStringLiteral("no")); // not a Boolean: on
    manager->sendError(QStringLiteral("after"));
    // The notice with the text after was sent last. Had one of the three before it gone out, it
    // would have arrived first and the count below would exceed one.
    ASSERT_TRUE(waitForNotifyCalls(1));
    ASSERT_EQ(service.notifyCalls().size(), 1u);
    EXPECT_EQ(service.notifyCalls()[0].body, "after");
}

TEST_F(NotificationManagerTests, AProcessThatMayNotNotifyNeverTalksToTheService) {
    LogCapture log(QStringLiteral("com.dantrel.Notifications"));
    const auto silent = makeManager(false);
    silent->sendTranscriptionComplete(QStringLiteral("text"));
    silent->sendError(QStringLiteral("error"));
    silent->sendAccessibilityInsertNudge();
    silent->requestPermission();

    // The silent manager gives nothing to wait for, so a second, permitted manager on the same
    // service sends the marker.
    const auto allowed = makeManager();
    allowed->sendError(QStringLiteral("after"));
    ASSERT_TRUE(waitForNotifyCalls(1));
    EXPECT_EQ(service.notifyCalls().size(), 1u);
    EXPECT_EQ(service.serverInformationRequests(), 0);
    // The permission request is the one step that logs. The three notices before it are dropped
    // without a message, so a process that may not notify does not fill its log.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0].second, "Skipping notification permission request because the "
                                        "process is not running from an app bundle");
}

TEST_F(NotificationManagerTests, PermissionRequestAsksTheServiceAndLogsTheOutcome) {
    LogCapture log(QStringLiteral("com.dantrel.Notifications"));
    const auto manager = makeManager();
    manager->requestPermission();
    // The outcome is logged when the service answers, so the event loop has to run first.
    ASSERT_TRUE(runEventLoopUntil([&] { return log.messages().size() == 1; }));
    EXPECT_EQ(log.messages()[0],
              std::make_pair(QtInfoMsg, QString("Notification permission granted")));
    // Permission is found out by asking the service for its server information: an answer counts
    // as granted.
    EXPECT_EQ(service.serverInformationRequests(), 1);

    // Talks to a bus name that nobody owns, so both the permission request and the notice fail.
    NotificationManager absent(
        defaults,
        std::make_unique<FreedesktopNotifier>(QStringLiteral("org.dantrel.NoSuchService")),
        [this] { ++accessibilitySettingsOpened; });
    absent.requestPermission();
    absent.sendTranscriptionComplete(QStringLiteral("lost"));
    // The log still holds the granted message from above at index 0, so the two failures bring it
    // to three. The checks below also fix their order: first the permission request, then the
    // notice.
    ASSERT_TRUE(runEventLoopUntil([&] { return log.messages().size() == 3; }));
    EXPECT_EQ(log.messages()[1].first, QtCriticalMsg);
    EXPECT_TRUE(log.messages()[1].second.startsWith("Notification permission error: "));
    EXPECT_TRUE(log.messages()[2].second.startsWith("Failed to deliver notification: "));
}

} // namespace
} // namespace velmora
