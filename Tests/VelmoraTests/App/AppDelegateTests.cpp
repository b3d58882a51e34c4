#include "AppDelegateTestLaunch.h"
#include "Models/AppStateHarness.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/FakeSystemTray.h"
#include "Support/LogCapture.h"
#include "Velmora/App/AppDelegate.h"
#include "Velmora/App/AppWindowCoordinator.h"
#include "Velmora/Views/MenuBar/MenuBarPopover.h"
#include "Velmora/Views/Onboarding/OnboardingView.h"
#include "Velmora/Views/RecordingPill/RecordingPillWindowController.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Platform/X11/X11TaskbarState.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Updates/UpdateManager.h"

#include <QAction>
#include <QDir>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using test::LoopbackProviderServer;

// The shell over a test application state, on a display of its own with
// openbox and a tray.
class AppDelegateTest : public testing::Test {
protected:
    AppDelegate& launch() {
        delegate = test::launchAppDelegate(harness, watchFolder, updates, [this] { ++exits; });
        // What the launch itself stored (the engine choice the state
        // resolved) is applied at the first notification after it, here
        // one of a key nobody watches.
        harness.defaults->setBoolean(QStringLiteral("launchSettled"), true);
        harness.settle();
        QCoreApplication::processEvents();
        appliedAtLaunch = appliedChanges();
        return *delegate;
    }

    void set(QLatin1StringView key, const QVariant& value) {
        harness.defaults->setObject(QString(key), value);
    }

    // The runs of the reaction to changed settings.
    int appliedChanges() const {
        int count = -appliedAtLaunch;
        for (const auto& [type, text] : log.messages()) {
            count += text == u"Applying changed settings" ? 1 : 0;
        }
        return count;
    }

    QString logText() const {
        QStringList lines;
        for (const auto& [type, text] : log.messages()) {
            lines.append(text);
        }
        return lines.join(u'\n');
    }

    static bool skipsTaskbar(QWidget* window) {
        return window != nullptr && X11TaskbarState::skipsTaskbar(window->winId()) == true;
    }

    test::AppStateHarness harness;
    WatchFolderManager watchFolder{harness.defaults, harness.clock, &WatchFolderManager::systemNow};
    UpdateManager updates;
    dantrel::test::LogCapture log{QStringLiteral("com.dantrel.AppDelegate")};
    test::LaunchedAppDelegate delegate;
    int exits = 0;
    int appliedAtLaunch = 0;
};

TEST_F(AppDelegateTest, FirstLaunchOnboardsWithATaskbarEntryThenKeepsOnlyTheTray) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const dantrel::test::FakeSystemTray tray;
    // A model in place (so nothing is fetched) and no guided test.
    harness.placeModel(QStringLiteral("ggml-tiny"));
    harness.rescan();
    harness.preferences.setGuidedOnboardingVerificationEnabled(false);
    AppDelegate& app = launch();
    EXPECT_TRUE(tray.waitForDockRequest(10s).has_value());
    ASSERT_NE(app.statusItem(), nullptr);
    EXPECT_EQ(app.statusItem()->toolTip().left(10), "Dantrel - ");

    QWidget* onboarding = app.windowCoordinator().onboardingWindow();
    ASSERT_NE(onboarding, nullptr);
    ASSERT_TRUE(runEventLoopUntil([&] { return onboarding->isVisible(); }));
    EXPECT_TRUE(app.usesRegularActivationPolicy());
    EXPECT_FALSE(skipsTaskbar(onboarding));

    // The ready step finishes onboarding.
    auto* flow = onboarding->findChild<OnboardingView*>();
    ASSERT_NE(flow, nullptr);
    flow->advanceToStep(flow->readyStepIndex());
    auto* finish = onboarding->findChild<QPushButton*>(QStringLiteral("onboardingPrimaryButton"));
    ASSERT_NE(finish, nullptr);
    finish->click();
    ASSERT_TRUE(runEventLoopUntil([&] {
        harness.clock.advance(0s);
        return app.windowCoordinator().mainWindow() != nullptr &&
               app.windowCoordinator().mainWindow()->isVisible();
    }));
    QWidget* main = app.windowCoordinator().mainWindow();
    EXPECT_EQ(app.windowCoordinator().onboardingWindow(), nullptr);
    EXPECT_TRUE(app.usesRegularActivationPolicy());
    EXPECT_FALSE(skipsTaskbar(main));

    // A watched setting changes: with the tray icon on and no taskbar icon
    // wanted, the open main window loses its taskbar entry.
    set(AppPreferencesKeys::recordingDisplayStyle, QStringLiteral("panel"));
    ASSERT_TRUE(runEventLoopUntil([&] { return skipsTaskbar(main); }));
    EXPECT_FALSE(app.usesRegularActivationPolicy());
    EXPECT_EQ(appliedChanges(), 1);
}

