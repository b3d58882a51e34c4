/*
 * Checks how the main window's selected tab is restored from a preferences file and saved to it.
 * Each openStore() call opens the same path with a new store, so reading through one stands for
 * the next launch. Restoring only reads, while show() folds the tab, stores it and announces a
 * change.
 */
#include "VelmoraCore/Presentation/Navigation/MainWindowNavigationModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum MainWindowTab;

class MainWindowNavigationModelTests : public testing::Test {
protected:
    QString preferencesPath() const { return folder_.filePath("preferences.json"); }

    // A store over the preferences file, as a fresh launch opens it.
    std::shared_ptr<UserDefaultsStore> openStore() const {
        return std::make_shared<UserDefaultsStore>(preferencesPath());
    }

    void storeTab(const QString& rawValue) const {
        openStore()->setString(MainWindowNavigationModel::lastSelectedTabKey, rawValue);
    }

    // Every test gets its own folder, removed with the fixture, so no stored tab carries over.
    QTemporaryDir folder_;
};

TEST_F(MainWindowNavigationModelTests, RestoresTheStoredTabOrFallsBackToTheDefault) {
    // Matching is exact, so "Home" is unknown and falls back to the default passed in, meetings.
    // Older page names such as "advanced" become setup, and "files" opens history.
    const std::pair<QString, MainWindowTab> cases[] = {
        {"home", home},      {"files", history},    {"audioSources", audioSources},
        {"advanced", setup}, {"about", setup},      {"Home", meetings},
        {"", meetings},      {"unknown", meetings},
    };
    for (const auto& [stored, expected] : cases) {
        storeTab(stored);
        const MainWindowNavigationModel model(meetings, openStore());
        EXPECT_EQ(model.selectedTab(), expected) << stored.toStdString();
    }
}

TEST_F(MainWindowNavigationModelTests, RestoringWritesNothingBack) {
    storeTab("advanced");
    const MainWindowNavigationModel model(home, openStore());
    // The model selects setup for this value, yet the file keeps the older name: migration happens
    // on reading and is stored by a later show() at the earliest.
    EXPECT_EQ(openStore()->string(MainWindowNavigationModel::lastSelectedTabKey), "advanced");

    const QString otherPath = folder_.filePath("empty.json");
    const MainWindowNavigationModel fresh(home, std::make_shared<UserDefaultsStore>(otherPath));
    EXPECT_EQ(fresh.selectedTab(), home);
    // Opening a store and a model over a missing file must not create it.
    EXPECT_FALSE(QFile::exists(otherPath));
}

TEST_F(MainWindowNavigationModelTests, ShowingATabSelectsItAndTheNextLaunchOpensIt) {
    MainWindowNavigationModel model(home, openStore());
    QList<MainWindowTab> changes;
    QObject::connect(&model, &MainWindowNavigationModel::selectedTabChanged,
                     [&changes](MainWindowTab tab) { changes.append(tab); });

    model.show(meetings);
    EXPECT_EQ(model.selectedTab(), meetings);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(MainWindowNavigationModel(home, openStore()).selectedTab(), meetings);

    // files folds into history, in the selection and in the file.
    model.show(files);
    EXPECT_EQ(model.selectedTab(), history);
    EXPECT_EQ(openStore()->string(MainWindowNavigationModel::lastSelectedTabKey), "history");
    EXPECT_EQ(changes, QList<MainWindowTab>({meetings, history}));

    // Showing the selected tab again announces no change.
    model.show(history);
    EXPECT_EQ(changes.size(), 2);
}

} // namespace
} // namespace velmora
