/*
 * Checks the mappings around MainWindowTab: raw text to tab and back, older page names to a
 * current tab, and a tab to the place the window shows. Reading a raw value is strict, while
 * migration also accepts retired page names. The files tab remains a valid value, but destination
 * and sidebar selection turn it into history.
 */
#include "VelmoraCore/Presentation/Navigation/MainWindowNavigationDestination.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum MainWindowTab;

TEST(MainWindowTabTests, RawValuesReadBackExactly) {
    for (const MainWindowTab tab : allMainWindowTabs) {
        EXPECT_EQ(mainWindowTabFromRawValue(toRawValue(tab)), tab);
    }
    // A round trip would still pass if a value were renamed in both directions; the literal
    // catches that for a text that preferences may already hold.
    EXPECT_EQ(toRawValue(audioSources), "audioSources");
    EXPECT_EQ(mainWindowTabFromRawValue("Home"), std::nullopt);
    EXPECT_EQ(mainWindowTabFromRawValue(""), std::nullopt);
}

TEST(MainWindowTabTests, OlderSettingsPagesMigrateToSetup) {
    // Migration leaves files as it is; the folding into history comes later, in
    // iaNavigationDestination() and sidebarSelectionTab(). Unknown, wrongly cased and empty texts
    // give no tab, so the caller chooses the fallback.
    const std::pair<QString, std::optional<MainWindowTab>> cases[] = {
        {"files", files},
        {"history", history},
        {"general", setup},
        {"transcription", setup},
        {"shortcuts", setup},
        {"modes", setup},
        {"models", setup},
        {"ai", setup},
        {"advanced", setup},
        {"permissions", setup},
        {"about", setup},
        {"Advanced", std::nullopt},
        {"diagnostics", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [rawValue, expected] : cases) {
        EXPECT_EQ(migratedMainWindowTab(rawValue), expected) << rawValue.toStdString();
    }
}

TEST(MainWindowTabTests, FilesIsShownAsHistoryAndSetupOpensDictationSettings) {
    using Destination = MainWindowNavigationDestination;
    const std::pair<MainWindowTab, Destination> cases[] = {
        {home, Destination::workspace(home)},
        {meetings, Destination::workspace(meetings)},
        {history, Destination::workspace(history)},
        {files, Destination::workspace(history)},
        {audioSources, Destination::workspace(audioSources)},
        {setup, Destination::setup(SettingsWindowTab::voiceSetup)},
    };
    for (const auto& [tab, destination] : cases) {
        EXPECT_EQ(iaNavigationDestination(tab), destination) << toRawValue(tab).toStdString();
    }
    EXPECT_EQ(sidebarSelectionTab(files), history);
    // A destination is of one kind, and asking it for the other kind's tab gives std::nullopt.
    EXPECT_EQ(Destination::setup(SettingsWindowTab::voiceSetup).workspaceTab(), std::nullopt);
    EXPECT_EQ(Destination::workspace(home).setupTab(), std::nullopt);
    EXPECT_TRUE(isSettings(setup));
    EXPECT_FALSE(isSettings(history));
}

TEST(MainWindowTabTests, SidebarListsLeaveFilesOut) {
    EXPECT_EQ(std::count(mainWindowSidebarTabs.begin(), mainWindowSidebarTabs.end(), files), 0);
    // The order counts, and so does the length, which is part of the array's type: with another
    // sidebar tab this line stops compiling until it is extended.
    EXPECT_EQ(mainWindowSidebarTabs, (std::array{home, audioSources, history, meetings, setup}));
}

} // namespace
} // namespace velmora
