/*
 * Translates a request for a tab, settings page, section or model row into calls on the two
 * navigation models. Where both are involved, the Setup page is chosen first and the main tab
 * second, so the page is in place when the workspace switches.
 */
#include "MainWindowRouting.h"

#include "VelmoraCore/Presentation/Navigation/MainWindowNavigationModel.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowNavigationModel.h"

namespace velmora {

MainWindowTab MainWindowRouting::sidebarSelection() const {
    return sidebarSelectionTab(navigation_.selectedTab());
}

void MainWindowRouting::select(std::optional<MainWindowTab> tab) const {
    if (tab) {
        navigateToMainTab(*tab);
    }
}

// Const because only the referenced models change; copies of this object therefore act on the same
// models. The switch has no default, so a new tab needs a case of its own or the request does
// nothing.
void MainWindowRouting::navigateToMainTab(MainWindowTab tab) const {
    switch (tab) {
    case MainWindowTab::setup:
        setupNavigation_.showPrimaryLandingTab();
        navigation_.show(MainWindowTab::setup);
        return;
    case MainWindowTab::files:
        navigation_.show(MainWindowTab::history);
        return;
    case MainWindowTab::home:
    case MainWindowTab::meetings:
    case MainWindowTab::history:
    case MainWindowTab::audioSources:
        navigation_.show(tab);
        return;
    }
}

void MainWindowRouting::showSettingsTab(SettingsWindowTab tab) const {
    setupNavigation_.show(tab, std::nullopt);
    navigation_.show(mainWindowTab(tab));
}

void MainWindowRouting::showSettingsSection(SettingsWindowTab tab,
                                            SettingsWindowSectionTarget section) const {
    setupNavigation_.show(tab, section);
    navigation_.show(mainWindowTab(tab));
}

void MainWindowRouting::showModelRow(const QString& modelId) const {
    setupNavigation_.showModelRow(modelId);
    // The tab is derived from voiceSetup, the page asked to show the row.
    navigation_.show(mainWindowTab(SettingsWindowTab::voiceSetup));
}

} // namespace velmora
