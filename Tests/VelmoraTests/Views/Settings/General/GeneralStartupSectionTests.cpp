/*
 * Drives the startup settings section through its real widgets and checks what lands in a settings
 * file and an autostart entry inside a temporary config folder. The tests find switches by object
 * name, click their check boxes and compare the store, the entry file and the footer text. They
 * also write to the store directly, which shows that the section follows settings changed
 * elsewhere but not a login item changed elsewhere. One test puts lambdas in place of the shell's
 * taskbar handling, and the last launches the app against a fake tray. Settings, login item and
 * clock belong to the fixture or the harness, so they have to outlive the sections that point to
 * them.
 */
#include "App/AppDelegateTestLaunch.h"
#include "Models/AppStateHarness.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/FakeSystemTray.h"
#include "Support/ManualClock.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/App/AppDelegate.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Views/Settings/General/GeneralStartupSection.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/System/LoginItemManager.h"
#include "VelmoraCore/Updates/UpdateManager.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using Keys = AppPreferencesKeys;

// The whole footer while at least one of the two icons is on. The warning for both being off is
// appended to it, which is why that text starts with a space.
const QString onlySentence =
    QStringLiteral("Control how Dantrel appears when your computer starts up.");

// The section over settings and an autostart folder in a temporary
// XDG_CONFIG_HOME.
class GeneralStartupSectionTest : public testing::Test {
protected:
    // Builds the section without a taskbar entry state, so its taskbar switch goes by the stored
    // setting alone. The callback looks at the store at the moment onboarding is opened, which
    // lets a test prove that clearing came before opening.
    std::unique_ptr<GeneralStartupSection> makeSection() {
        auto section = std::make_unique<GeneralStartupSection>(
            [this] {
                // Validity is tested and not the value: a marker stored as false would still count
                // as present.
                onboardingMarkersWhenOpened =
                    defaults->object(QString(Keys::hasCompletedOnboarding)).isValid() ||
                    defaults->object(QString(Keys::onboardedProductSeries)).isValid();
                ++onboardingOpened;
            },
            GeneralStartupSection::Environment{defaults, &loginItems, &clock});
        // The width is fixed and the height comes from the size hint, so the section gets the room
        // its content asks for, also in the screenshots.
        section->resize(620, section->sizeHint().height());
        return section;
    }

    static SToggle& toggle(const QWidget& section, const char* name) {
        auto* found = section.findChild<SToggle*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    static QString footer(const GeneralStartupSection& section) {
        return section.section().footerLabel()->text();
    }

    const test::DesignSystemScope design;
    // The order of these members matters. The folder must exist before the variable names it, and
    // the variable must be set before the two default paths below are worked out, or they would
    // point into the real user's configuration. Destruction runs the other way round, so the
    // folder goes after everything that uses it.
    QTemporaryDir config;
    const dantrel::test::ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME",
                                                              config.path().toUtf8()};
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(UserDefaultsStore::standardFilePath());
    LoginItemManager loginItems{LoginItemManager::defaultAutostartFilePath(),
                                QStringLiteral("/usr/bin/dantrel")};
    // Time stands still here, as none of these tests advances this clock.
    dantrel::test::ManualClock clock;
    int onboardingOpened = 0;
    // Starts as true so that a callback that never ran cannot pass for one that found the markers
    // cleared.
    bool onboardingMarkersWhenOpened = true;
};

