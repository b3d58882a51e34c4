/*
 * Runs the whole application shell over a test harness and looks at what a user would see:
 * windows, tray icon, menus, taskbar entries, the recording pill and the quit question. A test
 * stores its settings first, because the launch decides by them which windows open, then launches,
 * acts through real widgets and waits on the event loop for the result. Reactions to changed
 * settings are counted from captured log messages, and the end of the application is replaced by a
 * counter. Tests that need a display, tray or sound devices of their own set these up before
 * launching.
 */
#include "AppDelegateTestLaunch.h"
#include "Models/AppStateHarness.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/Desktop/FakeGlobalShortcutsBackend.h"
#include "Support/Desktop/PrivatePortalBus.h"
#include "Support/Desktop/X11TestDisplay.h"
#include "Support/EventLoopWait.h"
#include "Support/FakeSystemTray.h"
#include "Support/LogCapture.h"
#include "Support/PulseTestDevices.h"
#include "Support/WidgetScreenshot.h"
#include "Velmora/App/AppDelegate.h"
#include "Velmora/App/AppHotkeyRoadStatus.h"
#include "Velmora/App/AppWindowCoordinator.h"
#include "Velmora/Design/BrandIcon.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/MainWindowView.h"
#include "Velmora/Views/MenuBar/MenuBarPopover.h"
#include "Velmora/Views/Onboarding/OnboardingView.h"
#include "Velmora/Views/QuitWhileCapturingQuestion.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"
#include "Velmora/Views/RecordingPill/RecordingPillWindowController.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Onboarding/OnboardingFlowSupport.h"
#include "VelmoraCore/Platform/Portal/DesktopPortalFrontend.h"
#include "VelmoraCore/Platform/Portal/GlobalShortcutsHotkeySource.h"
#include "VelmoraCore/Platform/X11/X11TaskbarState.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/Updates/UpdateManager.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using test::LoopbackProviderServer;

// The shell over a test application state, on a display of its own with
// openbox and a tray.
class AppDelegateTest : public testing::Test {
protected:
    // Each test stores its settings before calling this. The changes that the launch itself causes
    // are let through and then taken as the zero point, so that a test counts only its own.
    AppDelegate& launch() {
        // Ending the application only counts here, so the test process lives on and can inspect
        // the state after a quit.
        delegate = test::launchAppDelegate(harness, watchFolder, updates, [this] {
            ++exits;
            if (onExit) {
                onExit();
            }
        });
        // What the launch itself stored (the engine choice the state
        // resolved) is applied at the first notification after it, here
        // one of a key nobody watches.
        harness.defaults->setBoolean(QStringLiteral("launchSettled"), true);
        harness.settle();
        QCoreApplication::processEvents();
        // The count is taken while the zero point is still 0, so it is the raw number. If the
        // launch logged one reaction, a later change makes two messages and appliedChanges() gives
        // 2 - 1 = 1.
        appliedAtLaunch = appliedChanges();
        return *delegate;
    }

    void set(QLatin1StringView key, const QVariant& value) {
        harness.defaults->setObject(QString(key), value);
    }

    // Launches an onboarded program without its main window and starts a
    // dictation, which records once this returns (a fatal failure otherwise).
    AppDelegate& launchRecording() {
        set(AppPreferencesKeys::hasCompletedOnboarding, true);
        set(AppPreferencesKeys::onboardedProductSeries, QStringLiteral("1.0"));
        set(AppPreferencesKeys::openMainWindowOnLaunch, false);
        AppDelegate& app = launch();
        AppState& state = app.appState();
        state.startRecording();
        // Leaving the starting state can also mean that the start failed, so the state reached is
        // checked separately below.
        EXPECT_TRUE(runEventLoopUntil(
            [&] { return state.recordingState().stateCase() != RecordingState::Case::starting; }));
        // ASSERT macros return without a value, which this function cannot do because it returns a
        // reference. Inside the lambda the failure ends only the lambda, so a caller has to look
        // at HasFatalFailure() before going on.
        [&] {
            ASSERT_EQ(state.recordingState(), RecordingState::recording());
        }();
        return app;
    }

    // The runs of the reaction to changed settings.
    int appliedChanges() const {
        // Starts below zero by what the launch had already logged, so the result is the number of
        // reactions since then. It depends on the exact wording of the log message.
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
        // False for a null window, and for anything but a clear yes about the window. A false
        // result therefore proves a taskbar entry only when the window is known to exist.
        return window != nullptr && X11TaskbarState::skipsTaskbar(window->winId()) == true;
    }

    // Declared first because the folder manager, the updates and the shell are built on its parts.
    // Members are destroyed in reverse order, so the shell goes before all of these.
    test::AppStateHarness harness;
    WatchFolderManager watchFolder{harness.defaults, harness.clock, &WatchFolderManager::systemNow,
                                   FileOperations::standard()};
    BootTimeClock updatesClock;
    UpdateManager updates{updatesClock, harness.defaults};
    // Collects the messages of the shell's log category. Reactions to settings and the final
    // teardown are counted from it.
    dantrel::test::LogCapture log{QStringLiteral("com.dantrel.AppDelegate")};
    test::LaunchedAppDelegate delegate;
    int exits = 0;
    // Run as the application ends, before anything after it.
    std::function<void()> onExit;
    int appliedAtLaunch = 0;
};

