/*
 * Checks the language table, the decoder prompt and the audio window sizes of the configuration.
 * The language list ties the first tests together: the rows must match it in order, a prompt is
 * built for each of its entries, and the same list fills the hash set. The window checks relate
 * the sizes to seconds and sample rate.
 */
#include "Kestrune/ASR/Cohere/CohereAsrConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace kestrune {
namespace {
namespace cohereAsrConfigTests {

using Language = CohereAsrConfig::Language;

TEST(CohereAsrConfigTests, LanguagesReadTheirExactCodesOnly) {
    EXPECT_EQ(cohereLanguageFromRawValue("en"), Language::english);
    EXPECT_EQ(cohereLanguageFromRawValue("el"), Language::greek);
    // Matching is exact: no case folding, no region suffix, no trimming and no full names.
    for (const char* notACode : {"EN", "En", "en-US", "en_GB", "", " en", "english"}) {
        EXPECT_EQ(cohereLanguageFromRawValue(notACode), std::nullopt) << notACode;
    }
}

TEST(CohereAsrConfigTests, EveryLanguageHasItsTableEntryAndReadsBack) {
    struct Row {
        Language language;
        const char* code;
        const char* name;
        std::int32_t tag;
    };
    const Row rows[] = {
        {Language::english, "en", "English", 62},
        {Language::french, "fr", "French", 69},
        {Language::german, "de", "German", 76},
        {Language::spanish, "es", "Spanish", 169},
        {Language::italian, "it", "Italian", 97},
        {Language::portuguese, "pt", "Portuguese", 149},
        {Language::dutch, "nl", "Dutch", 60},
        {Language::polish, "pl", "Polish", 148},
        {Language::greek, "el", "Greek", 77},
        {Language::arabic, "ar", "Arabic", 28},
        {Language::japanese, "ja", "Japanese", 98},
        {Language::chinese, "zh", "Chinese", 50},
        {Language::vietnamese, "vi", "Vietnamese", 194},
        {Language::korean, "ko", "Korean", 110},
    };
    // Stops here on a different count, since the loop uses one index for both lists. A language
    // added to allLanguages therefore needs a row at the same place.
    ASSERT_EQ(std::size(rows), CohereAsrConfig::allLanguages.size());
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        EXPECT_EQ(CohereAsrConfig::allLanguages[index], row.language) << row.code;
        EXPECT_EQ(toRawValue(row.language), row.code);
        EXPECT_EQ(englishName(row.language), row.name);
        EXPECT_EQ(tokenId(row.language), row.tag);
        EXPECT_EQ(cohereLanguageFromRawValue(row.code), row.language);
    }
}

TEST(CohereAsrConfigTests, PromptSelectsTheLanguageTwiceAmongTheFixedTokens) {
    // Positions 4 and 5 hold the language token, 62 for English; the other eight stay fixed. For
    // French both become 69, its tag in the table above.
    const CohereAsrConfig::PromptSequence english{13764, 7, 4, 16, 62, 62, 5, 9, 11, 13};
    EXPECT_EQ(promptSequence(Language::english), english);
    for (const Language language : CohereAsrConfig::allLanguages) {
        CohereAsrConfig::PromptSequence expected = english;
        expected[4] = expected[5] = tokenId(language);
        EXPECT_EQ(promptSequence(language), expected) << toRawValue(language);
    }
}

TEST(CohereAsrConfigTests, LanguagesHashByTheirCodes) {
    std::unordered_set<Language> languages(CohereAsrConfig::allLanguages.begin(),
                                           CohereAsrConfig::allLanguages.end());
    // The set drops duplicates, so 14 also shows that no language is listed twice.
    EXPECT_EQ(languages.size(), 14U);
    EXPECT_EQ(std::hash<Language>{}(Language::korean), std::hash<std::string_view>{}("ko"));
}

TEST(CohereAsrConfigTests, WindowGeometryFollowsFromTheSeconds) {
    // The seconds are floats, so the integer sizes are converted before comparing.
    EXPECT_EQ(float(CohereAsrConfig::maxSamples),
              CohereAsrConfig::maxAudioSeconds * float(CohereAsrConfig::sampleRate));
    // Windows that start one hop apart thus share exactly the overlap.
    EXPECT_EQ(CohereAsrConfig::chunkHopSeconds + CohereAsrConfig::chunkOverlapSeconds,
              CohereAsrConfig::maxAudioSeconds);
    EXPECT_EQ(float(CohereAsrConfig::hopSamples),
              CohereAsrConfig::chunkHopSeconds * float(CohereAsrConfig::sampleRate));
    // Integer division: a remainder shorter than one hop adds no frame.
    EXPECT_EQ(CohereAsrConfig::maxSamples / CohereAsrConfig::MelSpec::hopLength,
              CohereAsrConfig::windowMelFrames);
}

} // namespace cohereAsrConfigTests
} // namespace
} // namespace kestrune