// Nothing is stored beforehand, so the switch states below are the defaults that apply when a key
// is missing. Showing them must not turn them into stored values.
TEST_F(GeneralStartupSectionTest, AFreshInstallationShowsTheDefaultsInLinuxWords) {
    const auto section = makeSection();
    section->show();
    struct Row {
        const char* name;
        QString label;
        QString description;
        QString help;
        bool on;
    };
    // The tooltip is listed apart from the description because the two differ in wording. Of the
    // two icons only the tray one starts on, so a single click on it is enough to have both off.
    const Row rows[] = {
        {"launchAtLoginToggle", QStringLiteral("Launch at login"),
         QStringLiteral("Start Dantrel automatically when your computer boots up"),
         QStringLiteral("Start Dantrel automatically when you log in"), false},
        {"showMenuBarIconToggle", QStringLiteral("Show tray icon"),
         QStringLiteral("Display a status icon in the tray for quick access"),
         QStringLiteral("Display the Dantrel icon in the tray"), true},
        {"showDockIconToggle", QStringLiteral("Show taskbar icon"),
         QStringLiteral("Show Dantrel in the taskbar alongside other running apps"),
         QStringLiteral("Show Dantrel in the taskbar when running"), false},
        {"openMainWindowOnLaunchToggle", QStringLiteral("Open main window on launch"),
         QStringLiteral("Automatically show this window when Dantrel starts"),
         QStringLiteral("Automatically show the main window when Dantrel starts"), false},
        {"guidedOnboardingVerificationToggle",
         QStringLiteral("Verify first dictation during onboarding"),
         QStringLiteral("New setups must complete one real dictation before Dantrel marks setup "
                        "as ready"),
         QStringLiteral("Turn this off if you want onboarding to finish without a guided live "
                        "dictation check"),
         true},
    };
    for (const Row& row : rows) {
        SToggle& shown = toggle(*section, row.name);
        EXPECT_EQ(shown.checkBox().text(), row.label) << row.name;
        EXPECT_EQ(shown.descriptionLabel().text(), row.description) << row.name;
        EXPECT_EQ(shown.toolTip(), row.help) << row.name;
        EXPECT_EQ(shown.isOn(), row.on) << row.name;
    }
    EXPECT_EQ(section->section().title(), QStringLiteral("Startup"));
    EXPECT_EQ(footer(*section), onlySentence);
    EXPECT_EQ(section->startOnboardingButton().text(), QStringLiteral("Start Onboarding"));
    const auto* explanation =
        section->findChild<QLabel*>(QStringLiteral("runOnboardingExplanation"));
    ASSERT_NE(explanation, nullptr);
    EXPECT_EQ(explanation->text(),
              QStringLiteral("Useful for development and reinstall-heavy testing. Reinstalling the "
                             "app does not clear its saved onboarding state."));
    // Checked after the section has been built, shown and read, so a write in one of those steps
    // would have left a file behind.
    EXPECT_FALSE(QFile::exists(loginItems.autostartFilePath())) << "showing wrote the login item";
    EXPECT_FALSE(QFile::exists(defaults->filePath())) << "showing wrote a setting";
    EXPECT_TRUE(dantrel::test::saveScreenshot(*section, QStringLiteral("GeneralStartupSection")));
}

// The switch takes its state from the autostart file when the section is built. After that only
// clicks move it, and each click creates or removes the file.
TEST_F(GeneralStartupSectionTest, LaunchAtLoginIsReadOnceAndWrittenOnlyByTheUser) {
    loginItems.setEnabled(true);
    const auto section = makeSection();
    QCheckBox& launch = toggle(*section, "launchAtLoginToggle").checkBox();
    EXPECT_TRUE(launch.isChecked()) << "the autostart entry that was there";

    launch.click();
    EXPECT_FALSE(QFile::exists(loginItems.autostartFilePath()));
    EXPECT_FALSE(loginItems.isEnabled());

    // Added behind the section's back: a section made earlier keeps what it
    // knew, a new one reads the entry again.
    loginItems.setEnabled(true);
    EXPECT_FALSE(launch.isChecked());
    // The temporary section lives until the end of the full statement, so the reference to its
    // switch is still valid when isOn is called.
    EXPECT_TRUE(toggle(*makeSection(), "launchAtLoginToggle").isOn());

    // The old switch still stands at off although the entry exists. This click therefore asks for
    // on and the file stays; the next one asks for off and removes it.
    launch.click();
    EXPECT_TRUE(QFile::exists(loginItems.autostartFilePath()));
    launch.click();
    EXPECT_FALSE(QFile::exists(loginItems.autostartFilePath()));
}