TEST_F(AppDelegateTest, OnlyTheWatchedSettingsAreApplied) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const dantrel::test::FakeSystemTray tray;
    AppDelegate& app = launch();
    app.togglePopover();
    ASSERT_TRUE(runEventLoopUntil([&] { return app.popover()->isVisible(); }));

    set(AppPreferencesKeys::silenceAutoStop, true);
    harness.settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(appliedChanges(), 0) << logText().toStdString();
    EXPECT_NE(app.statusItem(), nullptr);

    set(AppPreferencesKeys::showMenuBarIcon, false);
    ASSERT_TRUE(runEventLoopUntil([&] { return appliedChanges() == 1; }));
    EXPECT_EQ(app.statusItem(), nullptr);
    EXPECT_FALSE(app.popover()->isVisible());
    // With the tray icon gone the windows keep their taskbar entry.
    EXPECT_TRUE(app.usesRegularActivationPolicy());

    set(AppPreferencesKeys::showMenuBarIcon, true);
    ASSERT_TRUE(runEventLoopUntil([&] { return appliedChanges() == 2; }));
    ASSERT_NE(app.statusItem(), nullptr);
}

TEST_F(AppDelegateTest, AnOnboardedLaunchWithoutTheMainWindowOpensNoWindowBesideATray) {
    // A tray of its own: the shared display has none.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    const dantrel::test::FakeSystemTray tray;
    set(AppPreferencesKeys::hasCompletedOnboarding, true);
    set(AppPreferencesKeys::onboardedProductSeries, QStringLiteral("1.0"));
    set(AppPreferencesKeys::openMainWindowOnLaunch, false);
    ASSERT_TRUE(runEventLoopUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    AppDelegate& app = launch();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.windowCoordinator().mainWindow(), nullptr);
    EXPECT_EQ(app.windowCoordinator().onboardingWindow(), nullptr);
}

TEST_F(AppDelegateTest, WithoutATrayAnOnboardedLaunchOpensTheMainWindowAndStaysOnTheTaskbar) {
    set(AppPreferencesKeys::hasCompletedOnboarding, true);
    set(AppPreferencesKeys::onboardedProductSeries, QStringLiteral("1.0"));
    set(AppPreferencesKeys::openMainWindowOnLaunch, false);
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    AppDelegate& app = launch();
    ASSERT_TRUE(runEventLoopUntil([&] { return app.windowCoordinator().mainWindow() != nullptr; }));
    EXPECT_TRUE(app.usesRegularActivationPolicy());
}

TEST_F(AppDelegateTest, TheStoredSessionIsRestoredAtLaunch) {
    LoopbackProviderServer service;
    service.script("POST", "/v1/auth/refresh",
                   {LoopbackProviderServer::json(
                       R"({"access_token":"A1","refresh_token":"R2","expires_in":3600})")});
    harness.useAccountService(service.origin());
    const Account account{.userID = "u1", .email = "ada@example.com"};
    const AccountKeychainStore store(harness.keychain);
    store.saveRefreshToken(QStringLiteral("R1"));
    store.saveAccount(account);
    set(AppPreferencesKeys::hasCompletedOnboarding, true);
    set(AppPreferencesKeys::onboardedProductSeries, QStringLiteral("1.0"));
    set(AppPreferencesKeys::openMainWindowOnLaunch, false);

    launch();

    EXPECT_TRUE(runEventLoopUntil(
        [&] { return harness.accounts->session() == AccountSession::signedIn(account); }));
    EXPECT_EQ(store.refreshToken(), QStringLiteral("R2"));
}

TEST_F(AppDelegateTest, TheTrayAndTheMainWindowCarryTheApplicationMenu) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    set(AppPreferencesKeys::hasCompletedOnboarding, true);
    set(AppPreferencesKeys::onboardedProductSeries, QStringLiteral("1.0"));
    set(AppPreferencesKeys::openMainWindowOnLaunch, false);
    harness.defaults->setString(QStringLiteral("lastSelectedSettingsTab"),
                                QStringLiteral("shortcuts"));
    AppDelegate& app = launch();
    ASSERT_NE(app.statusItem(), nullptr);
    QMenu* trayMenu = app.statusItem()->contextMenu();
    ASSERT_NE(trayMenu, nullptr);
    auto* checkForUpdates = trayMenu->findChild<QAction*>(QStringLiteral("checkForUpdatesAction"));
    ASSERT_NE(checkForUpdates, nullptr);
    // The launch has initialised the updates with the installed bundle.
    EXPECT_EQ(checkForUpdates->isEnabled(), updates.canCheckForUpdates());
    EXPECT_NE(updates.canCheckForUpdates(), updates.configurationWarning().has_value());
    QStringList titles;
    for (const QAction* action : trayMenu->actions()) {
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    const QString chord = AppPreferences::hotkeyDisplayString();
    EXPECT_EQ(titles,
              (QStringList{"Open Dantrel", "Start Dictation\t" + chord, "-", "Check for Updates...",
                           QStringLiteral("Settings\u2026"), "-", "Quit"}));

    // "Open Dantrel" opens the main window.
    trayMenu->findChild<QAction*>(QStringLiteral("openAppAction"))->trigger();
    ASSERT_TRUE(runEventLoopUntil([&] {
        return app.windowCoordinator().mainWindow() != nullptr &&
               app.windowCoordinator().mainWindow()->isVisible();
    }));
    auto* menu =
        app.windowCoordinator().mainWindow()->findChild<QMenu*>(QStringLiteral("applicationMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Dantrel"));
    auto* settings = menu->findChild<QAction*>(QStringLiteral("openSettingsAction"));
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    EXPECT_TRUE(runEventLoopUntil([&] {
        return harness.defaults->string(QStringLiteral("lastSelectedSettingsTab")) ==
               QStringLiteral("voiceSetup");
    }));
}

