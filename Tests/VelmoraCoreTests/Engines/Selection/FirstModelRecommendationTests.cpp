/*
 * Checks which model a new user is advised to download and which profile goes with it. The advice
 * is built from a machine description, then asked what a chosen profile would download and how to
 * word that. The expected models come from the catalogue, so a change there can require new values
 * here.
 */
#include "VelmoraCore/Engines/Selection/FirstModelRecommendation.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace firstModelRecommendationTests {

using ID = LocalModelProfile::ID;

// Holds processor type and core count fixed, so that memory is the one thing that varies between
// cases.
SystemCapabilityProfile machineWith(qint64 memoryGB) {
    return {.isAppleSilicon = true, .memoryGB = memoryGB, .logicalCPUCount = 8};
}

TEST(FirstModelRecommendationTests, TheCataloguesFirstModelAndTheProfileThatUsesIt) {
    // Memory moves the model from Base at 4 GB to Small at 8 GB, and it stays there up to 64 GB.
    // The profile stays balanced throughout, unlike LocalModelProfile::recommendedProfile, which
    // already gives accurate at 16 GB.
    const struct {
        qint64 memoryGB;
        const char* model;
        ID profile;
        const char* download;
    } cases[] = {
        {4, "ggml-base", ID::balanced, "Base (142 MB)"},
        {8, "ggml-small", ID::balanced, "Small (466 MB)"},
        {16, "ggml-small", ID::balanced, "Small (466 MB)"},
        {64, "ggml-small", ID::balanced, "Small (466 MB)"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.memoryGB);
        const SystemCapabilityProfile machine = machineWith(testCase.memoryGB);
        const FirstModelRecommendation recommendation =
            FirstModelRecommendation::forMachine(machine);
        EXPECT_EQ(recommendation.model, WhisperModelCatalog::recommendedFirstModel(machine));
        EXPECT_EQ(recommendation.model.id, QString::fromLatin1(testCase.model));
        EXPECT_EQ(recommendation.profile.id, testCase.profile);
        EXPECT_EQ(recommendation.modelNameWithSize(), QString::fromUtf8(testCase.download));
    }
}

TEST(FirstModelRecommendationTests, OnlyTheRecommendedProfileDownloadsTheRecommendedModel) {
    const FirstModelRecommendation recommendation =
        FirstModelRecommendation::forMachine(machineWith(16));
    // The balanced profile's own preferred model is ggml-large-v3-turbo-q5_0, so ggml-small shows
    // that the recommendation overrides it. The other profiles keep their own preferred model.
    EXPECT_EQ(recommendation.modelToDownload(LocalModelProfile::balanced()).id, "ggml-small");
    for (const LocalModelProfile& other :
         {LocalModelProfile::fast(), LocalModelProfile::accurate(), LocalModelProfile::max()}) {
        EXPECT_EQ(recommendation.modelToDownload(other), other.preferredModel())
            << other.name.toStdString();
    }
}

TEST(FirstModelRecommendationTests, AProfileSaysPlainlyWhichModelItUses) {
    // The model is passed separately from the profile, so the sentence can name Small although
    // Balanced prefers another model.
    EXPECT_EQ(FirstModelRecommendation::profileUses(LocalModelProfile::balanced(),
                                                    *WhisperModelCatalog::model("ggml-small")),
              QStringLiteral("Balanced uses Small (466 MB)."));
    EXPECT_EQ(
        FirstModelRecommendation::profileUses(LocalModelProfile::accurate(),
                                              *WhisperModelCatalog::model("ggml-large-v3-turbo")),
        QStringLiteral("Accurate uses Large V3 Turbo (1.5 GB)."));
}

} // namespace firstModelRecommendationTests
} // namespace
} // namespace velmora