TEST_F(AppDelegateTest, FirstLaunchOnboardsWithATaskbarEntryThenKeepsOnlyTheTray) {
    // When this gives false the body is not to run in this process, and the test ends here. It has
    // to come before anything that needs the display.
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    // Created before the launch, so that the icon finds a tray to dock in.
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
    // The index is asked of the flow itself, as the number of steps depends on whether the guided
    // test is enabled.
    flow->advanceToStep(flow->readyStepIndex());
    auto* finish = onboarding->findChild<QPushButton*>(QStringLiteral("onboardingPrimaryButton"));
    ASSERT_NE(finish, nullptr);
    finish->click();
    ASSERT_TRUE(runEventLoopUntil([&] {
        // A step of zero lets the harness clock be polled while its time stands still.
        harness.clock.advance(0s);
        return app.windowCoordinator().mainWindow() != nullptr &&
               app.windowCoordinator().mainWindow()->isVisible();
    }));
    QWidget* main = app.windowCoordinator().mainWindow();
    // The onboarding window is gone by now, so the pointers to it and to its children taken above
    // must not be used any more.
    EXPECT_EQ(app.windowCoordinator().onboardingWindow(), nullptr);
    EXPECT_TRUE(app.usesRegularActivationPolicy());
    EXPECT_FALSE(skipsTaskbar(main));

    // A watched setting changes: with the tray icon on and no taskbar icon
    // wanted, the open main window loses its taskbar entry.
    set(AppPreferencesKeys::recordingDisplayStyle, QStringLiteral("panel"));
    // The taskbar state is read back from the X server and changes only after the window manager
    // has acted, so it is awaited and not read once.
    ASSERT_TRUE(runEventLoopUntil([&] { return skipsTaskbar(main); }));
    EXPECT_FALSE(app.usesRegularActivationPolicy());
    // One changed setting leads to exactly one reaction. More would mean that the shell answers
    // its own changes.
    EXPECT_EQ(appliedChanges(), 1);
}

// The first run's guided test, on a display with openbox and a tray: the
// footer starts the test dictation through the recording actions the hotkey
// uses, so the pill comes up as it does for the hotkey, and goes once the
// take is over.
class AppDelegateOnboardingTest : public AppDelegateTest {
protected:
    // Launches on a first run with the guided test on, and shows the test.
    OnboardingView* openTheTest() {
        // With a model in place the guided test can be reached without fetching one.
        harness.placeModel(QStringLiteral("ggml-tiny"));
        harness.rescan();
        harness.preferences.setGuidedOnboardingVerificationEnabled(true);
        AppDelegate& app = launch();
        QWidget* onboarding = app.windowCoordinator().onboardingWindow();
        // Fatal assertions cannot be used in a function that returns a value, so a failure becomes
        // a null pointer, which the tests assert on.
        if (onboarding == nullptr || !runEventLoopUntil([&] { return onboarding->isVisible(); })) {
            return nullptr;
        }
        auto* flow = onboarding->findChild<OnboardingView*>();
        if (flow != nullptr) {
            // The index is optional because the step exists only with guided verification on. It
            // was turned on above, and the same true is passed here, so there is a value to read.
            flow->advanceToStep(*OnboardingFlowSupport::verificationStepIndex(true));
            QCoreApplication::processEvents();
        }
        return flow;
    }
    static QPushButton* button(QWidget* parent, const char* name) {
        return parent->findChild<QPushButton*>(QString::fromLatin1(name));
    }
};

