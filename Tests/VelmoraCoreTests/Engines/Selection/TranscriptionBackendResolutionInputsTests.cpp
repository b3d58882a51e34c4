/*
 * Checks how stored preferences and facts known at run time are combined into the inputs for
 * choosing a transcription backend. Language, local-only mode and the cloud setting come from the
 * preferences, while model accuracy and engine availability are passed in by the caller. The last
 * test feeds the result into the resolver.
 */
#include "VelmoraCore/Engines/Selection/TranscriptionBackendResolutionInputs.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackendRuntimeSupport.h"
#include "VelmoraCore/Preferences/AppPreferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

class TranscriptionBackendResolutionInputsTest : public ::testing::Test {
protected:
    // Must be declared before preferences_, which uses its path during construction. Members are
    // destroyed in reverse order, so the folder is removed after the preferences are gone.
    QTemporaryDir folder_;
    AppPreferences preferences_{
        std::make_shared<UserDefaultsStore>(folder_.filePath(QStringLiteral("prefs.json")))};
};

TEST_F(TranscriptionBackendResolutionInputsTest, FreshSettingsGiveALocalAutomaticSession) {
    const auto inputs = TranscriptionBackendResolutionInputs::current(
        preferences_, 0.82, {.parakeetAvailable = true, .appleSpeechAvailable = false});
    EXPECT_FALSE(inputs.appleSpeechAvailable);
    EXPECT_EQ(inputs.bestDownloadedWhisperAccuracy, 0.82);
    EXPECT_TRUE(inputs.parakeetAvailable);
    // The starting language setting does not count as English.
    EXPECT_FALSE(inputs.sessionLanguageIsEnglish);
    EXPECT_FALSE(inputs.localOnlyMode);
    // The direct build offers the hosted service, and its setting starts on.
    EXPECT_TRUE(inputs.hostedCloudAvailable);
}

TEST_F(TranscriptionBackendResolutionInputsTest, SettingsFlowIntoTheInputs) {
    // A regional variant such as en-GB counts as English too.
    preferences_.setSelectedLanguage(QStringLiteral("en-GB"));
    preferences_.setLocalOnlyMode(true);
    preferences_.setDantrelCloudFeatureEnabled(false);
    const auto inputs =
        TranscriptionBackendResolutionInputs::current(preferences_, std::nullopt, {});
    EXPECT_TRUE(inputs.sessionLanguageIsEnglish);
    EXPECT_TRUE(inputs.localOnlyMode);
    EXPECT_FALSE(inputs.hostedCloudAvailable);
    EXPECT_FALSE(inputs.parakeetAvailable);
}

TEST_F(TranscriptionBackendResolutionInputsTest, PlatformRecognizerPreferenceNeverResolvesToIt) {
    // An accuracy of 0.55 is too low to beat an available platform recognizer, so whisperLocal in
    // both passes shows that the empty availability value leaves the recognizer out.
    for (const auto accuracy : {std::optional<double>{}, std::optional<double>{0.55}}) {
        const auto inputs =
            TranscriptionBackendResolutionInputs::current(preferences_, accuracy, {});
        EXPECT_EQ(TranscriptionBackendRuntimeSupport::resolvedBackend(
                      TranscriptionEnginePreference::appleSpeech, inputs),
                  TranscriptionBackend::whisperLocal);
        EXPECT_EQ(TranscriptionBackendRuntimeSupport::resolvedBackend(
                      TranscriptionEnginePreference::automatic, inputs),
                  TranscriptionBackend::whisperLocal);
    }
}

} // namespace
} // namespace velmora
