/*
 * Checks how onboarding turns a backend choice into a stored engine preference, and when a cloud
 * choice can be offered at all. Key lookups go through a callback from KeyFixture, so a test
 * decides which providers have a key and can see the order in which they were asked about. The
 * store tests run persist and reset on a UserDefaultsStore in a temporary folder and read the
 * result back through AppPreferences, which shares that store. The last test covers the starter
 * model download and two fixed constants.
 */
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Onboarding/OnboardingSetup.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace velmora {
namespace {

using namespace OnboardingSetup;
using Pref = OnboardingBackendPreference;
using Engine = TranscriptionEnginePreference;

// Which providers have a stored key, and which were asked about.
struct KeyFixture {
    std::set<CloudProvider> stored{};
    // Mutable because check() is const while its callback still records each question. The append
    // comes before the lookup, so providers without a key are listed too.
    mutable QList<CloudProvider> asked{};

    // The callback keeps a pointer to this fixture, so the fixture has to outlive it.
    StoredAPIKeyCheck check() const {
        return [this](CloudProvider provider) {
            asked.append(provider);
            return stored.contains(provider);
        };
    }
};

TEST(OnboardingSetupTests, PreferredProviderIsTheConfiguredNameElseTheFirstWithAKey) {
    KeyFixture keys{.stored = {CloudProvider::openAI}};
    EXPECT_EQ(preferredCloudProviderName("Deepgram", keys.check()), "Deepgram");
    // A configured name ends the search before any key is looked up, so Deepgram wins although
    // only OpenAI has a key.
    EXPECT_TRUE(keys.asked.isEmpty());

    EXPECT_EQ(preferredCloudProviderName(std::nullopt, keys.check()), "OpenAI");

    KeyFixture groqOnly{.stored = {CloudProvider::groq}};
    EXPECT_EQ(preferredCloudProviderName(std::nullopt, groqOnly.check()), "Groq");
    // The order of the questions is the priority: OpenAI and Deepgram answer no before Groq
    // answers yes. The extra parentheses stop the macro from splitting the list at its commas.
    EXPECT_EQ(groqOnly.asked,
              (QList{CloudProvider::openAI, CloudProvider::deepgram, CloudProvider::groq}));

    KeyFixture none;
    EXPECT_EQ(preferredCloudProviderName(std::nullopt, none.check()), std::nullopt);
}

TEST(OnboardingSetupTests, CloudChoiceNeedsConsentNoLocalOnlyModeAndAProvider) {
    KeyFixture groqOnly{.stored = {CloudProvider::groq}};
    EXPECT_TRUE(cloudChoiceAvailable(std::nullopt, false, true, groqOnly.check()));
    // The two flags work in opposite directions: local-only mode must be false and consent must be
    // true. Each refusal here flips one of them from the passing call above.
    EXPECT_FALSE(cloudChoiceAvailable(std::nullopt, true, true, groqOnly.check()));
    EXPECT_FALSE(cloudChoiceAvailable(std::nullopt, false, false, groqOnly.check()));
    KeyFixture none;
    EXPECT_FALSE(cloudChoiceAvailable(std::nullopt, false, true, none.check()));
    // A configured name is enough even with no stored key.
    EXPECT_TRUE(cloudChoiceAvailable("OpenAI", false, true, none.check()));
}

TEST(OnboardingSetupTests, ChoiceResolvesToTheStoredEnginePreference) {
    KeyFixture openAIKey{.stored = {CloudProvider::openAI}};
    KeyFixture none;
    const struct {
        const char* name;
        Pref choice;
        std::optional<QString> configured;
        bool signedIn;
        const KeyFixture& keys;
        Engine expected;
    } cases[] = {
        {"automatic", Pref::automatic, std::nullopt, true, openAIKey, Engine::automatic},
        {"hosted while signed in", Pref::hostedCloud, std::nullopt, true, none, Engine::dantrel},
        {"hosted while signed out", Pref::hostedCloud, std::nullopt, false, none,
         Engine::automatic},
        {"configured name wins over a key", Pref::cloud, "Deepgram", false, openAIKey,
         Engine::deepgram},
        {"stored key", Pref::cloud, std::nullopt, false, openAIKey, Engine::openAI},
        {"no provider", Pref::cloud, std::nullopt, false, none, Engine::automatic},
        {"configured name is no backend", Pref::cloud, "Whisper", false, openAIKey,
         Engine::automatic},
        {"hosted name as configured provider", Pref::cloud, "Dantrel Cloud", false, none,
         Engine::dantrel},
    };
    // Two rows are easy to misread. "Whisper" is configured but is no cloud backend, and the
    // result is automatic, not a fallback to the OpenAI key. "Dantrel Cloud" as a configured name
    // gives dantrel even while signed out, where the hostedCloud choice gives automatic.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(resolvedEnginePreference(testCase.choice, testCase.configured, testCase.signedIn,
                                           testCase.keys.check()),
                  testCase.expected);
    }
}