TEST_F(AppDelegateOnboardingTest, TheTestDictationShowsThePillAsTheHotkeyDoes) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const dantrel::test::FakeSystemTray tray;
    const dantrel::test::PulseTestDevices devices;
    // The dictation below records from this device, which has to be chosen before the launch.
    ASSERT_NO_FATAL_FAILURE(harness.useMicrophone(devices.microphoneName()));
    OnboardingView* flow = openTheTest();
    ASSERT_NE(flow, nullptr);
    // Makes sure that the jump landed on the test step, since the footer button found below has
    // the same name on other steps.
    ASSERT_EQ(flow->currentStepKind(), OnboardingView::Step::verification);
    // The helper hands back only the onboarding view, so the shell is taken from the fixture.
    AppDelegate& app = *delegate;
    RecordingPillWindowController* pill = app.pillWindowController();
    ASSERT_NE(pill, nullptr);
    // The pill must be hidden before the click, or its appearance later would prove nothing.
    EXPECT_FALSE(pill->isVisible());

    QPushButton* start = button(flow, "onboardingPrimaryButton");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->text(), QStringLiteral("Start test dictation"));
    start->click();
    AppState& state = app.appState();
    // Both conditions have to hold at the same moment: the take is recording and the pill is up.
    // Starting the sound device takes real time, hence the longer limit.
    ASSERT_TRUE(runEventLoopUntil(
        [&] { return state.recordingState() == RecordingState::recording() && pill->isVisible(); },
        20s));
    ASSERT_NE(pill->window(), nullptr);
    EXPECT_TRUE(pill->window()->isVisible());
    const QRect screen = pill->window()->screen()->geometry();
    // The whole frame has to lie within the screen, not just a corner of it.
    EXPECT_TRUE(screen.contains(pill->window()->frameGeometry())) << "the pill lies on the screen";
    EXPECT_TRUE(dantrel::test::saveScreenshot(*pill->window(),
                                              QStringLiteral("onboarding-test-dictation-pill")));

    // The argument forces the cancel, so no confirmation stands between this call and the end of
    // the take.
    state.cancelRecording(true);
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            // Each poll moves the harness clock on by a second, so delays kept on that clock run
            // out without real waiting.
            harness.clock.advance(1s);
            return !state.isActiveRecording() && !pill->isVisible();
        },
        20s));
}

// A test that failed for a cause set up elsewhere offers the fix of that
// cause, and the fix opens the main window's Setup page for it.
TEST_F(AppDelegateOnboardingTest, AFailedTestOpensTheSetupPageOfItsCause) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const dantrel::test::FakeSystemTray tray;
    OnboardingView* flow = openTheTest();
    ASSERT_NE(flow, nullptr);
    AppDelegate& app = *delegate;
    AppState& state = app.appState();
    // The states are set directly, so this test needs no microphone. The failure follows a
    // recording, as it would in a real take.
    state.setRecordingState(RecordingState::recording());
    const RecordingFailure timedOut = RecordingFailure::fromMessage(
        QStringLiteral("Request timed out. Try a shorter recording or a faster connection."));
    // The failure is made from its message alone. Without a recovery action there would be no
    // cause to fix and no button to wait for.
    ASSERT_TRUE(timedOut.recoveryAction().has_value());
    state.setRecordingState(RecordingState::error(timedOut));
    QPushButton* fix = nullptr;
    ASSERT_TRUE(runEventLoopUntil([&] {
        // Looked up again on each poll, because the button may not exist yet when the state
        // changes.
        fix = button(flow, "verificationFixButton");
        return fix != nullptr && fix->isVisibleTo(flow);
    }));
    EXPECT_EQ(fix->text(), QStringLiteral("Open Dictation Settings"));
    EXPECT_EQ(button(flow, "onboardingPrimaryButton")->text(), QStringLiteral("Try again"));
    fix->click();

    QWidget* main = nullptr;
    // The window, its visibility and the page inside it arrive at different moments, so all three
    // are awaited together. The page has to be visible and not merely present, since a hidden page
    // would be found as well.
    ASSERT_TRUE(runEventLoopUntil([&] {
        harness.clock.advance(0s);
        main = app.windowCoordinator().mainWindow();
        const QWidget* page = main != nullptr
                                  ? main->findChild<QWidget*>(QStringLiteral("modelSettingsView"))
                                  : nullptr;
        return page != nullptr && main->isVisible() && page->isVisible();
    }));
    auto* view = main->findChild<MainWindowView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->selectedTab(), MainWindowTab::setup);
}

TEST_F(AppDelegateTest, OnlyTheWatchedSettingsAreApplied) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const dantrel::test::FakeSystemTray tray;
    AppDelegate& app = launch();
    // Opened first, so that the later removal of the tray icon can be seen to close it.
    app.togglePopover();
    ASSERT_TRUE(runEventLoopUntil([&] { return app.popover()->isVisible(); }));

    set(AppPreferencesKeys::silenceAutoStop, true);
    harness.settle();
    QCoreApplication::processEvents();
    // Nothing can be awaited when nothing should happen. The settling and the event pass above
    // give a wrong reaction its chance to be logged before the count is read.
    EXPECT_EQ(appliedChanges(), 0) << logText().toStdString();
    EXPECT_NE(app.statusItem(), nullptr);

    set(AppPreferencesKeys::showMenuBarIcon, false);
    // The wait is for exactly 1, which also shows that the unwatched setting above added nothing
    // late.
    ASSERT_TRUE(runEventLoopUntil([&] { return appliedChanges() == 1; }));
    EXPECT_EQ(app.statusItem(), nullptr);
    // The popover belongs to the icon, so it has to close when the icon goes.
    EXPECT_FALSE(app.popover()->isVisible());
    // With the tray icon gone the windows keep their taskbar entry.
    EXPECT_TRUE(app.usesRegularActivationPolicy());

    set(AppPreferencesKeys::showMenuBarIcon, true);
    ASSERT_TRUE(runEventLoopUntil([&] { return appliedChanges() == 2; }));
    // The icon was removed and now has to be made anew, so pointers to the earlier one are not to
    // be kept across this change.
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
    // The launch has to find the tray ready. Without one it would open the main window even though
    // the setting is off, which is what the next test checks.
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
    // The precondition of this test: with a tray present the launch would rightly open no window.
    // If the shared display ever gets a tray, this fails here and not with a puzzling result
    // further down.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    AppDelegate& app = launch();
    // The stored setting says not to open the window, but without a tray there would be no way to
    // reach the program, so the window opens anyway.
    ASSERT_TRUE(runEventLoopUntil([&] { return app.windowCoordinator().mainWindow() != nullptr; }));
    EXPECT_TRUE(app.usesRegularActivationPolicy());
}

