/*
 * Checks how a widget finds its navigation closures: `of` reads what `install` put on the widget
 * itself or on a widget above it. One test asks a lone widget with nothing installed, the other a
 * card two levels below a window whose closures the workspace in between partly replaces. The
 * closures write into optionals, so an optional that is still empty shows that its closure did not
 * run.
 */
#include "Velmora/Views/Environment/NavigationEnvironment.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

TEST(NavigationEnvironmentTests, AViewOutsideAnyWindowGetsClosuresThatDoNothing) {
    const QWidget preview;
    const NavigationEnvironment environment = NavigationEnvironment::of(preview);
    // Asserted, not expected, because the calls below need closures that are set.
    ASSERT_TRUE(environment.navigateToMainTab);
    ASSERT_TRUE(environment.showSettingsTab);
    environment.navigateToMainTab(MainWindowTab::setup);
    environment.showSettingsTab(SettingsWindowTab::audio);
}

TEST(NavigationEnvironmentTests, ViewsReadTheNearestInstalledClosures) {
    QWidget window;
    auto* workspace = new QWidget(&window);
    auto* card = new QWidget(workspace);
    std::optional<MainWindowTab> windowTab;
    std::optional<MainWindowTab> workspaceTab;
    std::optional<SettingsWindowTab> windowPage;
    NavigationEnvironment::install(window, {[&](MainWindowTab tab) { windowTab = tab; },
                                            [&](SettingsWindowTab tab) {
                                                windowPage = tab;
                                            }});
    // The workspace replaces one closure; the other still comes from the
    // window.
    NavigationEnvironment::install(*workspace,
                                   {[&](MainWindowTab tab) { workspaceTab = tab; }, {}});

    // The card has nothing installed. Its tab request ends at the workspace, so `windowTab` stays
    // empty; its settings request meets the workspace's empty slot and goes on to the window.
    NavigationEnvironment::of(*card).navigateToMainTab(MainWindowTab::meetings);
    NavigationEnvironment::of(*card).showSettingsTab(SettingsWindowTab::shortcuts);
    EXPECT_EQ(workspaceTab, MainWindowTab::meetings);
    EXPECT_EQ(windowTab, std::nullopt);
    EXPECT_EQ(windowPage, SettingsWindowTab::shortcuts);

    // Installing on the workspace left the window's own closure in place.
    NavigationEnvironment::of(window).navigateToMainTab(MainWindowTab::history);
    EXPECT_EQ(windowTab, MainWindowTab::history);
}

} // namespace
} // namespace velmora
