/*
 * Fixes the four local model profiles, the models each one accepts and the rules for choosing
 * between them. A profile's compatible list is ordered by preference: its first entry is the
 * preferred model, and the search for the best downloaded model follows the same order. Together
 * the lists divide the catalogue, so a model ID leads to a single profile. Separate tests cover
 * the recommendation by memory and the fallback for a preferred model the catalogue does not know.
 */
#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace localModelProfileTests {

using ID = LocalModelProfile::ID;

// Keeps the order given, so tests can vary it. Each ID must exist in the catalogue, because the
// lookup result is dereferenced unchecked.
QList<WhisperModel> models(std::initializer_list<const char*> ids) {
    QList<WhisperModel> list;
    for (const char* id : ids) {
        list.append(*WhisperModelCatalog::model(id));
    }
    return list;
}

TEST(LocalModelProfileTests, FourProfilesInOrderWithTheirTexts) {
    const auto& all = LocalModelProfile::all();
    // Must stop the test on a mismatch, since the lines below index both this list and a table of
    // four rows.
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0], LocalModelProfile::fast());
    EXPECT_EQ(all[1], LocalModelProfile::balanced());
    EXPECT_EQ(all[2], LocalModelProfile::accurate());
    EXPECT_EQ(all[3], LocalModelProfile::max());

    const struct {
        ID id;
        const char* raw;
        const char* name;
        const char* summary;
        // Order matters here: the loop below expects the first entry to be the preferred model, so
        // moving an entry changes what a profile prefers.
        QStringList compatible;
    } expected[] = {
        {ID::fast,
         "fast",
         "Fast",
         "Lowest latency for quick replies and short notes.",
         {"ggml-tiny", "ggml-tiny.en"}},
        {ID::balanced,
         "balanced",
         "Balanced",
         "Recommended everyday profile for speed, size, and quality.",
         {"ggml-large-v3-turbo-q5_0", "ggml-small", "ggml-small.en", "ggml-base", "ggml-base.en"}},
        {ID::accurate,
         "accurate",
         "Accurate",
         "Higher quality for longer dictation and tougher audio.",
         {"ggml-large-v3-turbo", "ggml-medium"}},
        {ID::max,
         "max",
         "Max",
         "Largest local model when quality matters more than disk size.",
         {"ggml-large-v3"}},
    };
    for (qsizetype i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(expected[i].raw);
        EXPECT_EQ(all[i].id, expected[i].id);
        EXPECT_EQ(toRawValue(all[i].id), expected[i].raw);
        EXPECT_EQ(localModelProfileIDFromRawValue(expected[i].raw), expected[i].id);
        EXPECT_EQ(all[i].name, expected[i].name);
        EXPECT_EQ(all[i].summary, expected[i].summary);
        EXPECT_EQ(all[i].compatibleModelIDs, expected[i].compatible);
        EXPECT_EQ(all[i].preferredModelID, expected[i].compatible.first());
        // Also shows that the preferred ID is in the catalogue, as an unknown one would yield the
        // fallback model instead.
        EXPECT_EQ(all[i].preferredModel().id, expected[i].compatible.first());
    }
}

TEST(LocalModelProfileTests, EveryCatalogueModelBelongsToExactlyOneProfile) {
    for (const auto& model : WhisperModelCatalog::allModels()) {
        SCOPED_TRACE(model.id.toStdString());
        // Counting owners catches both kinds of mistake: 0 means a new catalogue model was left
        // out of the profiles, 2 means it was listed twice.
        int owners = 0;
        for (const auto& profile : LocalModelProfile::all()) {
            owners += profile.contains(model.id) ? 1 : 0;
        }
        EXPECT_EQ(owners, 1);
        EXPECT_TRUE(LocalModelProfile::profile(model.id)->contains(model.id));
    }
    // No ID and an unknown ID both give no profile, so callers must check the result before using
    // it.
    EXPECT_EQ(LocalModelProfile::profile(std::nullopt), std::nullopt);
    EXPECT_EQ(LocalModelProfile::profile(QStringLiteral("ggml-huge")), std::nullopt);
    EXPECT_FALSE(LocalModelProfile::fast().contains(std::nullopt));
}

TEST(LocalModelProfileTests, BestDownloadedModelFollowsTheProfilesOrderNotTheLists) {
    const auto balanced = LocalModelProfile::balanced();
    // The same two models are passed in both orders with the same answer, so the order of the
    // downloads has no effect.
    EXPECT_EQ(balanced.bestDownloadedModel(models({"ggml-base", "ggml-large-v3-turbo-q5_0"}))->id,
              "ggml-large-v3-turbo-q5_0");
    EXPECT_EQ(balanced.bestDownloadedModel(models({"ggml-large-v3-turbo-q5_0", "ggml-base"}))->id,
              "ggml-large-v3-turbo-q5_0");
    // Small (English) stands before Base (English) in the profile's list, so it wins although it
    // comes second here.
    EXPECT_EQ(balanced.bestDownloadedModel(models({"ggml-base.en", "ggml-small.en"}))->id,
              "ggml-small.en");
    // Downloaded models from other profiles are ignored, which gives the same result as having
    // none.
    EXPECT_EQ(balanced.bestDownloadedModel(models({"ggml-tiny", "ggml-medium"})), std::nullopt);
    EXPECT_EQ(balanced.bestDownloadedModel({}), std::nullopt);
}

TEST(LocalModelProfileTests, RecommendationFollowsMemory) {
    // The values sit on both sides of the limits: 15 GB is still balanced, 16 to 31 GB gives
    // accurate, and 32 GB or more gives max.
    const struct {
        qint64 memoryGB;
        ID profile;
    } cases[] = {
        {4, ID::balanced},  {8, ID::balanced}, {15, ID::balanced}, {16, ID::accurate},
        {31, ID::accurate}, {32, ID::max},     {96, ID::max},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.memoryGB);
        const SystemCapabilityProfile machine{
            .isAppleSilicon = true, .memoryGB = testCase.memoryGB, .logicalCPUCount = 8};
        EXPECT_EQ(LocalModelProfile::recommendedProfile(machine).id, testCase.profile);
    }
}

TEST(LocalModelProfileTests, PreferredModelMissingFromCatalogueFallsBackToTheUpgrade) {
    // Works on a changed copy, because the built-in profiles all prefer models that the catalogue
    // holds and would never reach the fallback.
    LocalModelProfile custom = LocalModelProfile::fast();
    custom.preferredModelID = QStringLiteral("ggml-retired");
    EXPECT_EQ(custom.preferredModel(), WhisperModelCatalog::preferredUpgradeModel());
}

} // namespace localModelProfileTests
} // namespace
} // namespace velmora
