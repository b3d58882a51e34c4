/*
 * Builds the composition root as the tests need it and checks what the static shared() accessors
 * then hand out. The fixture makes one root for each test and holds it until that test is over, so
 * a test body can ask an accessor without being given a root. The lifetime tests use no fixture:
 * one nests a second root in the first and watches the accessor change over and back, the other
 * asks with no root alive and expects the process to die.
 */
#include "Velmora/App/ApplicationServices.h"
#include "Velmora/Models/AppState.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Shortcuts/HistoryShortcutStore.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraCore/Shortcuts/ModeShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutStore.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutStore.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/System/Diagnostics/AnalyticsManager.h"
#include "VelmoraCore/Text/AutoVocabularyLearner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// The program's composition root without an application state: over the
// given settings, else the application's own.
std::unique_ptr<ApplicationServices> root(std::shared_ptr<UserDefaultsStore> defaults = nullptr) {
    ApplicationServices::Environment environment;
    environment.defaults = std::move(defaults);
    environment.makeAppState = [] {
        return std::unique_ptr<AppState>();
    };
    environment.reduceMotionEnabled = [] {
        return true;
    };
    environment.configureSharedDefaults = false;
    return std::make_unique<ApplicationServices>(std::move(environment));
}

class ApplicationServicesTest : public testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so this initializer runs before the
    // body and the root is destroyed after it.
    const std::unique_ptr<ApplicationServices> services_ = root();
};

TEST_F(ApplicationServicesTest, TheSharedShortcutStoresUseTheApplicationsDefaults) {
    EXPECT_EQ(HistoryShortcutStore::shared().storageKey(), "historyShortcuts");
    EXPECT_EQ(InterfaceShortcutStore::shared().storageKey(), "interfaceShortcuts");
    EXPECT_EQ(WorkflowShortcutStore::shared().storageKey(), "workflowShortcuts");
    EXPECT_EQ(WorkspaceShortcutStore::shared().storageKey(), "workspaceShortcuts");
    EXPECT_EQ(ModeShortcutStore::shared().storageKey(), "modeShortcuts");
    // Addresses are compared, so a second store that merely held equal settings would fail here.
    EXPECT_EQ(&ModeShortcutStore::shared().defaults(), UserDefaultsStore::standard().get());
}

TEST_F(ApplicationServicesTest, SharedPreferencesUseTheStandardStore) {
    EXPECT_EQ(AppPreferences::shared().defaultsPointer(), UserDefaultsStore::standard());
}

TEST_F(ApplicationServicesTest, SharedBreakerOpensAfterFiveFailuresForSixtySeconds) {
    const auto& shared = CloudProviderCircuitBreaker::shared();
    EXPECT_EQ(shared->failureThreshold(), 5);
    // Durations compare by length whatever their unit: 60000 ms would pass as well.
    EXPECT_EQ(shared->recoveryInterval(), 60s);
    EXPECT_EQ(shared, CloudProviderCircuitBreaker::shared());
}

TEST_F(ApplicationServicesTest, TheSharedLearnerPromotesAtTheSecondSighting) {
    EXPECT_EQ(AutoVocabularyLearner::shared().confirmationThreshold(), 2);
}

TEST_F(ApplicationServicesTest, LanguageModelFailuresStayApartFromTranscription) {
    const AIProvider deepSeek = AIProvider::deepSeek;
    AIEnhancementProviderHealth& shared = AIEnhancementProviderHealth::shared();
    shared.recordFailure(deepSeek);
    shared.recordFailure(deepSeek);
    EXPECT_FALSE(shared.isAvailable(deepSeek));
    EXPECT_EQ(
        CloudProviderCircuitBreaker::shared()->state(QStringLiteral("ai-enhancement.DeepSeek")),
        CloudProviderCircuitBreaker::State::closed);
}

TEST_F(ApplicationServicesTest, TheSharedWrapperNeverSends) {
    // Opted in first, so that a missing consent cannot be the reason the wrapper stays
    // uninitialized below.
    AppPreferences::shared().setAnalyticsOptIn(true);
    AnalyticsManager::shared().initialize();
    EXPECT_FALSE(AnalyticsManager::shared().isInitialized());
}

TEST_F(ApplicationServicesTest, EachAccessorHandsOutWhatTheRootBuilt) {
    EXPECT_EQ(&ContinuousClock::shared(), &services_->clock());
    EXPECT_EQ(&ModeManager::shared(), &services_->modeManager());
    EXPECT_EQ(&InterfaceShortcutStore::shared(), &services_->interfaceShortcuts());
    EXPECT_EQ(&AnalyticsManager::shared(), &services_->analytics());
}

// Roots built one after the other (as tests build them) each hand out their
// own services, and a root's services go with it.
TEST(ApplicationServicesLifetimeTest, ALaterRootHandsOutItsOwnServices) {
    // Declared before the roots and so destroyed after them: the folder with both settings files
    // outlives the stores that use it. Each root has its own file, so the two share no settings.
    QTemporaryDir folder;
    const auto first =
        root(std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("first.json"))));
    // Kept as a plain pointer because the accessor's answer changes while the second root lives.
    ModeManager* const firstModes = &ModeManager::shared();
    EXPECT_EQ(firstModes, &first->modeManager());
    {
        const auto second = root(
            std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("second.json"))));
        EXPECT_EQ(&ModeManager::shared(), &second->modeManager());
        // The first root is still alive here, so its manager's address cannot have been reused for
        // the second one's.
        EXPECT_NE(&ModeManager::shared(), firstModes);
    }
    // The inner scope has destroyed the second root, and the accessor must fall back to the first
    // instead of keeping a dangling pointer.
    EXPECT_EQ(&ModeManager::shared(), firstModes);
}

// A plain TEST, as the fixture would build a root. GoogleTest runs suites whose name ends in
// DeathTest before the others.
TEST(ApplicationServicesLifetimeDeathTest, AnAccessorAskedWithoutARootEndsTheProgram) {
    // In this style the child starts the test binary afresh and runs just this test up to the
    // statement, instead of going on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The text is a regular expression matched against the child's stderr, hence the escaped
    // parentheses.
    EXPECT_DEATH(ModeManager::shared(),
                 "ModeManager::shared\\(\\) asked before the composition root built it");
}

} // namespace
} // namespace velmora
