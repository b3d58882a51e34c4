/*
 * Checks that MainWindowRouting keeps the main window's tab and Setup's page in step, whether the
 * request comes as a tab, a sidebar selection or a settings page. Each case calls start() to put
 * both models in a known state, acts through routing(), then reads the result from the models.
 * Where the choice must outlast the models, stored() reads it back from the preferences file they
 * share.
 */
#include "Velmora/Views/MainWindowRouting.h"
#include "VelmoraCore/Presentation/Navigation/MainWindowNavigationModel.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowNavigationModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace velmora {
namespace {

// Both navigation models over one preferences file in a temporary folder,
// the window on `tab` and Setup on `page`.
class MainWindowRoutingTests : public testing::Test {
protected:
    // May be called again within a test: it replaces the store and both models but keeps the same
    // file. The show() calls after construction set the starting state explicitly, whatever an
    // earlier round left in that file.
    void start(MainWindowTab tab, SettingsWindowTab page) {
        defaults = std::make_shared<UserDefaultsStore>(folder.filePath("preferences.json"));
        navigation = std::make_unique<MainWindowNavigationModel>(tab, defaults);
        setupNavigation = std::make_unique<SettingsWindowNavigationModel>(page, defaults);
        // Leaves a section target behind, so a test can tell whether a route kept it or cleared
        // it.
        setupNavigation->show(page, SettingsWindowSectionTarget::speechEngine);
        navigation->show(tab);
    }
    // Made afresh for each call, since start() replaces the models; a routing kept across a second
    // start() would refer to destroyed ones.
    MainWindowRouting routing() const { return {*navigation, *setupNavigation}; }
    // Opens another store on the file instead of asking `defaults`, so a value counts only once it
    // has been written. A missing key reads as an empty string and fails the comparison.
    QString stored(const QString& key) const {
        return UserDefaultsStore(folder.filePath("preferences.json"))
            .string(key)
            .value_or(QString());
    }

    // Declared first and so destroyed last: the models and the store are gone before the folder is
    // removed.
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults;
    std::unique_ptr<MainWindowNavigationModel> navigation;
    std::unique_ptr<SettingsWindowNavigationModel> setupNavigation;
};

struct Route {
    std::string name;
    MainWindowTab requested;
    // Differs from `requested` only for files, which leads to history.
    MainWindowTab tab;
    // The Setup page afterwards: reset to voiceSetup only when Setup opens.
    SettingsWindowTab page;
    // Whether the section target set by start() is still there afterwards.
    bool keepsSection;
};

TEST_F(MainWindowRoutingTests, NavigatingToATabFollowsTheSidebarRules) {
    const Route routes[] = {
        {"home", MainWindowTab::home, MainWindowTab::home, SettingsWindowTab::shortcuts, true},
        {"meetings", MainWindowTab::meetings, MainWindowTab::meetings, SettingsWindowTab::shortcuts,
         true},
        {"history", MainWindowTab::history, MainWindowTab::history, SettingsWindowTab::shortcuts,
         true},
        {"files opens Transcripts", MainWindowTab::files, MainWindowTab::history,
         SettingsWindowTab::shortcuts, true},
        {"audio devices", MainWindowTab::audioSources, MainWindowTab::audioSources,
         SettingsWindowTab::shortcuts, true},
        {"setup lands on its primary page", MainWindowTab::setup, MainWindowTab::setup,
         SettingsWindowTab::voiceSetup, false},
    };
    // Each route starts from meetings and shortcuts, so shortcuts in a row means Setup's page was
    // left alone. For files, the model and the sidebar must both end on history, and history is
    // also what gets stored.
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        start(MainWindowTab::meetings, SettingsWindowTab::shortcuts);
        routing().navigateToMainTab(route.requested);
        EXPECT_EQ(navigation->selectedTab(), route.tab);
        EXPECT_EQ(routing().sidebarSelection(), route.tab);
        EXPECT_EQ(setupNavigation->selectedTab(), route.page);
        EXPECT_EQ(setupNavigation->requestedSectionTarget().has_value(), route.keepsSection);
        EXPECT_EQ(stored("lastSelectedTab"), toRawValue(route.tab));

        // The sidebar writing the tab behaves the same.
        start(MainWindowTab::meetings, SettingsWindowTab::shortcuts);
        // Without the fresh start before this, the models would already stand where select()
        // should take them.
        routing().select(route.requested);
        EXPECT_EQ(navigation->selectedTab(), route.tab);
        EXPECT_EQ(setupNavigation->selectedTab(), route.page);
    }
}

TEST_F(MainWindowRoutingTests, ChoosingSetupWhileItIsOpenReturnsToItsPrimaryPage) {
    start(MainWindowTab::setup, SettingsWindowTab::shortcuts);
    // The tab is already setup and does not change here, so the reset to voiceSetup must come from
    // the choice itself, not from a change of tab.
    routing().select(MainWindowTab::setup);
    EXPECT_EQ(setupNavigation->selectedTab(), SettingsWindowTab::voiceSetup);
    EXPECT_EQ(setupNavigation->requestedSectionTarget(), std::nullopt);
    EXPECT_EQ(stored("lastSelectedSettingsTab"), "voiceSetup");
}

TEST_F(MainWindowRoutingTests, AClearedSelectionKeepsTheTab) {
    start(MainWindowTab::audioSources, SettingsWindowTab::general);
    int changes = 0;
    // Connected after start(), so the signals of its own show() are not counted and even a repeat
    // of the same tab would raise the count above 0.
    QObject::connect(navigation.get(), &MainWindowNavigationModel::selectedTabChanged,
                     [&changes] { ++changes; });
    routing().select(std::nullopt);
    EXPECT_EQ(navigation->selectedTab(), MainWindowTab::audioSources);
    EXPECT_EQ(setupNavigation->selectedTab(), SettingsWindowTab::general);
    EXPECT_EQ(changes, 0);
}

TEST_F(MainWindowRoutingTests, ASettingsPageOpensTheWorkspaceThatHoldsIt) {
    const std::pair<SettingsWindowTab, MainWindowTab> pages[] = {
        {SettingsWindowTab::audio, MainWindowTab::audioSources},
        {SettingsWindowTab::shortcuts, MainWindowTab::setup},
        {SettingsWindowTab::diagnostics, MainWindowTab::setup},
        {SettingsWindowTab::voiceSetup, MainWindowTab::setup},
        {SettingsWindowTab::advanced, MainWindowTab::setup},
    };
    // No row expects home or general, so none can pass by leaving the models as they started.
    for (const auto& [page, tab] : pages) {
        SCOPED_TRACE(toRawValue(page).toStdString());
        start(MainWindowTab::home, SettingsWindowTab::general);
        routing().showSettingsTab(page);
        EXPECT_EQ(navigation->selectedTab(), tab);
        // The audio page becomes Setup's page too, though Audio Devices
        // shows instead of it.
        EXPECT_EQ(setupNavigation->selectedTab(), page);
        // The page is asked for without a section, so the target left by start() must not linger
        // and point into another page.
        EXPECT_EQ(setupNavigation->requestedSectionTarget(), std::nullopt);
        EXPECT_EQ(stored("lastSelectedSettingsTab"), toRawValue(page));
    }
}

} // namespace
} // namespace velmora
