/*
 * Pins the fixed values behind the model variants and the synthesis stages. Each test compares the
 * lookup functions with a table written out here, so a renamed folder, voice or bundle fails until
 * the table is changed as well. Names are also converted back from their raw values, for every
 * variant and for one stage.
 */
#include "Kestrune/TTS/KokoroAne/KokoroAneStage.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneVariant.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(KokoroAneVariantTests, VariantsAndTheirAssets) {
    struct Case {
        KokoroAneVariant variant;
        const char* rawValue;
        Repo repo;
        const char* folder;
        bool voicesSubdir;
        const char* voice;
    };
    const Case cases[] = {
        {KokoroAneVariant::english, "english", Repo::kokoroAne, "ANE", false, "af_heart"},
        {KokoroAneVariant::mandarin, "mandarin", Repo::kokoroAneZh, "ANE-zh", true, "zf_001"},
        {KokoroAneVariant::japanese, "japanese", Repo::kokoroAneJa, "ANE-ja", true, "jf_alpha"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toRawValue(c.variant), c.rawValue);
        EXPECT_EQ(kokoroAneVariantFromRawValue(c.rawValue), c.variant);
        EXPECT_EQ(repo(c.variant), c.repo);
        EXPECT_EQ(subPath(repo(c.variant)), c.folder);
        EXPECT_EQ(useVoicesSubdir(c.variant), c.voicesSubdir);
        EXPECT_EQ(defaultVoice(c.variant), c.voice);
    }
    // The lookup is case-sensitive: a capital letter gives nullopt, not a fallback variant.
    EXPECT_EQ(kokoroAneVariantFromRawValue("English"), std::nullopt);
    EXPECT_EQ(kokoroAneVariantFromRawValue(""), std::nullopt);
}

TEST(KokoroAneVariantTests, StagesInChainOrder) {
    const char* bundles[] = {"KokoroAlbert.mlmodelc",    "KokoroPostAlbert.mlmodelc",
                             "KokoroAlignment.mlmodelc", "KokoroProsody.mlmodelc",
                             "KokoroNoise_v2.mlmodelc",  "KokoroVocoder.mlmodelc",
                             "KokoroTail.mlmodelc"};
    const char* names[] = {"albert", "postAlbert", "alignment", "prosody",
                           "noise",  "vocoder",    "tail"};
    // This has to be fatal: the loop indexes two tables of seven entries by the same i, and an
    // eighth stage would read past their ends.
    ASSERT_EQ(allKokoroAneStages.size(), 7u);
    for (std::size_t i = 0; i < allKokoroAneStages.size(); ++i) {
        // Comparing by position pins the order too, so swapping two stages fails even though all
        // names are still present.
        EXPECT_EQ(toRawValue(allKokoroAneStages[i]), names[i]);
        EXPECT_EQ(bundleName(allKokoroAneStages[i]), bundles[i]);
    }
    EXPECT_EQ(kokoroAneStageFromRawValue("postAlbert"), KokoroAneStage::postAlbert);
    EXPECT_EQ(kokoroAneStageFromRawValue("PostAlbert"), std::nullopt);
}

} // namespace
} // namespace kestrune