TEST_F(AppDelegateTest, TheStoredSessionIsRestoredAtLaunch) {
    LoopbackProviderServer service;
    // Answers the refresh request with a new token pair. The stored token is R1 and the answer
    // carries R2, so it can be told afterwards which of them was kept.
    service.script("POST", "/v1/auth/refresh",
                   {LoopbackProviderServer::json(
                       R"({"access_token":"A1","refresh_token":"R2","expires_in":3600})")});
    harness.useAccountService(service.origin());
    const Account account{.userID = "u1", .email = "ada@example.com"};
    const AccountKeychainStore store(harness.keychain);
    // Token and account are put in the keychain before the launch, as an earlier session would
    // have left them.
    store.saveRefreshToken(QStringLiteral("R1"));
    store.saveAccount(account);
    set(AppPreferencesKeys::hasCompletedOnboarding, true);
    set(AppPreferencesKeys::onboardedProductSeries, QStringLiteral("1.0"));
    set(AppPreferencesKeys::openMainWindowOnLaunch, false);

    launch();

    EXPECT_TRUE(runEventLoopUntil(
        [&] { return harness.accounts->session() == AccountSession::signedIn(account); }));
    // The refresh token is replaced at each use, so R2 must have taken the place of R1. There is
    // no further wait, so the store has to be written by the time the session counts as signed in.
    EXPECT_EQ(store.refreshToken(), QStringLiteral("R2"));
}

TEST_F(AppDelegateTest, TheTrayAndTheMainWindowCarryTheApplicationMenu) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    set(AppPreferencesKeys::hasCompletedOnboarding, true);
    set(AppPreferencesKeys::onboardedProductSeries, QStringLiteral("1.0"));
    set(AppPreferencesKeys::openMainWindowOnLaunch, false);
    // A tab other than the one expected at the end, so that the final check can only be met by the
    // settings action changing it.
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
    // Comparing the two with "not equal" asks that exactly one holds: either checking is possible
    // or there is a warning. The test thus works whatever the installed bundle contains.
    EXPECT_NE(updates.canCheckForUpdates(), updates.configurationWarning().has_value());
    QStringList titles;
    for (const QAction* action : trayMenu->actions()) {
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    // The chord is read from the stored settings and not written out, so the test holds when the
    // default hotkey changes. In a menu text the part after the tab is shown in the shortcut
    // column.
    const QString chord = AppPreferences::hotkeyDisplayString(*harness.defaults);
    EXPECT_EQ(titles,
              (QStringList{"Open Dantrel", "Start Dictation\t" + chord, "-", "Check for Updates...",
                           QStringLiteral("Settings\u2026"), "-", "Quit"}));

    // "Open Dantrel" opens the main window.
    trayMenu->findChild<QAction*>(QStringLiteral("openAppAction"))->trigger();
    ASSERT_TRUE(runEventLoopUntil([&] {
        return app.windowCoordinator().mainWindow() != nullptr &&
               app.windowCoordinator().mainWindow()->isVisible();
    }));
    // The main window carries a menu of its own, found by name, beside the one of the tray.
    auto* menu =
        app.windowCoordinator().mainWindow()->findChild<QMenu*>(QStringLiteral("applicationMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Dantrel"));
    auto* settings = menu->findChild<QAction*>(QStringLiteral("openSettingsAction"));
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    // The action shows itself in the stored tab, which goes from "shortcuts" to "voiceSetup".
    EXPECT_TRUE(runEventLoopUntil([&] {
        return harness.defaults->string(QStringLiteral("lastSelectedSettingsTab")) ==
               QStringLiteral("voiceSetup");
    }));
}

