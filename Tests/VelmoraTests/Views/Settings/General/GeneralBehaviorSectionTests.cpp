/*
 * Checks that the behaviour switches show stored or default values, write their own keys, and
 * request notification permission only when notifications are turned on. Sections from makeSection
 * work on a settings file in a temporary folder, and the tests click their check boxes or write to
 * the store directly. Permission is observed from the far side: the fake service counts the server
 * information requests that reach it. Those travel over the session bus, so the event loop has to
 * run before a count means anything.
 */
#include "Support/EventLoopWait.h"
#include "Support/FakeNotificationService.h"
#include "Support/ManualClock.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/General/GeneralBehaviorSection.h"
#include "Velmora/Views/Settings/General/RecordingDisplaySettingsSection.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/Platform/Desktop/FreedesktopNotifier.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Keys = AppPreferencesKeys;

// The section over a real settings file, with a notification manager that
// talks to a notification service the test runs on the session bus; the
// service counts the permission requests.
class GeneralBehaviorSectionTest : public testing::Test {
protected:
    // The section gets plain pointers to the fixture's notification manager and clock. Tests hold
    // it in a local variable, so it is gone before those members are destroyed.
    std::unique_ptr<GeneralBehaviorSection> makeSection() {
        auto section = std::make_unique<GeneralBehaviorSection>(
            GeneralBehaviorSection::Environment{defaults, &notifications, true, &clock});
        // Takes the height from the size hint so that all rows fit into the screenshots.
        section->resize(620, section->sizeHint().height());
        return section;
    }

