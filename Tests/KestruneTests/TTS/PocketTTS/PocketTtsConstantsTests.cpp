/*
 * Pins the PocketTTS constants, language table, model placements, precision names and error texts
 * to exact values. The raw strings are checked in both directions, because parsing and printing
 * must agree and a near miss must yield nullopt instead of a default. The tests share no state and
 * need no order.
 */
#include "Kestrune/TTS/PocketTTS/PocketTTSError.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsConstants.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsLanguage.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsModelPlacement.h"
#include "Kestrune/TTS/PocketTTS/PocketTtsPrecision.h"

#include <gtest/gtest.h>

#include <bit>

namespace kestrune {
namespace {

TEST(PocketTtsConstantsTests, FloatingPointConstantsAreExact) {
    EXPECT_EQ(PocketTtsConstants::temperature, static_cast<float>(0.7));
    // Comparing the bits catches a constant that merely prints as 0.7: 0x3F333333 is the float
    // nearest to the double 0.7.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(PocketTtsConstants::temperature), 0x3F333333u);
    EXPECT_EQ(PocketTtsConstants::eosThreshold, -4.0f);
    // One frame must last 80 milliseconds, so neither the frame size nor the sample rate can
    // change alone.
    EXPECT_EQ(PocketTtsConstants::samplesPerFrame * 1000 / PocketTtsConstants::audioSampleRate, 80);
    EXPECT_EQ(PocketTtsConstants::defaultVoice, "alba");
    EXPECT_EQ(PocketTtsConstants::defaultModelsSubdirectory, "Models");
}

TEST(PocketTtsConstantsTests, LanguagesMatchTheirRawValuesExactly) {
    ASSERT_EQ(allPocketTtsLanguages.size(), 10u);
    EXPECT_EQ(allPocketTtsLanguages.front(), PocketTtsLanguage::english);
    EXPECT_EQ(allPocketTtsLanguages.back(), PocketTtsLanguage::spanish24L);
    for (const PocketTtsLanguage language : allPocketTtsLanguages) {
        EXPECT_EQ(pocketTtsLanguageFromRawValue(toRawValue(language)), language);
        // The layer count follows the suffix of the raw value: "french_24l" has 24 layers, while
        // "english" has 6.
        const bool large = toRawValue(language).ends_with("_24l");
        EXPECT_EQ(transformerLayers(language), large ? 24 : 6) << toRawValue(language);
    }
    EXPECT_EQ(pocketTtsLanguageFromRawValue("french_24l"), PocketTtsLanguage::french24L);
    // Matching is exact: a missing suffix, a capital letter, a trailing space and the empty string
    // each give nullopt.
    for (const char* notALanguage : {"french", "French_24l", "english ", "", "french_24L"}) {
        EXPECT_EQ(pocketTtsLanguageFromRawValue(notALanguage), std::nullopt) << notALanguage;
    }
    EXPECT_EQ(repoSubdirectory(PocketTtsLanguage::portuguese24L), "v2.1/portuguese_24l");
    EXPECT_EQ(transformerLayers(PocketTtsLanguage::portuguese24L), 24);
    EXPECT_EQ(repoSubdirectory(PocketTtsLanguage::english), "v2.1/english");
}

TEST(PocketTtsConstantsTests, PlacementsAndPrecisions) {
    EXPECT_EQ(pocketTtsModelPlacementFromRawValue("ane-state"), PocketTtsModelPlacement::aneState);
    EXPECT_EQ(pocketTtsModelPlacementFromRawValue("gpu"), PocketTtsModelPlacement::gpu);
    EXPECT_EQ(pocketTtsModelPlacementFromRawValue("ane"), PocketTtsModelPlacement::ane);
    // The hyphenated lower-case form is required, so the enumerator's own spelling "aneState" is
    // not accepted either.
    for (const char* notAPlacement : {"ANE", "Ane", "ane_state", "aneState", ""}) {
        EXPECT_EQ(pocketTtsModelPlacementFromRawValue(notAPlacement), std::nullopt)
            << notAPlacement;
    }
    EXPECT_EQ(toRawValue(PocketTtsModelPlacement::aneState), "ane-state");
    EXPECT_EQ(name(PocketTtsPrecision::fp16), "fp16");
    EXPECT_EQ(name(PocketTtsPrecision::int8), "int8");
}

TEST(PocketTtsConstantsTests, ErrorsDescribeThemselvesLikeTheSharedSynthesisError) {
    const PocketTTSError notLoaded =
        PocketTTSError::modelNotFound("PocketTTS constants not loaded");
    // what() wraps the payload in a sentence, which is why "not" appears twice here, while text()
    // returns the payload unchanged.
    EXPECT_STREQ(notLoaded.what(), "Model PocketTTS constants not loaded not found");
    EXPECT_EQ(notLoaded.errorCase(), PocketTTSError::Case::modelNotFound);
    EXPECT_EQ(notLoaded.text(), "PocketTTS constants not loaded");
    EXPECT_STREQ(PocketTTSError::downloadFailed("x").what(), "Download failed: x");
    EXPECT_STREQ(PocketTTSError::corruptedModel("m").what(), "Model m is corrupted");
    EXPECT_STREQ(PocketTTSError::processingFailed("y").what(), "Processing failed: y");
}

} // namespace
} // namespace kestrune
