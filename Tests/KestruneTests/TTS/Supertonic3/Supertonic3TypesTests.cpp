/*
 * Pins the public values of the engine's small types: languages, limits, quantizations, vector
 * estimators and voices. Many of these are strings or numbers that other code and stored files
 * depend on, so a failure here means that a visible value or an order has changed. The lookups
 * return an empty optional for unknown input, and except for the lookup by voice name they are
 * case-sensitive.
 */
#include "Kestrune/TTS/Supertonic3/Supertonic3Constants.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Quantization.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3VectorEstimator.h"
#include "Kestrune/TTS/Supertonic3/Supertonic3Voice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace supertonic3TypesTests {

using Q = Supertonic3Quantization;
using VE = Supertonic3VectorEstimator;

TEST(Supertonic3TypesTests, LanguagesAreTheThirtyTwoInTheirOrderWithKoreanAndJapaneseAsCJK) {
    namespace C = Supertonic3Constants;
    // ElementsAre compares position by position, so a reordered, added or dropped language fails
    // as well.
    EXPECT_THAT(
        std::vector<std::string_view>(C::availableLanguages.begin(), C::availableLanguages.end()),
        testing::ElementsAre("en", "ko", "ja", "ar", "bg", "cs", "da", "de", "el", "es", "et", "fi",
                             "fr", "hi", "hr", "hu", "id", "it", "lt", "lv", "nl", "pl", "pt", "ro",
                             "ru", "sk", "sl", "sv", "tr", "uk", "vi", "na"));
    EXPECT_TRUE(C::isCJKLanguage("ko"));
    EXPECT_TRUE(C::isCJKLanguage("ja"));
    EXPECT_FALSE(C::isCJKLanguage("JA"));
    EXPECT_FALSE(C::isCJKLanguage("en"));
    // "na" is an accepted entry of the list like the others, whereas "zh" is absent from it and so
    // refused.
    EXPECT_TRUE(C::isAvailableLanguage("na"));
    EXPECT_FALSE(C::isAvailableLanguage("EN"));
    EXPECT_FALSE(C::isAvailableLanguage("zh"));
    // The CJK limit is the lower of the two, and both stay well below the fixed text length of
    // 128.
    EXPECT_EQ(C::maxChunkLengthLatin, 70);
    EXPECT_EQ(C::maxChunkLengthCJK, 57);
    EXPECT_EQ(C::textTFixed, 128);
    EXPECT_EQ(C::defaultTotalSteps, 8);
    // Compared with a tolerance of a few units in the last place, as decimal fractions such as
    // 1.05 have no exact float value.
    EXPECT_FLOAT_EQ(C::defaultSpeed, 1.05F);
    EXPECT_FLOAT_EQ(C::defaultSilenceDuration, 0.3F);
}

TEST(Supertonic3TypesTests, QuantizationsReadTheirExactRawValuesOnly) {
    EXPECT_EQ(toRawValue(Q::int8), "int8");
    EXPECT_EQ(toRawValue(Q::int6), "int6");
    EXPECT_EQ(toRawValue(Q::int4), "int4");
    EXPECT_EQ(supertonic3QuantizationFromRawValue("int6"), Q::int6);
    // No case folding and no fallback: a wrong case is as unknown as a name that does not exist.
    EXPECT_EQ(supertonic3QuantizationFromRawValue("INT6"), std::nullopt);
    EXPECT_EQ(supertonic3QuantizationFromRawValue("int2"), std::nullopt);
}

TEST(Supertonic3TypesTests,
     VectorEstimatorsNameTheirDownloadVariantAndCompareByCaseAndQuantization) {
    EXPECT_EQ(VE::defaultValue(), VE::aneBucketed(Q::int4));
    // The variant is a prefix for the kind, "ane-" or "dyn-", followed by the quantization's raw
    // value. The half-precision estimator has no quantization and yields no variant, which is
    // different from an empty string.
    const struct {
        VE estimator;
        std::optional<std::string> variant;
    } variants[] = {
        {VE::defaultValue(), "ane-int4"},   {VE::dynamic(Q::int6), "dyn-int6"},
        {VE::dynamic(Q::int8), "dyn-int8"}, {VE::aneBucketed(Q::int8), "ane-int8"},
        {VE::fp16Dynamic(), std::nullopt},
    };
    for (const auto& [estimator, variant] : variants) {
        EXPECT_EQ(estimator.downloadVariant(), variant);
    }
    // Equality needs both parts to agree: here the quantization is the same and the kind differs,
    // on the next line the reverse.
    EXPECT_NE(VE::dynamic(Q::int8), VE::aneBucketed(Q::int8));
    EXPECT_NE(VE::dynamic(Q::int8), VE::dynamic(Q::int4));
    EXPECT_EQ(VE::fp16Dynamic(), VE::fp16Dynamic());
    EXPECT_NE(VE::fp16Dynamic(), VE::dynamic(Q::int8));
}

TEST(Supertonic3TypesTests, VoicesAreFoundByNameInEitherCaseButByRawValueExactly) {
    EXPECT_EQ(allSupertonic3Voices.size(), 10U);
    EXPECT_EQ(defaultSupertonic3Voice, Supertonic3Voice::m1);
    // Paired by index with allSupertonic3Voices, so this also fixes the order: F1 to F5, then M1
    // to M5.
    const char* const rawValues[] = {"F1", "F2", "F3", "F4", "F5", "M1", "M2", "M3", "M4", "M5"};
    for (std::size_t index = 0; index < allSupertonic3Voices.size(); ++index) {
        EXPECT_EQ(toRawValue(allSupertonic3Voices[index]), rawValues[index]);
    }
    EXPECT_EQ(supertonic3VoiceFromName("m3"), Supertonic3Voice::m3);
    EXPECT_EQ(supertonic3VoiceFromName("M3"), Supertonic3Voice::m3);
    EXPECT_EQ(supertonic3VoiceFromName("f2"), Supertonic3Voice::f2);
    EXPECT_EQ(supertonic3VoiceFromName("x1"), std::nullopt);
    // The raw value is the upper-case form alone; "m3" is found by name above but not here.
    EXPECT_EQ(supertonic3VoiceFromRawValue("M3"), Supertonic3Voice::m3);
    EXPECT_EQ(supertonic3VoiceFromRawValue("m3"), std::nullopt);
    EXPECT_EQ(supertonic3VoiceFromRawValue("f2"), std::nullopt);
    // The result includes the folder and is relative to the model folder.
    EXPECT_EQ(fileName(Supertonic3Voice::f1), "voice_styles/F1.json");
    EXPECT_EQ(fileName(Supertonic3Voice::m5), "voice_styles/M5.json");
}

} // namespace supertonic3TypesTests
} // namespace kestrune