TEST_F(AppDelegateTest, TheMainWindowCarriesTheBrandMarkForTheTaskbar) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    set(AppPreferencesKeys::hasCompletedOnboarding, true);
    set(AppPreferencesKeys::onboardedProductSeries, QStringLiteral("1.0"));
    set(AppPreferencesKeys::openMainWindowOnLaunch, false);
    AppDelegate& app = launch();
    app.showMainWindow(std::nullopt);
    QWidget* main = nullptr;
    ASSERT_TRUE(runEventLoopUntil([&] {
        main = app.windowCoordinator().mainWindow();
        return main != nullptr && main->isVisible();
    }));
    // _NET_WM_ICON: width, height, then width × height ARGB pixels, per size.
    const QList<unsigned long> items =
        dantrel::test::X11TestDisplay().allItems(main->winId(), "_NET_WM_ICON");
    const QIcon brand = BrandIcon::icon();
    QList<int> sizes;
    // The property holds several images one after another, each with two items for its size and
    // then its pixels. A 32 by 32 image takes 2 + 1024 items, so the next one starts at 1026. The
    // condition asks for two more items, so a size is never read past the end.
    for (qsizetype at = 0; at + 2 <= items.size();) {
        const int width = static_cast<int>(items[at]);
        const int height = static_cast<int>(items[at + 1]);
        at += 2;
        // The size comes from the property itself, so it is checked against what is left before
        // any pixel is read.
        ASSERT_LE(at + width * height, items.size());
        // Rendered at the same size and in the same pixel form as the property, so that the two
        // can be compared value by value.
        const QImage expected =
            brand.pixmap(QSize(width, height)).toImage().convertToFormat(QImage::Format_ARGB32);
        int differing = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // An item is an unsigned long, which can be wider than a pixel. The cast keeps the
                // lower 32 bits, and the comparison adds 1 for each pixel that differs.
                differing += static_cast<QRgb>(items[at + y * width + x]) != expected.pixel(x, y);
            }
        }
        EXPECT_EQ(differing, 0) << width << "x" << height;
        sizes.append(width);
        at += width * height;
    }
    EXPECT_TRUE(sizes.contains(32) && sizes.contains(48)) << "sizes a taskbar asks for";
}

TEST_F(AppDelegateTest, ShowTaskbarIconReadsAndSetsTheMainWindowsTaskbarEntry) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const dantrel::test::FakeSystemTray tray;
    set(AppPreferencesKeys::hasCompletedOnboarding, true);
    set(AppPreferencesKeys::onboardedProductSeries, QStringLiteral("1.0"));
    set(AppPreferencesKeys::openMainWindowOnLaunch, false);
    ASSERT_TRUE(runEventLoopUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    AppDelegate& app = launch();
    app.showMainWindow(MainWindowTab::setup);
    QWidget* main = nullptr;
    ASSERT_TRUE(runEventLoopUntil([&] {
        main = app.windowCoordinator().mainWindow();
        return main != nullptr && main->isVisible();
    }));
    auto* view = main->findChild<MainWindowView*>();
    ASSERT_NE(view, nullptr);
    // The toggle is on the General tab, while the window was opened on Setup, so the view is sent
    // there first.
    view->navigationEnvironment().showSettingsTab(SettingsWindowTab::general);
    SToggle* taskbar = nullptr;
    ASSERT_TRUE(runEventLoopUntil([&] {
        taskbar = main->findChild<SToggle*>(QStringLiteral("showDockIconToggle"));
        return taskbar != nullptr && taskbar->isVisible();
    }));
    // The open window has its entry, though the setting is off: the switch
    // says what the taskbar shows.
    ASSERT_FALSE(harness.preferences.showDockIcon());
    // Read before the click, because the rest of the test relies on the entry being there at the
    // start.
    EXPECT_FALSE(skipsTaskbar(main));
    EXPECT_TRUE(taskbar->isOn());
    EXPECT_TRUE(taskbar->checkBox().isEnabled());

    // The switch starts on while the stored setting is false. The first click therefore removes
    // the entry, and the second brings it back and leaves the setting stored as true.
    taskbar->checkBox().click();
    EXPECT_TRUE(runEventLoopUntil([&] { return skipsTaskbar(main); }));
    EXPECT_FALSE(taskbar->isOn());
    taskbar->checkBox().click();
    EXPECT_TRUE(runEventLoopUntil([&] { return !skipsTaskbar(main); }));
    EXPECT_TRUE(taskbar->isOn());
    EXPECT_TRUE(harness.preferences.showDockIcon());
}