    // Finds the switch by object name, which is printed when there is no match.
    static SToggle& toggle(const QWidget& section, const char* name) {
        auto* found = section.findChild<SToggle*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    // A request answered by the service, or one on its way that has not
    // arrived after a short wait.
    int permissionRequests() {
        // The condition is never met, so the loop runs for the full 100 ms. Without that time a
        // count of 0 could just mean that a request had not been delivered yet.
        dantrel::test::runEventLoopUntil([] { return false; }, 100ms);
        return service.serverInformationRequests();
    }

    const test::DesignSystemScope design;
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
    // Must be declared before notifications, whose initialiser asks it for the service name.
    dantrel::test::FakeNotificationService service;
    // The section never posts the accessibility nudge.
    NotificationManager notifications{
        defaults, std::make_unique<FreedesktopNotifier>(service.serviceName()), [] {
        }};
    dantrel::test::ManualClock clock;
};

TEST_F(GeneralBehaviorSectionTest, AFreshInstallationShowsEverySwitchAndAsksForNothing) {
    // Without a registered service no request could arrive, and the count of 0 checked below would
    // prove nothing.
    ASSERT_TRUE(service.isRegistered());
    const auto section = makeSection();
    section->show();
    struct Row {
        const char* name;
        QString label;
        QString description;
        bool on;
    };
    // The expected state of a fresh installation: completion sound, notifications and recording
    // display are on, transcript preview and per-app mode are off.
    const Row rows[] = {
        {"playSoundToggle", QStringLiteral("Play sound on completion"),
         QStringLiteral("Plays audio cues when recording starts, stops, and transcription "
                        "completes"),
         true},
        {"notificationsToggle", QStringLiteral("Show notification when complete"),
         QStringLiteral("Posts a Linux notification when transcription finishes while Dantrel is "
                        "in the background"),
         true},
        {"notificationPreviewToggle", QStringLiteral("Show transcript preview in notifications"),
         QStringLiteral("Off by default so dictated text stays hidden on notification banners and "
                        "lock screen surfaces"),
         false},
        {"perAppModeToggle", QStringLiteral("Auto-switch mode per application"),
         QStringLiteral("Automatically use a different mode when dictating in specific apps"),
         false},
        {"showRecordingDisplayToggle", QStringLiteral("Show recording display while recording"),
         QStringLiteral("When enabled, a floating pill shows waveform, timer, and controls during "
                        "recording"),
         true},
    };
    for (const Row& row : rows) {
        SToggle& shown = toggle(*section, row.name);
        EXPECT_EQ(shown.checkBox().text(), row.label) << row.name;
        EXPECT_EQ(shown.descriptionLabel().text(), row.description) << row.name;
        EXPECT_EQ(shown.isOn(), row.on) << row.name;
        // This covers the preview row too, which is visible here because notifications are on by
        // default.
        EXPECT_TRUE(shown.isVisible()) << row.name;
    }
    EXPECT_EQ(toggle(*section, "perAppModeToggle").toolTip(),
              QStringLiteral("Use different transcription modes in different apps (e.g., Email "
                             "mode in Mail, Chat mode in Slack)"));
    EXPECT_EQ(section->section().footerLabel()->text(),
              QStringLiteral("Sounds, notifications, and per-app mode switching preferences."));
    EXPECT_EQ(permissionRequests(), 0) << "opening the page asked for permission";
    // Showing defaults must not store them, so no settings file may exist yet.
    EXPECT_FALSE(QFile::exists(defaults->filePath()));
    EXPECT_TRUE(dantrel::test::saveScreenshot(*section, QStringLiteral("GeneralBehaviorSection")));
}

TEST_F(GeneralBehaviorSectionTest, OnlyTurningNotificationsOnAsksAndThePreviewKeepsItsValue) {
    // Stored as true, the opposite of its default, so that a kept value can be told from one that
    // fell back to the default.
    defaults->setBoolean(Keys::notificationPreviewEnabled, true);
    const auto section = makeSection();
    section->show();
    QCheckBox& notificationsBox = toggle(*section, "notificationsToggle").checkBox();

    // Notifications start switched on, so the first click turns them off.
    notificationsBox.click();
    EXPECT_EQ(defaults->object(QString(Keys::notificationsEnabled)), QVariant(false));
    EXPECT_FALSE(toggle(*section, "notificationPreviewToggle").isVisible());
    // Hiding the preview row must not change its key; the user's choice has to survive until the
    // row returns.
    EXPECT_EQ(defaults->object(QString(Keys::notificationPreviewEnabled)), QVariant(true));
    EXPECT_EQ(permissionRequests(), 0) << "turning them off asks nothing";
    EXPECT_TRUE(dantrel::test::saveScreenshot(
        *section, QStringLiteral("GeneralBehaviorSectionNotificationsOff")));

    notificationsBox.click();
    EXPECT_TRUE(toggle(*section, "notificationPreviewToggle").isVisible());
    EXPECT_TRUE(toggle(*section, "notificationPreviewToggle").isOn());
    // Waits for the request to arrive rather than sleeping for a fixed time. A failure here ends
    // the test, because the last check builds on this count of 1.
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return service.serverInformationRequests() == 1; }));

    // Writing the value it already has is no change.
    defaults->setBoolean(Keys::notificationsEnabled, true);
    // The count is read after another wait, so a second request caused by the repeated write would
    // have had time to show.
    EXPECT_EQ(permissionRequests(), 1);
}

// The section is never shown here: click works on a hidden check box as well. The notifications
// switch is left out because the test before this one covers its key.
TEST_F(GeneralBehaviorSectionTest, EverySwitchWritesItsOwnKey) {
    const auto section = makeSection();
    struct Case {
        const char* name;
        QLatin1StringView key;
        bool written;
    };
    // Each expected value is the opposite of that switch's default, as one click on a fresh store
    // must produce. For example, the sound switch starts on and writes false.
    for (const Case& item :
         {Case{"playSoundToggle", Keys::playSoundOnComplete, false},
          Case{"notificationPreviewToggle", Keys::notificationPreviewEnabled, true},
          Case{"perAppModeToggle", Keys::perAppModeEnabled, true},
          Case{"showRecordingDisplayToggle", Keys::showPillDuringRecording, false}}) {
        toggle(*section, item.name).checkBox().click();
        EXPECT_EQ(defaults->object(QString(item.key)), QVariant(item.written)) << item.name;
    }
    // Changed elsewhere: the switch follows.
    defaults->setBoolean(Keys::showPillDuringRecording, true);
    // The loop left this switch off, so it can only be on now if the section followed the write to
    // the store.
    EXPECT_TRUE(toggle(*section, "showRecordingDisplayToggle").isOn());
}

} // namespace
} // namespace velmora