TEST_F(AppDelegateTest, ThePopoverGrowsWithARecentTranscription) {
    AppDelegate& app = launch();
    const double height = app.menuBarPopoverHeight();
    EXPECT_TRUE(height == 136 || height == 216) << height;
    // The popover opens as tall as its content needs, which leaves no empty
    // band under the cards. Without a tray icon to open it by, it opens at
    // the pointer.
    const auto open = [&app] {
        app.togglePopover();
        if (!app.popover()->isVisible()) {
            app.popover()->showRelativeTo(QRect());
        }
    };
    const auto fitsItsContent = [&app] {
        const MenuBarPopover& popover = *app.popover();
        const QLayout& content = *popover.layout();
        const int need = content.hasHeightForWidth()
                             ? content.totalHeightForWidth(MenuBarPopover::width)
                             : content.totalSizeHint().height();
        return popover.size() == QSize(MenuBarPopover::width, need);
    };
    open();
    ASSERT_TRUE(runEventLoopUntil(fitsItsContent));
    const int withoutResult = app.popover()->height();
    app.togglePopover();
    EXPECT_FALSE(app.popover()->isVisible());

    app.appState().setLastTranscription(QStringLiteral("Meet me at noon."));
    EXPECT_EQ(app.menuBarPopoverHeight(), height + 100);
    open();
    ASSERT_TRUE(runEventLoopUntil([&] {
        return fitsItsContent() && app.popover()->height() > withoutResult;
    })) << app.popover()->height()
        << " px with the result, " << withoutResult << " px without";
}

TEST_F(AppDelegateTest, ATrayThatStartsAfterTheLaunchGetsTheIcon) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    AppDelegate& app = launch();
    ASSERT_NE(app.statusItem(), nullptr);

    const dantrel::test::FakeSystemTray tray;
    EXPECT_TRUE(runEventLoopUntil([&] { return tray.waitForEmbeddedIcon(0ms).has_value(); }))
        << "the icon did not dock in the tray that came later";
    EXPECT_TRUE(app.statusItem()->geometry().isValid());
}

// The watched folder is removed before the launch and again while it is
// watched: the launch makes it anew, and the next settings change watches
// it again.
TEST_F(AppDelegateTest, AVanishedWatchFolderIsMadeAgain) {
    const QString folder = harness.folder.filePath(QStringLiteral("Dictations"));
    set(AppPreferencesKeys::watchFolderEnabled, true);
    set(AppPreferencesKeys::watchFolderPath, folder);
    AppDelegate& app = launch();
    EXPECT_TRUE(watchFolder.isWatching());
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(watchFolder.lastError(), std::nullopt);

    ASSERT_TRUE(QDir(folder).removeRecursively());
    harness.settle();
    set(AppPreferencesKeys::watchFolderEnabled, false);
    ASSERT_TRUE(runEventLoopUntil([&] { return appliedChanges() == 1; }));
    EXPECT_FALSE(watchFolder.isWatching());
    set(AppPreferencesKeys::watchFolderEnabled, true);
    ASSERT_TRUE(runEventLoopUntil([&] { return appliedChanges() == 2; }));
    EXPECT_TRUE(watchFolder.isWatching());
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(watchFolder.lastError(), std::nullopt);
    EXPECT_NE(app.statusItem(), nullptr);
}

// The pill's window is made ready once the launch has nothing left to do,
// and stays off screen until a recording shows it.
TEST_F(AppDelegateTest, ThePillIsPreparedUnshownOnceTheLaunchIsIdle) {
    AppDelegate& app = launch();
    ASSERT_NE(app.pillWindowController(), nullptr);
    ASSERT_TRUE(runEventLoopUntil([&] { return app.pillWindowController()->window() != nullptr; }));
    EXPECT_FALSE(app.pillWindowController()->isVisible());
}

TEST_F(AppDelegateTest, QuittingTearsDownOnceAndExits) {
    AppDelegate& app = launch();
    app.requestTermination();
    app.requestTermination();
    ASSERT_TRUE(runEventLoopUntil([&] { return exits > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(exits, 1);
    int terminated = 0;
    for (const auto& [type, text] : log.messages()) {
        terminated += text == u"Velmora terminated" ? 1 : 0;
    }
    EXPECT_EQ(terminated, 1);
}

} // namespace
} // namespace velmora
