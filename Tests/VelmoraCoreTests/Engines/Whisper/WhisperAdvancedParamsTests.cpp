/*
 * Checks how decoding parameters are built from stored preferences and then adjusted by a
 * reprocess profile. The fixture writes the chosen settings into a fresh store and reads them back
 * through WhisperAdvancedParams::from, so the tests cover the stored keys and value types as well
 * as the conversion. The last test needs no store and works on parameters directly.
 */
#include "VelmoraCore/Engines/Whisper/WhisperAdvancedParams.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace velmora {
namespace {

// The settings a user can change, as stored values; absent ones are not
// stored at all.
struct StoredSettings {
    // The cases below fill this field and the next by position, so their order matters. An empty
    // optional means the key is absent, which is not the same as a stored false or zero.
    std::optional<QVariant> translationEnabled{};
    std::optional<QVariant> translationTargetLanguage{};
    std::optional<QVariant> whisperTemperature{};
    std::optional<QVariant> whisperBeamSize{};
    std::optional<QVariant> whisperEntropyThreshold{};
};

class WhisperAdvancedParamsTest : public testing::Test {
protected:
    // Writes only the settings that are present, then reads them all back. The noContext argument
    // is passed straight to the conversion and never stored.
    WhisperAdvancedParams paramsFrom(const StoredSettings& settings, bool noContext = false) {
        // The counter gives each call its own file, so settings of an earlier table case cannot
        // reach a later one.
        UserDefaultsStore store(folder_.filePath(QStringLiteral("defaults-%1.json").arg(++files_)));
        const auto put = [&](const char* key, const std::optional<QVariant>& value) {
            if (value) {
                EXPECT_TRUE(store.setObject(QString::fromLatin1(key), *value)) << key;
            }
        };
        put("translationEnabled", settings.translationEnabled);
        put("translationTargetLanguage", settings.translationTargetLanguage);
        put("whisperTemperature", settings.whisperTemperature);
        put("whisperBeamSize", settings.whisperBeamSize);
        put("whisperEntropyThreshold", settings.whisperEntropyThreshold);
        return WhisperAdvancedParams::from(store, noContext);
    }

private:
    QTemporaryDir folder_;
    int files_ = 0;
};

// Default parameters and those from an empty store differ: the beam size is 0 instead of -1, and
// the target language is "en" instead of absent. Everything else stays the same, apart from
// noContext, which comes from the caller.
TEST_F(WhisperAdvancedParamsTest, DefaultsAndWhatAnEmptyPreferenceStoreGives) {
    const WhisperAdvancedParams defaults;
    EXPECT_EQ(defaults.temperature, 0.0F);
    EXPECT_EQ(defaults.beamSize, -1);
    EXPECT_EQ(defaults.entropyThreshold, 2.4F);
    EXPECT_EQ(defaults.temperatureIncrement, 0.2F);
    EXPECT_EQ(defaults.logprobThreshold, -1.0F);
    EXPECT_EQ(defaults.noSpeechThreshold, 0.6F);
    EXPECT_TRUE(defaults.suppressNonSpeechTokens);
    EXPECT_FALSE(defaults.translate);
    EXPECT_EQ(defaults.targetLanguage, std::nullopt);
    EXPECT_FALSE(defaults.noContext);
    EXPECT_EQ(defaults.initialPrompt, std::nullopt);

    WhisperAdvancedParams fromEmptyStore = defaults;
    fromEmptyStore.beamSize = 0;
    fromEmptyStore.targetLanguage = QStringLiteral("en");
    fromEmptyStore.noContext = true;
    EXPECT_EQ(paramsFrom({}, true), fromEmptyStore);
}

// Translation needs both the switch and the target "en", compared without regard to case. A
// missing target counts as "en", while a missing switch counts as off. The language name "english"
// is not accepted.
TEST_F(WhisperAdvancedParamsTest, TranslatesOnlyIntoEnglishInAnyLetterCase) {
    struct Case {
        const char* name;
        StoredSettings settings;
        bool translate;
        QString targetLanguage;
    };
    const Case cases[] = {
        {"enabled, no target", {.translationEnabled = true}, true, "en"},
        {"enabled, EN", {true, QStringLiteral("EN")}, true, "EN"},
        {"enabled, En", {true, QStringLiteral("En")}, true, "En"},
        {"enabled, German", {true, QStringLiteral("de")}, false, "de"},
        {"enabled, English by name", {true, QStringLiteral("english")}, false, "english"},
        {"disabled, English", {false, QStringLiteral("en")}, false, "en"},
        {"not stored, German", {std::nullopt, QStringLiteral("de")}, false, "de"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WhisperAdvancedParams params = paramsFrom(c.settings);
        EXPECT_EQ(params.translate, c.translate);
        // The target keeps its stored spelling, "EN" stays "EN", and is kept even when nothing is
        // translated.
        EXPECT_EQ(params.targetLanguage, c.targetLanguage);
    }
}

// Each number is converted on its own, and one that cannot be used falls back to its default
// without touching the others. Whole numbers are accepted for the fractional settings, whereas the
// text "0.5" is ignored and leaves the temperature at 0. A beam size of 5.7 becomes 5, and the
// largest 64-bit value becomes 2,147,483,647 instead of wrapping.
TEST_F(WhisperAdvancedParamsTest, ReadsTheUsersDecodingNumbersAndIgnoresWhatIsNotANumber) {
    struct Case {
        const char* name;
        StoredSettings settings;
        float temperature;
        std::int32_t beamSize;
        float entropyThreshold;
    };
    const Case cases[] = {
        {"nothing stored", {}, 0.0F, 0, 2.4F},
        {"all stored",
         {.whisperTemperature = 0.4, .whisperBeamSize = qint64(5), .whisperEntropyThreshold = 2.8},
         0.4F,
         5,
         2.8F},
        {"whole numbers",
         {.whisperTemperature = qint64(1), .whisperEntropyThreshold = qint64(3)},
         1.0F,
         0,
         3.0F},
        {"texts are not numbers",
         {.whisperTemperature = QStringLiteral("0.5"),
          .whisperEntropyThreshold = QStringLiteral("3.1")},
         0.0F,
         0,
         2.4F},
        {"a fractional beam size is truncated", {.whisperBeamSize = 5.7}, 0.0F, 5, 2.4F},
        {"a beam size beyond 32 bits is clamped",
         {.whisperBeamSize = std::numeric_limits<qint64>::max()},
         0.0F,
         std::numeric_limits<std::int32_t>::max(),
         2.4F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WhisperAdvancedParams params = paramsFrom(c.settings);
        EXPECT_EQ(params.temperature, c.temperature);
        EXPECT_EQ(params.beamSize, c.beamSize);
        EXPECT_EQ(params.entropyThreshold, c.entropyThreshold);
        // Not for the user to change.
        EXPECT_EQ(params.temperatureIncrement, 0.2F);
        EXPECT_EQ(params.logprobThreshold, -1.0F);
        EXPECT_EQ(params.noSpeechThreshold, 0.6F);
        EXPECT_TRUE(params.suppressNonSpeechTokens);
        EXPECT_EQ(params.initialPrompt, std::nullopt);
        EXPECT_FALSE(params.noContext);
    }
}

// Applying a profile can only switch noContext on. The whole structs are compared, so the beam
// size and the prompt must come through unchanged.
TEST(WhisperAdvancedParamsApplyingTest, OnlyAResetBetweenSpeechRegionsDropsTheContext) {
    const WhisperAdvancedParams base{.beamSize = 5, .initialPrompt = QStringLiteral("Dantrel")};
    // Only the policy varies between the profiles; the result is wrapped because applying takes an
    // optional, where no profile means no change.
    const auto profileWith = [](TranscriptionDecoderContextPolicy policy) {
        TranscriptionReprocessProfile profile;
        profile.id = QStringLiteral("retry");
        profile.decoderContextPolicy = policy;
        return std::optional(profile);
    };

    WhisperAdvancedParams withoutContext = base;
    withoutContext.noContext = true;
    EXPECT_EQ(
        base.applying(profileWith(TranscriptionDecoderContextPolicy::resetBetweenSpeechRegions)),
        withoutContext);
    EXPECT_EQ(base.applying(profileWith(TranscriptionDecoderContextPolicy::backendDefault)), base);
    EXPECT_EQ(base.applying(std::nullopt), base);
    // Never turns the context back on.
    EXPECT_EQ(withoutContext.applying(std::nullopt), withoutContext);
}

} // namespace
} // namespace velmora
