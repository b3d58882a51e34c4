/*
 * Checks how stored preferences turn into the three launch decisions: show onboarding, open the
 * main window, show the menu-bar item. Each case writes its preferences to a store in its own
 * temporary folder and then asks for the behavior. Onboarding overrules the main window, and a
 * missing system tray can open the window although the preference says no.
 */
#include "VelmoraCore/Onboarding/LaunchBehavior.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

// The flags in expected stand for onboarding, main window and menu-bar item, in this order.
struct LaunchCase {
    std::string name;
    bool completed;
    std::optional<QString> series;
    bool openMainWindow;
    bool showMenuBarIcon;
    LaunchBehavior expected;
};

TEST(LaunchBehaviorTest, OnboardingForTheCurrentSeriesDecidesTheWindows) {
    // Onboarding is skipped only when it is completed and the stored series is the current one,
    // here "1.0"; a stored "1.1" or no series brings it back. Whenever it shows, the main window
    // stays closed even if wanted, while the icon follows its own preference.
    const std::vector<LaunchCase> cases{
        {"onboarded, main window wanted",
         true,
         QStringLiteral("1.0"),
         true,
         true,
         {false, true, true}},
        {"onboarded, no main window, no menu-bar item",
         true,
         QStringLiteral("1.0"),
         false,
         false,
         {false, false, false}},
        {"onboarded for an older series",
         true,
         QStringLiteral("1.1"),
         true,
         true,
         {true, false, true}},
        {"completed without a series", true, std::nullopt, true, false, {true, false, false}},
        {"series stored but not completed",
         false,
         QStringLiteral("1.0"),
         true,
         true,
         {true, false, true}},
    };
    for (const LaunchCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Declared before the preferences so that it is destroyed after them, and made anew per
        // case so that no value leaks from one row to the next.
        const QTemporaryDir folder;
        const AppPreferences preferences(
            std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("prefs.json"))));
        preferences.setHasCompletedOnboarding(testCase.completed);
        preferences.setOnboardedProductSeries(testCase.series);
        preferences.setOpenMainWindowOnLaunch(testCase.openMainWindow);
        preferences.setShowMenuBarIcon(testCase.showMenuBarIcon);
        EXPECT_EQ(LaunchBehavior::fromPreferences(preferences), testCase.expected);
    }
}

TEST(LaunchBehaviorTest, WithoutASystemTrayTheMainWindowOpensUnlessTheIconWasTurnedOff) {
    struct TraylessCase {
        std::string name;
        bool completed;
        bool openMainWindow;
        bool showMenuBarIcon;
        LaunchBehavior expected;
    };
    // In the first row no window is wanted, but without a tray the icon could not be seen, so the
    // window opens. Turning the icon off is taken as a choice to start with neither. During
    // onboarding the rule does not apply, as a window is shown anyway.
    const std::vector<TraylessCase> cases{
        {"onboarded, no window wanted, icon on", true, false, true, {false, true, true}},
        {"onboarded, window wanted", true, true, true, {false, true, true}},
        {"icon turned off on purpose", true, false, false, {false, false, false}},
        {"not onboarded: onboarding only", false, false, true, {true, false, true}},
    };
    for (const TraylessCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QTemporaryDir folder;
        const AppPreferences preferences(
            std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("prefs.json"))));
        preferences.setHasCompletedOnboarding(testCase.completed);
        preferences.setOnboardedProductSeries(QStringLiteral("1.0"));
        preferences.setOpenMainWindowOnLaunch(testCase.openMainWindow);
        preferences.setShowMenuBarIcon(testCase.showMenuBarIcon);
        // The second argument says that there is no system tray; the cases above leave it out and
        // so get the behavior with one.
        EXPECT_EQ(LaunchBehavior::fromPreferences(preferences, false), testCase.expected);
    }
}

// Nothing is written first, so this pins the defaults: not onboarded, and the icon switched on.
TEST(LaunchBehaviorTest, AFreshStoreShowsOnboardingAndTheMenuBarItem) {
    const QTemporaryDir folder;
    const AppPreferences preferences(
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("prefs.json"))));
    EXPECT_EQ(LaunchBehavior::fromPreferences(preferences), (LaunchBehavior{true, false, true}));
}

} // namespace
} // namespace velmora
