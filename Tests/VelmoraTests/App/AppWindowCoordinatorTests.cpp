/*
 * Shows and closes the onboarding and main windows through an AppWindowCoordinator and checks the
 * windows themselves and the order of the delegate calls around them. The fixture supplies plain
 * widgets as content and writes most delegate calls into one list, which tests empty before the
 * step they examine. Animation time comes from a manual clock, so the morph from onboarding to the
 * main window can be stopped half-way. Window frames are kept in a settings store that outlives a
 * single coordinator, which lets a test play a later run.
 */
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Velmora/App/AppWindowCoordinator.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;

// The coordinator with every delegate operation written down, and
// presentations run at once.
class AppWindowCoordinatorTest : public testing::Test {
protected:
    // Coordinators made by one test share the settings, the clock and the call list. They are
    // locals of the test, so they are destroyed before the fixture members their operations refer
    // to.
    std::unique_ptr<AppWindowCoordinator> make() {
        // The inner lambda copies the pointer, which stays valid because the names passed are
        // string literals; it can therefore outlive note itself.
        const auto note = [this](const char* call) {
            return [this, call] {
                calls.append(QString::fromLatin1(call));
            };
        };
        AppWindowCoordinator::Operations operations{
            .buildMainWindowContent = [] { return std::make_unique<QWidget>(); },
            .buildOnboardingContent =
                [this](std::function<void()> onFinish) {
                    // Kept so that a test can finish onboarding at a moment of its choosing, as
                    // the real content would through its own controls.
                    finishOnboarding = std::move(onFinish);
                    return std::make_unique<QWidget>();
                },
            .setOnboardingVisible =
                [this](bool visible) {
                    calls.append(visible ? "onboarding visible" : "onboarding hidden");
                },
            .updateDockVisibility = note("dock"),
            .mainWindowClosed = {},
            .resetHotkeyInteraction = note("reset hotkey"),
            .closePopover = note("close popover"),
            .showMainNavigation =
                [this](MainWindowTab tab) {
                    calls.append(QStringLiteral("main ") + toRawValue(tab));
                },
            .showSettingsNavigation =
                [this](SettingsWindowTab tab) {
                    calls.append(QStringLiteral("settings ") + toRawValue(tab));
                },
            .ensureRegularActivationPolicy = note("regular"),
            .currentEntryPointPolicy = [] { return AppEntryPointPolicy{}; },
            .prepareWindow = {},
            .activateWindow =
                [this](QWidget& window) {
                    // The fake really shows the window, since the tests go on to read its geometry
                    // and to close it. The object name in the entry tells the two windows apart.
                    window.show();
                    calls.append(QStringLiteral("activate ") + window.objectName());
                },
            .reduceMotionEnabled = [this] { return reduceMotion; },
            .showMainWindowHandlerOverride = {},
            .schedulePresentation = [](std::function<void()> work) { work(); },
            .scheduleCloseHandling = [](std::function<void()> work) { work(); },
        };
        return std::make_unique<AppWindowCoordinator>(std::move(operations), defaults, clock);
    }

    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath("defaults.json"));
    dantrel::test::ManualClock clock;
    bool reduceMotion = false;
    // Empty until onboarding content has been built; calling it earlier would throw
    // std::bad_function_call.
    std::function<void()> finishOnboarding;
    QStringList calls;
};