TEST_F(AppDelegateTest, ThePopoverGrowsWithARecentTranscription) {
    AppDelegate& app = launch();
    const double height = app.menuBarPopoverHeight();
    // Either height is a valid start. The check further down adds to whichever was found, so 136
    // becomes 236 and 216 becomes 316.
    EXPECT_TRUE(height == 136 || height == 216) << height;
    // The popover opens as tall as its content needs, which leaves no empty
    // band under the cards. Without a tray icon to open it by, it opens at
    // the pointer.
    const auto open = [&app] {
        app.togglePopover();
        // Toggling may leave the popover hidden when there is no tray icon to place it by, and
        // then it is shown directly.
        if (!app.popover()->isVisible()) {
            app.popover()->showRelativeTo(QRect());
        }
    };
    const auto fitsItsContent = [&app] {
        const MenuBarPopover& popover = *app.popover();
        const QLayout& content = *popover.layout();
        // Wrapped text makes the needed height depend on the width. Such a layout is asked for its
        // height at the popover's fixed width, and another one for its plain size hint.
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
    // Both conditions are needed: the old size would satisfy neither the new content nor the
    // comparison, and a popover that is merely taller could still have an empty band.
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
    // The status item exists although there is no tray to show it in yet. It is what docks later.
    ASSERT_NE(app.statusItem(), nullptr);

    const dantrel::test::FakeSystemTray tray;
    // Asks without blocking on each poll. The icon lives in this same process, so its events have
    // to keep running while the tray waits for it.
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
    // The folder did not exist when the launch began, so the watch can be running only because the
    // launch made the folder.
    EXPECT_TRUE(watchFolder.isWatching());
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_EQ(watchFolder.lastError(), std::nullopt);

    // Removed behind the program's back while the watch is still running.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    harness.settle();
    set(AppPreferencesKeys::watchFolderEnabled, false);
    // Awaited before the setting goes on again. Otherwise off and on could be met by a single
    // reaction that sees no change at all.
    ASSERT_TRUE(runEventLoopUntil([&] { return appliedChanges() == 1; }));
    EXPECT_FALSE(watchFolder.isWatching());
    set(AppPreferencesKeys::watchFolderEnabled, true);
    // The second reaction starts the watch afresh, and starting is what makes the folder again.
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
    // The window is made only after the launch has returned, so it has to be awaited. Having a
    // window and being visible are separate states here.
    ASSERT_TRUE(runEventLoopUntil([&] { return app.pillWindowController()->window() != nullptr; }));
    EXPECT_FALSE(app.pillWindowController()->isVisible());
}

// The open quit question of the shell or of the popover, if any.
QMessageBox* quitQuestion() {
    // The question may belong to the shell or to the popover, so all top-level windows are
    // searched by object name. A hidden one does not count: after an answer the widget may exist a
    // little longer. The result is null when no question is open.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == u"quitConfirmation" && window->isVisible()) {
            return qobject_cast<QMessageBox*>(window);
        }
    }
    return nullptr;
}

TEST_F(AppDelegateTest, TheTrayMenuAndCtrlQAskTheQuestionWhileADictationRecords) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const dantrel::test::FakeSystemTray tray;
    set(AppPreferencesKeys::hasCompletedOnboarding, true);
    set(AppPreferencesKeys::onboardedProductSeries, QStringLiteral("1.0"));
    ASSERT_TRUE(runEventLoopUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    AppDelegate& app = launch();
    ASSERT_NE(app.statusItem(), nullptr);
    QMenu* trayMenu = app.statusItem()->contextMenu();
    ASSERT_NE(trayMenu, nullptr);
    app.showMainWindow(std::nullopt);
    ASSERT_TRUE(runEventLoopUntil([&] {
        return app.windowCoordinator().mainWindow() != nullptr &&
               app.windowCoordinator().mainWindow()->isVisible();
    }));
    auto* windowMenu =
        app.windowCoordinator().mainWindow()->findChild<QMenu*>(QStringLiteral("applicationMenu"));
    ASSERT_NE(windowMenu, nullptr);
    QAction* ctrlQ = windowMenu->findChild<QAction*>(QStringLiteral("quitAction"));
    ASSERT_NE(ctrlQ, nullptr);
    EXPECT_EQ(ctrlQ->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));

    // The state is set directly, with no microphone behind it, since the question depends only on
    // the state.
    app.appState().setRecordingState(RecordingState::recording());
    // The tray menu and the window menu each have a quit action of their own, and both have to
    // lead to the same question.
    for (QAction* quit : {trayMenu->findChild<QAction*>(QStringLiteral("quitAction")), ctrlQ}) {
        ASSERT_NE(quit, nullptr);
        quit->trigger();
        QMessageBox* box = nullptr;
        // The assignment within the condition keeps the box that ended the wait for the checks
        // below.
        ASSERT_TRUE(runEventLoopUntil([&] { return (box = quitQuestion()) != nullptr; }));
        EXPECT_EQ(box->text(), QStringLiteral("Quit While Recording?"));
        EXPECT_EQ(box->informativeText(),
                  QStringLiteral("A recording is in progress. Quitting will discard the "
                                 "current recording."));
        // Asked again while open: still the one question.
        quit->trigger();
        QCoreApplication::processEvents();
        // Counted over all windows, because quitQuestion() stops at the first match and would not
        // notice a second box.
        int open = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            open += window->objectName() == u"quitConfirmation" && window->isVisible() ? 1 : 0;
        }
        EXPECT_EQ(open, 1);
        box->findChild<QPushButton*>(QStringLiteral("quitCancelButton"))->click();
        ASSERT_TRUE(runEventLoopUntil([] { return quitQuestion() == nullptr; }));
        // Moves the harness clock well on, so that a quit which had only been delayed would show
        // in the exit count.
        harness.clock.advance(11s);
        QCoreApplication::processEvents();
        EXPECT_EQ(exits, 0);
        // Cancelling leaves the recording as it was, so the next round of the loop starts from the
        // same state.
        EXPECT_EQ(app.appState().recordingState(), RecordingState::recording());
    }

    // Quit, answered: the recording is discarded and the application ends.
    ctrlQ->trigger();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(runEventLoopUntil([&] { return (box = quitQuestion()) != nullptr; }));
    box->findChild<QPushButton*>(QStringLiteral("quitConfirmButton"))->click();
    // The quit is finished in steps that may wait on the harness clock, so it is moved on while
    // polling.
    ASSERT_TRUE(runEventLoopUntil([&] {
        harness.clock.advance(1s);
        return exits > 0;
    }));
    EXPECT_FALSE(app.appState().isActiveRecording());
}

