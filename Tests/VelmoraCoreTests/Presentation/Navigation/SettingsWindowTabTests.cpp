/*
 * Pins the tables that describe the settings tabs: raw value, title and icon, and the routes
 * between them and the main window's tabs. The conversions from raw values are checked in both
 * directions, and an unknown string must give an empty optional. The set of tabs embedded in the
 * setup page and the landing tab are fixed here too, along with the raw value of a section target.
 */
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionTarget.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum SettingsWindowTab;

struct TabCase {
    SettingsWindowTab tab;
    const char* rawValue;
    const char* title;
    const char* icon;
    MainWindowTab mainWindowTab;
};

TEST(SettingsWindowTabTests, EachTabHasItsRawValueTitleIconAndWorkspace) {
    const TabCase cases[] = {
        {diagnostics, "diagnostics", "Diagnostics", "checkmark.shield", MainWindowTab::setup},
        {general, "general", "General", "slider.horizontal.3", MainWindowTab::setup},
        {audio, "audio", "Audio Devices", "mic.circle", MainWindowTab::audioSources},
        {voiceSetup, "voiceSetup", "Dictation", "waveform", MainWindowTab::setup},
        {aiModes, "aiModes", "AI & Modes", "sparkles.rectangle.stack", MainWindowTab::setup},
        {shortcuts, "shortcuts", "Shortcuts", "keyboard", MainWindowTab::setup},
        {advanced, "advanced", "Advanced", "gearshape.2", MainWindowTab::setup},
    };
    // The loop uses one index for both lists, so a differing length must stop the test before
    // either is read past its end. A new tab therefore needs a new row here, at the same position
    // as in allSettingsWindowTabs.
    ASSERT_EQ(std::size(cases), allSettingsWindowTabs.size());
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const TabCase& testCase = cases[index];
        SCOPED_TRACE(testCase.rawValue);
        EXPECT_EQ(allSettingsWindowTabs[index], testCase.tab);
        EXPECT_EQ(toRawValue(testCase.tab), testCase.rawValue);
        EXPECT_EQ(settingsWindowTabFromRawValue(testCase.rawValue), testCase.tab);
        EXPECT_EQ(title(testCase.tab), testCase.title);
        EXPECT_EQ(icon(testCase.tab), testCase.icon);
        EXPECT_EQ(mainWindowTab(testCase.tab), testCase.mainWindowTab);
    }
    // "setup" names a main window tab and not a settings tab, so the lookup must not accept it.
    EXPECT_EQ(settingsWindowTabFromRawValue("setup"), std::nullopt);
}

TEST(SettingsWindowTabTests, MainWindowTabsRouteToTheTabThatShowsThem) {
    // Routing is not the reverse of mainWindowTab above. Six settings tabs belong to
    // MainWindowTab::setup, yet setup leads back to voiceSetup alone; tabs without settings of
    // their own give no route.
    const std::pair<MainWindowTab, std::optional<SettingsWindowTab>> cases[] = {
        {MainWindowTab::home, std::nullopt},    {MainWindowTab::meetings, std::nullopt},
        {MainWindowTab::history, std::nullopt}, {MainWindowTab::files, std::nullopt},
        {MainWindowTab::audioSources, audio},   {MainWindowTab::setup, voiceSetup},
    };
    for (const auto& [tab, expected] : cases) {
        EXPECT_EQ(settingsWindowRoute(tab), expected) << toRawValue(tab).toStdString();
    }
}

TEST(SettingsWindowTabTests, TheEmbeddedSetupLeavesAudioOut) {
    // Audio is the one tab whose workspace is audioSources, which is why the setup page's list has
    // six tabs out of seven.
    EXPECT_EQ(settingsWindowEmbeddedSetupTabs,
              (std::array{diagnostics, general, voiceSetup, aiModes, shortcuts, advanced}));
    EXPECT_EQ(settingsWindowPrimaryLandingTab, voiceSetup);
}

TEST(SettingsWindowTabTests, TheSpeechEngineSectionHasAHyphenatedRawValue) {
    EXPECT_EQ(toRawValue(SettingsWindowSectionTarget::speechEngine), "speech-engine");
    EXPECT_EQ(settingsWindowSectionTargetFromRawValue("speech-engine"),
              SettingsWindowSectionTarget::speechEngine);
    // The enumerator's own spelling is not accepted; only the hyphenated form converts back.
    EXPECT_EQ(settingsWindowSectionTargetFromRawValue("speechEngine"), std::nullopt);
}

} // namespace
} // namespace velmora