TEST_F(GeneralStartupSectionTest, EachSwitchWritesItsKeyAndTheFooterWarnsWhenBothIconsAreOff) {
    const auto section = makeSection();
    const QString footnote = QStringLiteral(
        " Dantrel will stay in the taskbar while the tray icon is hidden so the app never "
        "disappears.");
    // The taskbar icon is off by default, so switching off the tray icon leaves neither and brings
    // up the footnote.
    toggle(*section, "showMenuBarIconToggle").checkBox().click();
    // Comparing with a QVariant tells a stored false from a missing key, which toBool would report
    // alike.
    EXPECT_EQ(defaults->object(QString(Keys::showMenuBarIcon)), QVariant(false));
    EXPECT_EQ(footer(*section), onlySentence + footnote);
    EXPECT_TRUE(dantrel::test::saveScreenshot(*section,
                                              QStringLiteral("GeneralStartupSectionBothIconsOff")));

    toggle(*section, "showDockIconToggle").checkBox().click();
    EXPECT_EQ(defaults->object(QString(Keys::showDockIcon)), QVariant(true));
    EXPECT_EQ(footer(*section), onlySentence);

    // Changed elsewhere: the switch and the footer follow.
    defaults->setBoolean(Keys::showDockIcon, false);
    EXPECT_FALSE(toggle(*section, "showDockIconToggle").isOn());
    EXPECT_EQ(footer(*section), onlySentence + footnote);

    toggle(*section, "openMainWindowOnLaunchToggle").checkBox().click();
    toggle(*section, "guidedOnboardingVerificationToggle").checkBox().click();
    // A second store reads the file afresh, which proves that the clicks reached the disk and not
    // just the memory of the first store.
    const auto reopened = std::make_unique<UserDefaultsStore>(defaults->filePath());
    EXPECT_EQ(reopened->object(QString(Keys::openMainWindowOnLaunch)), QVariant(true));
    EXPECT_EQ(reopened->object(QString(Keys::guidedOnboardingVerificationEnabled)),
              QVariant(false));
}