TEST_F(AppDelegateTest, ATerminationSignalSavesTheRecordingDictationBeforeQuitting) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const dantrel::test::PulseTestDevices devices;
    ASSERT_NO_FATAL_FAILURE(harness.useMicrophone(devices.microphoneName()));
    harness.placeModel(QStringLiteral("ggml-base"));
    harness.rescan();
    const QString speech = harness.folder.filePath(QStringLiteral("speech.wav"));
    // Makes a sound file with a spoken word, since a silent take would have nothing to transcribe.
    // It needs the espeak-ng program on the machine.
    ASSERT_EQ(QProcess::execute(QStringLiteral("espeak-ng"),
                                {QStringLiteral("-w"), speech, QStringLiteral("hello")}),
              0);
    AppDelegate& app = launchRecording();
    // The start of the recording is asserted inside a lambda, which cannot end this test by
    // itself.
    if (HasFatalFailure()) {
        return;
    }
    // Played only now that the dictation records, so that the speech ends up in the take.
    devices.play(speech);

    // As main() reacts to SIGTERM: nobody is asked.
    app.requestTerminationWithoutAsking();
    EXPECT_EQ(quitQuestion(), nullptr);
    // The take is transcribed and stored before the application ends. That is real work by the
    // model, so moving the harness clock would not speed it up, and the limit is a full minute.
    ASSERT_TRUE(runEventLoopUntil([&] { return exits > 0; }, 60s));
    EXPECT_EQ(harness.storedRecords().size(), 1) << "the take is in the library";
}

// Quitting after the question's Quit: the take the user agreed to discard
// is gone when the application ends, however long it ran (no second
// question), and no later launch finds it.
TEST_F(AppDelegateTest, AQuitTheUserConfirmedDeletesTheTakeBeforeTheApplicationEnds) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const dantrel::test::PulseTestDevices devices;
    ASSERT_NO_FATAL_FAILURE(harness.useMicrophone(devices.microphoneName()));
    harness.placeModel(QStringLiteral("ggml-base"));
    harness.rescan();
    AppDelegate& app = launchRecording();
    if (HasFatalFailure()) {
        return;
    }
    AppState& state = app.appState();
    // The path is taken while the recording runs, because the file has to be looked for after the
    // take has been discarded.
    const std::filesystem::path take = *state.recording().audioCapture()->lastRecordingURL();
    ASSERT_TRUE(runEventLoopUntil([&] {
        // An existing file is not enough. It has to grow past 4096 bytes, which shows that sound
        // has really been written and there is something to delete.
        return std::filesystem::exists(take) && std::filesystem::file_size(take) > 4096;
    })) << "the microphone recorded nothing";
    // Long enough that a cancel without force would only ask again.
    harness.clock.advance(40s);
    // Starts without a value, so that an exit that never ran the hook differs from one that still
    // found the file.
    std::optional<bool> takeAtTheExit;
    // Looks at the file at the moment of the exit. A look after the wait would also be content
    // with a file deleted too late, when a real process would already have ended.
    onExit = [&] {
        takeAtTheExit = std::filesystem::exists(take);
    };

    app.requestQuit();
    QMessageBox* box = nullptr;
    ASSERT_TRUE(runEventLoopUntil([&] { return (box = quitQuestion()) != nullptr; }));
    box->findChild<QPushButton*>(QStringLiteral("quitConfirmButton"))->click();
    ASSERT_TRUE(runEventLoopUntil([&] {
        harness.clock.advance(1s);
        return exits > 0;
    }));

    EXPECT_EQ(takeAtTheExit, std::optional<bool>(false));
    // The take ran for more than 40 seconds on the harness clock, yet the user's first answer has
    // to do and no cancel confirmation may be open.
    EXPECT_FALSE(state.showCancelConfirmation());
    EXPECT_FALSE(state.isActiveRecording());
    // Discarded also means that no record of the take reached the library.
    EXPECT_EQ(harness.storedRecords().size(), 0);
}

// The shell on a Wayland session over a portal frontend of the test's own,
// whose GlobalShortcuts backend joins the bus only after the launch.
class AppDelegateHotkeyRoadTest : public AppDelegateTest {
protected:
    // The shell uses the frontend declared below. Members of this class are destroyed before those
    // of the base, where the shell is held, so the shell has to be released here first.
    void TearDown() override { delegate.reset(); }