TEST_F(AppWindowCoordinatorTest, FinishingOnboardingMorphsItIntoTheMainWindow) {
    const auto coordinator = make();
    coordinator->showOnboarding();
    QWidget* onboarding = coordinator->onboardingWindow();
    ASSERT_NE(onboarding, nullptr);
    EXPECT_EQ(onboarding->windowTitle(), "Welcome to Dantrel");
    EXPECT_EQ(onboarding->size(), QSize(520, 660));
    EXPECT_EQ(calls, (QStringList{"reset hotkey", "close popover", "regular", "onboarding visible",
                                  "activate onboardingWindow", "dock"}));
    // Copied now, because the morph starts from this frame and the onboarding window is gone by
    // the end of it.
    const QRect onboardingFrame = onboarding->geometry();

    calls.clear();
    ASSERT_TRUE(finishOnboarding);
    finishOnboarding();
    ASSERT_TRUE(coordinator->isMorphing());
    QWidget* main = coordinator->mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->windowTitle(), "Dantrel");
    // The main window begins exactly over the onboarding window and fully transparent, so nothing
    // jumps when the morph starts.
    EXPECT_EQ(main->geometry(), onboardingFrame);
    EXPECT_EQ(main->windowOpacity(), 0.0);

    // The frame grows for 0.45 s; the cross-fade starts at 0.27 s.
    clock.advance(250ms);
    // At 0.25 s the frame is already moving, while the fade is still 0.02 s away.
    EXPECT_NE(main->geometry(), onboardingFrame);
    EXPECT_EQ(main->windowOpacity(), 0.0);
    EXPECT_EQ(onboarding->windowOpacity(), 1.0);
    clock.advance(110ms); // 0.36 s: half-way through the fade
    // The fade runs from 0.27 s to 0.45 s, so 0.36 s is 0.09 s into its 0.18 s. The wide bounds
    // leave room for an easing curve.
    EXPECT_GT(main->windowOpacity(), 0.2);
    EXPECT_LT(main->windowOpacity(), 0.8);
    // The two opacities add up to one throughout the fade, so one window appears as fast as the
    // other goes.
    EXPECT_NEAR(onboarding->windowOpacity(), 1.0 - main->windowOpacity(), 0.01);

    clock.advance(100ms); // 0.46 s: both stages over
    QRect target(QPoint(), QSize(860, 580));
    // The target is centred on the old frame: from 520 to 860 wide adds 170 on either side, and
    // from 660 to 580 high takes 40 off top and bottom.
    target.moveCenter(onboardingFrame.center());
    EXPECT_EQ(main->geometry().size(), target.size());
    // QRect centres are whole pixels, so rounding may shift them slightly; the size above has to
    // be exact.
    EXPECT_LE((main->geometry().center() - onboardingFrame.center()).manhattanLength(), 2);
    // The clean-up after the last frame may need the event loop. From here the test asks the
    // coordinator for the onboarding window, as the pointer taken earlier may no longer be valid.
    ASSERT_TRUE(runEventLoopUntil([&] { return !coordinator->isMorphing(); }));
    EXPECT_EQ(coordinator->onboardingWindow(), nullptr);
    EXPECT_EQ(main->windowOpacity(), 1.0);
    // Checked only now: the morph began at 520 wide, which a minimum width of 800 would not have
    // allowed.
    EXPECT_EQ(main->minimumSize(), QSize(800, 560));
    // The main window is activated twice, once under the fade and once when the morph is over;
    // onboarding is reported hidden only in between.
    EXPECT_EQ(calls, (QStringList{"close popover", "activate mainWindow", "onboarding hidden",
                                  "dock", "regular", "activate mainWindow"}));
}

TEST_F(AppWindowCoordinatorTest, UnderReducedMotionOnboardingGivesWayAtOnce) {
    reduceMotion = true;
    const auto coordinator = make();
    coordinator->showOnboarding();
    const QRect onboardingFrame = coordinator->onboardingWindow()->geometry();
    calls.clear();
    finishOnboarding();
    // The clock is never advanced in this test, so the change must be complete when
    // finishOnboarding returns.
    EXPECT_FALSE(coordinator->isMorphing());
    EXPECT_EQ(coordinator->onboardingWindow(), nullptr);
    ASSERT_NE(coordinator->mainWindow(), nullptr);
    EXPECT_LE((coordinator->mainWindow()->geometry().center() - onboardingFrame.center())
                  .manhattanLength(),
              2);
    EXPECT_EQ(coordinator->mainWindow()->windowOpacity(), 1.0);
    // Unlike in the morph, onboarding is gone before the main window is presented, which is then
    // activated just once.
    EXPECT_EQ(calls, (QStringList{"onboarding hidden", "dock", "close popover", "regular",
                                  "activate mainWindow"}));
}

