/*
 * Checks the policy that keeps the application reachable through the tray icon, the taskbar entry
 * or both. Two preference flags go in; out come the visibility of the taskbar entry, the
 * activation policy, a settings footnote and the text of the ready step. That text also depends on
 * keyboard access, on whether a hotkey is bound and on whether the desktop shows a tray at all.
 */
#include "VelmoraCore/AppProfile/AppEntryPointPolicy.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AppEntryPointPolicyTests, DefaultsShowTheTrayIconOnly) {
    const AppEntryPointPolicy policy;
    EXPECT_TRUE(policy.showMenuBarIconPreference);
    EXPECT_FALSE(policy.showDockIconPreference);
}

TEST(AppEntryPointPolicyTests, ApplicationNeverBecomesUnreachable) {
    // The first two members are the preferences, the other three the expected answers. The taskbar
    // entry stays if the tray icon is hidden or the entry is asked for, so only {true, false} lets
    // it go.
    struct Case {
        bool menuBarIcon;
        bool dockIcon;
        bool keepsDockIcon;
        bool regularWithMainWindowHidden;
        bool hasFootnote;
    };
    const Case cases[] = {
        // Tray icon hidden: the taskbar entry stays whatever its own setting says.
        {false, false, true, true, true},
        {false, true, true, true, false},
        // Tray icon shown without a taskbar entry: an accessory unless a window is up.
        {true, false, false, false, false},
        {true, true, true, true, false},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(testing::Message()
                     << "menu bar " << expected.menuBarIcon << ", dock " << expected.dockIcon);
        // Aggregate order matters: the tray flag comes first, the taskbar flag second, and
        // swapping two bools would still compile.
        const AppEntryPointPolicy policy{expected.menuBarIcon, expected.dockIcon};
        EXPECT_EQ(policy.keepsDockIconVisibleWhenBackgrounded(), expected.keepsDockIcon);
        // With the main window visible the answer is true for each pair of flags; only the hidden
        // window makes them count.
        EXPECT_TRUE(policy.shouldUseRegularActivationPolicy(true));
        EXPECT_EQ(policy.shouldUseRegularActivationPolicy(false),
                  expected.regularWithMainWindowHidden);
        // Only {false, false} has a footnote, because there alone the policy overrides a taskbar
        // setting that is off.
        EXPECT_EQ(policy.settingsFootnote().has_value(), expected.hasFootnote);
    }
    EXPECT_EQ(AppEntryPointPolicy({false, false}).settingsFootnote(),
              "Dantrel will stay in the taskbar while the tray icon is hidden so the app "
              "never disappears.");
}

// The first argument selects the opening line, with or without the hotkey, and the tray flag
// selects where the text sends the user.
TEST(AppEntryPointPolicyTests, ReadyStepMessageHasFourForms) {
    const QString hotkey = QStringLiteral("Alt+Space");
    EXPECT_EQ(AppEntryPointPolicy({true, false}).readyStepMessage(true, hotkey),
              "Press Alt+Space anywhere to start recording.\n"
              "Dantrel also stays available from the tray.");
    EXPECT_EQ(AppEntryPointPolicy({false, false}).readyStepMessage(true, hotkey),
              "Press Alt+Space anywhere to start recording.\n"
              "Dantrel stays available from the taskbar when the tray icon is hidden.");
    EXPECT_EQ(AppEntryPointPolicy({true, true}).readyStepMessage(false, hotkey),
              "Start recording from the tray or main window.\n"
              "Add keyboard access later when you want the global hotkey everywhere.");
    EXPECT_EQ(AppEntryPointPolicy({false, true}).readyStepMessage(false, hotkey),
              "Start recording from the taskbar or main window.\n"
              "Add keyboard access later when you want the global hotkey everywhere.");
}

// Where the desktop shows no tray (GNOME without the AppIndicator
// extension), the texts name the taskbar, where the app stays then.
TEST(AppEntryPointPolicyTests, ReadyStepMessageNamesNoTrayWhereTheDesktopShowsNone) {
    const QString hotkey = QStringLiteral("Alt+Space");
    // The third argument is false for a desktop without a tray. The tray preference is on in both
    // rounds, and the taskbar flag must not change the text.
    for (const bool dock : {false, true}) {
        SCOPED_TRACE(dock);
        EXPECT_EQ(AppEntryPointPolicy({true, dock}).readyStepMessage(true, hotkey, false),
                  "Press Alt+Space anywhere to start recording.\n"
                  "Dantrel stays available from the taskbar: this desktop shows no tray.");
        EXPECT_EQ(AppEntryPointPolicy({true, dock}).readyStepMessage(false, hotkey, false),
                  "Start recording from the taskbar or main window.\n"
                  "Add keyboard access later when you want the global hotkey everywhere.");
    }
    // With the tray icon switched off by preference, the desktop's lack of a tray makes no
    // difference and the text for a hidden icon stays.
    EXPECT_EQ(AppEntryPointPolicy({false, false}).readyStepMessage(true, hotkey, false),
              AppEntryPointPolicy({false, false}).readyStepMessage(true, hotkey, true));
}

TEST(AppEntryPointPolicyTests, ReadsBothFlagsFromThePreferences) {
    // A local type with just these two getters is enough, so fromPreferences depends on no
    // particular preferences class.
    struct Preferences {
        bool menuBar;
        bool dock;
        bool showMenuBarIcon() const { return menuBar; }
        bool showDockIcon() const { return dock; }
    };
    // Unequal flags reveal a swap of the two getters.
    EXPECT_EQ(AppEntryPointPolicy::fromPreferences(Preferences{false, true}),
              (AppEntryPointPolicy{false, true}));
    // Differs from the source only in the taskbar flag, so a policy that ignored showDockIcon
    // would be caught.
    EXPECT_NE(AppEntryPointPolicy::fromPreferences(Preferences{true, true}),
              (AppEntryPointPolicy{true, false}));
}

} // namespace
} // namespace velmora

namespace velmora {
namespace appEntryPointPolicyRoadTests {

// A hotkey of nullopt means that nothing is bound, so the text explains the binding instead of
// naming a key. The suite name is used in the other namespace as well, which googletest accepts as
// long as both use plain TEST.
TEST(AppEntryPointPolicyTests, ReadyStepMessageSendsToTheCompositorWhereNothingIsBound) {
    EXPECT_EQ(AppEntryPointPolicy({true, false}).readyStepMessage(true, std::nullopt),
              "Bind the hotkey in your compositor to start recording from anywhere: Setup "
              "\u2192 Shortcuts gives the lines to copy.\n"
              "Dantrel also stays available from the tray.");
    // Without keyboard access the hotkey is not mentioned, so nullopt and F9 give the same text.
    EXPECT_EQ(AppEntryPointPolicy({true, false}).readyStepMessage(false, std::nullopt),
              AppEntryPointPolicy({true, false}).readyStepMessage(false, QStringLiteral("F9")));
}

} // namespace appEntryPointPolicyRoadTests
} // namespace velmora