class OnboardingSetupStoreTest : public ::testing::Test {
protected:
    // Declared first so that the folder exists before the store takes its path and is removed
    // after the store is gone.
    QTemporaryDir folder_;
    std::shared_ptr<UserDefaultsStore> store_ =
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("prefs.json")));
    AppPreferences preferences_{store_};
};

TEST_F(OnboardingSetupStoreTest, PersistMarksOnboardingDoneAndResetKeepsTheEngine) {
    KeyFixture groqOnly{.stored = {CloudProvider::groq}};
    QStringList written;
    QObject::connect(store_.get(), &UserDefaultsStore::valueChanged,
                     [&written](const QString& key) { written.append(key); });

    EXPECT_EQ(persist(Pref::cloud, *store_, std::nullopt, false, groqOnly.check()), Engine::groq);
    // One signal per key, with the engine written before the two onboarding marks.
    EXPECT_EQ(written, QStringList({"transcriptionEnginePreference", "hasCompletedOnboarding",
                                    "onboardedProductSeries"}));
    EXPECT_EQ(preferences_.transcriptionEnginePreference(), "Groq");
    EXPECT_TRUE(preferences_.hasCompletedOnboarding());
    EXPECT_EQ(preferences_.onboardedProductSeries(), "1.0");

    reset(*store_);
    // An invalid value means the key was removed, not set to false.
    EXPECT_FALSE(store_->object("hasCompletedOnboarding").isValid());
    EXPECT_FALSE(store_->object("onboardedProductSeries").isValid());
    EXPECT_EQ(preferences_.transcriptionEnginePreference(), "Groq");

    // A later run stores what it resolved, even when that is automatic.
    KeyFixture none;
    // Hosted while signed out resolves to automatic, and that replaces the Groq stored by the
    // first run.
    EXPECT_EQ(persist(Pref::hostedCloud, *store_, std::nullopt, false, none.check()),
              Engine::automatic);
    EXPECT_EQ(preferences_.transcriptionEnginePreference(), "Automatic");
}

TEST(OnboardingSetupTests, StarterDownloadOnlyForAutomaticWithoutModels) {
    const QList<WhisperModel> installed{*WhisperModelCatalog::model("ggml-tiny")};
    EXPECT_TRUE(shouldStartStarterPredownload({}, Pref::automatic));
    EXPECT_FALSE(shouldStartStarterPredownload(installed, Pref::automatic));
    EXPECT_FALSE(shouldStartStarterPredownload({}, Pref::cloud));
    EXPECT_FALSE(shouldStartStarterPredownload({}, Pref::hostedCloud));
    EXPECT_EQ(QString(currentProductSeries), "1.0");
    EXPECT_EQ(QString(defaultCloudBackendStorageValue), "OpenAI");
}

} // namespace
} // namespace velmora