TEST_F(AppWindowCoordinatorTest, RequestsLandOnTheirWorkspace) {
    // The navigation holds only the calls specific to a request; the loop below adds the ones they
    // have in common.
    struct Case {
        const char* name;
        std::function<void(AppWindowCoordinator&)> request;
        QStringList navigation;
    };
    const QList<Case> cases{
        {"files shows history",
         [](AppWindowCoordinator& c) { c.showMainWindow(MainWindowTab::files, {}); },
         {"main history"}},
        {"setup opens dictation settings",
         [](AppWindowCoordinator& c) { c.showMainWindow(MainWindowTab::setup, {}); },
         {"settings voiceSetup", "main setup"}},
        {"no tab keeps the current one",
         [](AppWindowCoordinator& c) { c.showMainWindow(std::nullopt, {}); },
         {}},
        {"the audio section is the devices workspace",
         [](AppWindowCoordinator& c) { c.showSetup(SettingsWindowTab::audio, {}); },
         {"main audioSources"}},
        {"another section is the setup workspace",
         [](AppWindowCoordinator& c) { c.showSetup(SettingsWindowTab::shortcuts, {}); },
         {"settings shortcuts", "main setup"}},
        {"history", [](AppWindowCoordinator& c) { c.showHistory({}); }, {"main history"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new coordinator for each row makes every request the first one, so the window has to
        // be built as well as navigated.
        const auto coordinator = make();
        calls.clear();
        test.request(*coordinator);
        // Navigation falls between closing the popover and activating the window, so the window
        // comes up on the right workspace. The files row, for example, gives close popover, main
        // history, regular, activate mainWindow.
        QStringList expected{"close popover"};
        expected += test.navigation;
        expected += QStringList{"regular", "activate mainWindow"};
        EXPECT_EQ(calls, expected);
        ASSERT_NE(coordinator->mainWindow(), nullptr);
        EXPECT_EQ(coordinator->mainWindow()->minimumSize(), QSize(800, 560));
    }
}

TEST_F(AppWindowCoordinatorTest, TheMainWindowReopensAtItsSavedFrame) {
    // Larger than the 800 by 560 minimum, so the window can take this frame unchanged.
    const QRect saved(140, 120, 900, 640);
    {
        const auto coordinator = make();
        coordinator->showMainWindow(std::nullopt, {});
        coordinator->mainWindow()->setGeometry(saved);
        // Lets pending move and resize events arrive before the window closes.
        QCoreApplication::processEvents();
        coordinator->mainWindow()->close();
        // The coordinator lets go of a closed window at once, so the next request builds a new
        // one, which can only get the frame from what was saved.
        EXPECT_EQ(coordinator->mainWindow(), nullptr);
        coordinator->showMainWindow(std::nullopt, {});
        ASSERT_NE(coordinator->mainWindow(), nullptr);
        EXPECT_EQ(coordinator->mainWindow()->geometry(), saved);
    }
    // A later run, also after onboarding: the saved frame wins.
    reduceMotion = true;
    // The first coordinator ended with the block above, so the frame can reach this one only
    // through the settings store. Reduced motion avoids having to step through a morph.
    const auto coordinator = make();
    coordinator->showOnboarding();
    finishOnboarding();
    ASSERT_NE(coordinator->mainWindow(), nullptr);
    // Without a saved frame the main window would be centred on the onboarding window, as the
    // tests above show.
    EXPECT_EQ(coordinator->mainWindow()->geometry(), saved);
}

TEST_F(AppWindowCoordinatorTest, OnboardingShownTwiceIsOneWindow) {
    const auto coordinator = make();
    coordinator->showOnboarding();
    QWidget* first = coordinator->onboardingWindow();
    calls.clear();
    coordinator->showOnboarding();
    EXPECT_EQ(coordinator->onboardingWindow(), first);
    // The second request repeats the presentation but not the visible notice, because onboarding
    // was already showing.
    EXPECT_EQ(calls, (QStringList{"reset hotkey", "close popover", "regular",
                                  "activate onboardingWindow", "dock"}));
    // The user closes it: the delegate hears so.
    calls.clear();
    // Closing the widget directly stands for the user's close; finishOnboarding is not called, so
    // no main window is activated.
    first->close();
    EXPECT_EQ(coordinator->onboardingWindow(), nullptr);
    EXPECT_EQ(calls, (QStringList{"onboarding hidden", "dock"}));
}

} // namespace
} // namespace velmora