    // Has to come before the frontend, which is built on a connection to it.
    test::PrivatePortalBus bus{QStringLiteral("dantrelshellroadtest"),
                               test::PrivatePortalBus::Backend::globalShortcuts};
    DesktopPortalFrontend frontend{bus.connect(), AppBranding::desktopApplicationId};
};

TEST_F(AppDelegateHotkeyRoadTest, TheHotkeyIsSetUpAgainOnEachRoadTheRootChooses) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    ASSERT_EQ(bus.failure(), QString());
    // Calls the helper directly because the fixture's launch() passes no hotkey environment. This
    // one states a Wayland session with a session bus and leaves the road open, so that the shell
    // has to choose it.
    delegate = test::launchAppDelegate(
        harness, watchFolder, updates, [this] { ++exits; },
        HotkeyRoads::Environment{.waylandSession = true,
                                 .sessionBus = true,
                                 .portal = &frontend,
                                 .displayName = {},
                                 .fixedRoad = std::nullopt,
                                 .tellUser = {}});
    // Nothing behind the frontend binds: the compositor's commands count.
    ASSERT_TRUE(runEventLoopUntil([&] {
        // Choosing the road and installing the hotkey on it are separate steps, so both are
        // awaited.
        return delegate->hotkeyRoad() == HotkeyRoad::compositorKeyBinding &&
               delegate->hotkeyService().hotkeyEventTapCoordinator().hasInstallation();
    }));
    // A release on its own is taken and dropped.
    EXPECT_TRUE(delegate->applicationReceivedHotkeyCommand({HotkeyCommand::release, {}}));

    // From here on the bus has a backend that can bind shortcuts. The shell has to notice it while
    // running and change its road without a new launch.
    const test::FakeGlobalShortcutsBackend backend(bus);
    ASSERT_TRUE(runEventLoopUntil([&] {
        // The source is null until the portal road is chosen, so it is tested before its state is
        // read.
        return delegate->portalHotkeySource() != nullptr &&
               delegate->portalHotkeySource()->state() == GlobalShortcutsHotkeySource::State::bound;
    }));
    EXPECT_EQ(delegate->hotkeyRoad(), HotkeyRoad::desktopShortcutPortal);
    EXPECT_TRUE(delegate->hotkeyService().hotkeyEventTapCoordinator().hasInstallation());
    // The same command was accepted on the earlier road. With the shortcut bound through the
    // portal it is refused, so one key press cannot act on both roads.
    EXPECT_FALSE(delegate->applicationReceivedHotkeyCommand({HotkeyCommand::release, {}}));
    EXPECT_EQ(delegate.services().hotkeyRoadStatus()->road(), HotkeyRoad::desktopShortcutPortal);
}

TEST(QuitWhileCapturingQuestionTests, NamesWhatQuittingWouldEnd) {
    using Capture = QuitWhileCapturingQuestion::Capture;
    struct Case {
        RecordingState recording;
        bool meeting;
        Capture expected;
    };
    // A dictation counts in each stage from starting to processing, while a finished or failed one
    // holds nothing to lose. When a dictation and a meeting run together the dictation is named,
    // as the row with recording and true shows.
    const Case cases[] = {
        {RecordingState::idle(), false, Capture::none},
        {RecordingState::complete(), false, Capture::none},
        {RecordingState::error(RecordingFailure::noAudioRecorded()), false, Capture::none},
        {RecordingState::idle(), true, Capture::meeting},
        {RecordingState::starting(), false, Capture::dictation},
        {RecordingState::recording(), true, Capture::dictation},
        {RecordingState::paused(), false, Capture::dictation},
        {RecordingState::processing(), false, Capture::dictation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.recording.stateCase()));
        EXPECT_EQ(QuitWhileCapturingQuestion::runningCapture(c.recording, c.meeting), c.expected);
    }
    // A meeting is kept when quitting, unlike a dictation, whose question says that it will be
    // discarded. The two texts must not be exchanged.
    EXPECT_EQ(QuitWhileCapturingQuestion::consequence(Capture::meeting),
              QStringLiteral("A meeting is being recorded. Quitting will stop it and keep what "
                             "was captured."));
}

TEST_F(AppDelegateTest, QuittingTearsDownOnceAndExits) {
    AppDelegate& app = launch();
    app.requestTermination();
    // Asked again before the event loop has run, so the second request meets a termination already
    // under way and must not start another.
    app.requestTermination();
    ASSERT_TRUE(runEventLoopUntil([&] { return exits > 0; }));
    // Lets remaining events run, so that a second exit still on its way would be counted before
    // the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(exits, 1);
    int terminated = 0;
    for (const auto& [type, text] : log.messages()) {
        terminated += text == u"Velmora terminated" ? 1 : 0;
    }
    // The log message stands for the teardown itself. One exit alone would not rule out that the
    // teardown had run twice.
    EXPECT_EQ(terminated, 1);
}

} // namespace
} // namespace velmora