TEST_F(GeneralStartupSectionTest, TheTaskbarSwitchReadsTheTaskbarAndAppliesAtOnce) {
    // A shell whose windows have an entry while one is open, kept while it
    // has no tray icon to come back from.
    bool trayIcon = true;
    // Starts as true although the setting is off, like a window that has just been opened. The
    // switch has to show this state and not the stored one.
    bool shown = true;
    int applied = 0;
    // The entry is there if the setting asks for it or if there is no tray icon. With the setting
    // off it gives false while trayIcon is true, and true once trayIcon is false.
    const auto applyStored = [&] {
        shown = defaults->object(QString(Keys::showDockIcon)).toBool() || !trayIcon;
    };
    // Stands for the shell's side of a click: it stores first and applies second, because
    // applyStored reads the setting back. The counter shows that each click arrives here exactly
    // once.
    const auto choose = [&](bool show) {
        ++applied;
        defaults->setBoolean(Keys::showDockIcon, show);
        applyStored();
    };
    // The lambdas hold references to the locals above. The section is declared after them and so
    // is destroyed first.
    auto section =
        std::make_unique<GeneralStartupSection>([] {}, GeneralStartupSection::Environment{
                                                           .defaults = defaults,
                                                           .loginItems = &loginItems,
                                                           .clock = &clock,
                                                           .taskbarEntry = TaskbarEntryState{
                                                               .isShown = [&] { return shown; },
                                                               .isKept = [&] { return !trayIcon; },
                                                               .choose = choose,
                                                           },
                                                       });
    section->resize(620, section->sizeHint().height());
    section->show();
    SToggle& taskbar = toggle(*section, "showDockIconToggle");
    // Opening the window gave it an entry: the switch says so, though the
    // setting is off.
    EXPECT_TRUE(taskbar.isOn());
    EXPECT_TRUE(taskbar.checkBox().isEnabled());

    // Off: the shell stores and applies the choice, and the entry has gone.
    taskbar.checkBox().click();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(defaults->object(QString(Keys::showDockIcon)), QVariant(false));
    EXPECT_FALSE(shown);
    EXPECT_FALSE(taskbar.isOn());
    taskbar.checkBox().click();
    EXPECT_EQ(applied, 2);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(taskbar.isOn());

    // Without the tray icon the shell keeps the entry: on, and not to be
    // switched off here.
    defaults->setBoolean(Keys::showDockIcon, false);
    trayIcon = false;
    applyStored();
    defaults->setBoolean(Keys::showMenuBarIcon, false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(taskbar.isOn());
    EXPECT_FALSE(taskbar.checkBox().isEnabled());
    EXPECT_TRUE(dantrel::test::saveScreenshot(*section,
                                              QStringLiteral("GeneralStartupSectionTaskbarKept")));
}

// Two markers are stored as after a finished onboarding, together with an engine choice that must
// survive the reset.
TEST_F(GeneralStartupSectionTest, StartOnboardingClearsTheMarkersBeforeOpeningIt) {
    defaults->setBoolean(Keys::hasCompletedOnboarding, true);
    defaults->setString(Keys::onboardedProductSeries, QStringLiteral("1.0"));
    defaults->setString(Keys::transcriptionEnginePreference, QStringLiteral("automatic"));
    const auto section = makeSection();

    section->startOnboardingButton().click();
    EXPECT_EQ(onboardingOpened, 1);
    // False means that both keys were already gone when the callback ran, so an onboarding that
    // reads them on opening starts afresh.
    EXPECT_FALSE(onboardingMarkersWhenOpened);
    EXPECT_EQ(defaults->string(Keys::transcriptionEnginePreference), QStringLiteral("automatic"))
        << "the engine choice stays";
}

// The shell over the same settings: switching the menu bar icon off here
// takes the icon out of the tray, and switching it on brings it back.
TEST_F(GeneralStartupSectionTest, TheTrayIconLeavesWhenTheMenuBarIconIsSwitchedOff) {
    // Without the private display the test ends here, before an app or a tray is created.
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    test::AppStateHarness harness;
    WatchFolderManager watchFolder{harness.defaults, harness.clock, &WatchFolderManager::systemNow,
                                   FileOperations::standard()};
    BootTimeClock updatesClock;
    UpdateManager updates{updatesClock, harness.defaults};
    // Created before the launch so that a tray is already present when the app puts up its icon.
    const dantrel::test::FakeSystemTray tray;
    const test::LaunchedAppDelegate launched =
        test::launchAppDelegate(harness, watchFolder, updates, [] {});
    AppDelegate& app = *launched;
    // Asserted, because without an icon in the tray the later wait for its disappearance would
    // prove nothing. The zero timeout makes each look return at once, and the waiting is left to
    // the event loop that the app needs to run.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return tray.waitForEmbeddedIcon(0ms).has_value(); }));

    // Uses the harness's store, which the app was launched with, and not the fixture's. That
    // shared store is the only link between this switch and the tray icon.
    GeneralStartupSection section([] {}, {harness.defaults, &loginItems, &clock});
    toggle(section, "showMenuBarIconToggle").checkBox().click();
    // Both sides have to agree: the app has dropped its status item and the tray no longer holds
    // an embedded icon.
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([&] {
        return app.statusItem() == nullptr && !tray.waitForEmbeddedIcon(0ms);
    })) << "the tray icon stayed";

    toggle(section, "showMenuBarIconToggle").checkBox().click();
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([&] {
        return tray.waitForEmbeddedIcon(0ms).has_value();
    })) << "the tray icon did not come back";
}

} // namespace
} // namespace velmora
