/*
 * Checks the two things SettingsWindowNavigationModel keeps: the selected tab, stored in a
 * preferences file, and a pending request for a section or a model row. show() decides both at
 * once, so a call without a section drops the request. showKeepingRequest() leaves the request
 * alone if it was made for the tab being presented. A second model over a newly opened store reads
 * the file as the next launch would.
 */
#include "VelmoraCore/Presentation/Navigation/SettingsWindowNavigationModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum SettingsWindowTab;
constexpr auto speechEngine = SettingsWindowSectionTarget::speechEngine;

class SettingsWindowNavigationModelTests : public testing::Test {
protected:
    std::shared_ptr<UserDefaultsStore> openStore() const {
        return std::make_shared<UserDefaultsStore>(folder_.filePath("preferences.json"));
    }

    QTemporaryDir folder_;
};

TEST_F(SettingsWindowNavigationModelTests, RestoresOnlyASettingsTab) {
    const std::pair<QString, SettingsWindowTab> cases[] = {
        {"audio", audio},
        {"aiModes", aiModes},
        {"diagnostics", diagnostics},
        // Main-window values and older pages are not migrated here.
        {"setup", shortcuts},
        {"about", shortcuts},
        {"AIModes", shortcuts},
        {"", shortcuts},
    };
    for (const auto& [stored, expected] : cases) {
        openStore()->setString(SettingsWindowNavigationModel::lastSelectedSettingsTabKey, stored);
        const SettingsWindowNavigationModel model(shortcuts, openStore());
        EXPECT_EQ(model.selectedTab(), expected) << stored.toStdString();
        // Restoring brings back a tab and asks for no section.
        EXPECT_EQ(model.requestedSectionTarget(), std::nullopt);
    }
}

TEST_F(SettingsWindowNavigationModelTests, NothingStoredSelectsTheDefaultAndWritesNothing) {
    const SettingsWindowNavigationModel model(voiceSetup, openStore());
    EXPECT_EQ(model.selectedTab(), voiceSetup);
    // A default QVariant means that the key has no value at all, so even a stored empty text would
    // fail here.
    EXPECT_EQ(openStore()->object(SettingsWindowNavigationModel::lastSelectedSettingsTabKey),
              QVariant());
}

TEST_F(SettingsWindowNavigationModelTests, ShowingATabStoresItForTheNextLaunch) {
    SettingsWindowNavigationModel model(voiceSetup, openStore());
    QList<SettingsWindowTab> tabChanges;
    QObject::connect(&model, &SettingsWindowNavigationModel::selectedTabChanged,
                     [&tabChanges](SettingsWindowTab tab) { tabChanges.append(tab); });

    model.show(advanced);
    EXPECT_EQ(model.selectedTab(), advanced);
    EXPECT_EQ(tabChanges.size(), 1);
    EXPECT_EQ(openStore()->string(SettingsWindowNavigationModel::lastSelectedSettingsTabKey),
              "advanced");
    // The default passed here is voiceSetup, so advanced can only come from the file. The check
    // after the landing tab uses general as its default for the same reason.
    EXPECT_EQ(SettingsWindowNavigationModel(voiceSetup, openStore()).selectedTab(), advanced);

    model.showPrimaryLandingTab();
    EXPECT_EQ(model.selectedTab(), voiceSetup);
    EXPECT_EQ(tabChanges, QList<SettingsWindowTab>({advanced, voiceSetup}));
    EXPECT_EQ(SettingsWindowNavigationModel(general, openStore()).selectedTab(), voiceSetup);
}

TEST_F(SettingsWindowNavigationModelTests, ASectionRequestLivesUntilClearedOrReplaced) {
    SettingsWindowNavigationModel model(general, openStore());
    // The count runs 1 for the request, 2 when show(aiModes) drops it, still 2 after clearing
    // nothing, then 3 and 4 for a new request and its clearing.
    int requestChanges = 0;
    QObject::connect(&model, &SettingsWindowNavigationModel::requestedSectionTargetChanged,
                     [&requestChanges] { ++requestChanges; });

    model.show(voiceSetup, speechEngine);
    EXPECT_EQ(model.requestedSectionTarget(), speechEngine);
    EXPECT_EQ(requestChanges, 1);

    // A show without a section cancels the pending request.
    model.show(aiModes);
    EXPECT_EQ(model.requestedSectionTarget(), std::nullopt);
    EXPECT_EQ(requestChanges, 2);

    // Clearing with nothing pending changes nothing.
    model.clearRequestedSectionTarget(speechEngine);
    EXPECT_EQ(requestChanges, 2);

    model.show(voiceSetup, speechEngine);
    model.clearRequestedSectionTarget(speechEngine);
    EXPECT_EQ(model.requestedSectionTarget(), std::nullopt);
    EXPECT_EQ(requestChanges, 4);
}

// Presenting the tab a request was made for keeps the request (a row asked
// for just before the window shows); presenting another tab cancels it.
TEST_F(SettingsWindowNavigationModelTests, PresentingTheRequestedTabKeepsItsRequest) {
    SettingsWindowNavigationModel model(general, openStore());
    // A row request also sets the section to localModels and belongs to voiceSetup, which is why
    // presenting that tab next keeps both.
    model.showModelRow(QStringLiteral("ggml-small"));
    model.showKeepingRequest(voiceSetup);
    EXPECT_EQ(model.selectedTab(), voiceSetup);
    EXPECT_EQ(model.requestedSectionTarget(), SettingsWindowSectionTarget::localModels);
    EXPECT_EQ(model.requestedModelRowId(), std::optional<QString>(QStringLiteral("ggml-small")));

    // A section request replaces the row request as a whole. If the row id stayed, the window
    // would be asked for speechEngine and a model row at once.
    model.show(voiceSetup, speechEngine);
    model.showKeepingRequest(voiceSetup);
    EXPECT_EQ(model.requestedSectionTarget(), speechEngine);
    EXPECT_EQ(model.requestedModelRowId(), std::nullopt);

    // Presenting a tab the request was not made for still selects and stores that tab; only the
    // request ends.
    model.showKeepingRequest(aiModes);
    EXPECT_EQ(model.selectedTab(), aiModes);
    EXPECT_EQ(model.requestedSectionTarget(), std::nullopt);
    EXPECT_EQ(SettingsWindowNavigationModel(general, openStore()).selectedTab(), aiModes);
    // The dropped request must not come back when the same tab is presented again.
    model.showKeepingRequest(aiModes);
    EXPECT_EQ(model.requestedSectionTarget(), std::nullopt);
}

} // namespace
} // namespace velmora
