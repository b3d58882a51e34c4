/*
 * Pins the pure decisions behind the onboarding engine step: which parts are shown for a given
 * state, and the exact wording and percentages put in them. Each test passes plain values or
 * catalogue models straight to the rule functions and compares the result, so no view, engine or
 * download is involved. The tests share no state and can run in any order. Catalogue entries feed
 * several of them, so a change to a model's name, size or rating shows up here as a changed
 * string.
 */
#include "Velmora/Views/Onboarding/Engine/OnboardingEngineRules.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Preference = OnboardingBackendPreference;
using OnboardingEngineRules::Inputs;
using OnboardingEngineRules::Sections;

TEST(OnboardingEngineRulesTest, AccuracyRoundsHalvesAwayFromZero) {
    // 0.125 is the telling row: it is exact in binary, so times 100 it is a true tie at 12.5,
    // which gives 13 here but 12 under round-half-to-even. 0.375 gives 38 under either rule.
    const std::pair<double, int> cases[] = {
        {0.125, 13}, {0.82, 82}, {0.0, 0}, {1.0, 100}, {0.004, 0}, {0.375, 38},
    };
    for (const auto& [rating, percent] : cases) {
        SCOPED_TRACE(rating);
        EXPECT_EQ(OnboardingEngineRules::accuracyPercent(rating), percent);
    }
    WhisperModel model = *WhisperModelCatalog::model(QStringLiteral("ggml-small"));
    // Changes a local copy whose catalogue rating gives 82%, so the 13% below proves that the
    // detail line rounds the same way as accuracyPercent.
    model.accuracyRating = 0.125;
    EXPECT_EQ(OnboardingEngineRules::modelDetail(model),
              QStringLiteral("466 MB · 13% accuracy · Works offline after download"));
}

TEST(OnboardingEngineRulesTest, TheMenuOffersTheWholeCatalogueWithSizeAndAccuracy) {
    struct Row {
        const char* id;
        const char* entry;
        const char* detail;
    };
    // Rows stand in catalogue order, since the loop pairs them by index; adding, removing or
    // moving a model means editing this table too.
    const Row rows[] = {
        {"ggml-tiny", "Tiny — 75 MB", "75 MB · 55%"},
        {"ggml-tiny.en", "Tiny (English) — 75 MB", "75 MB · 60%"},
        {"ggml-base", "Base — 142 MB", "142 MB · 70%"},
        {"ggml-base.en", "Base (English) — 142 MB", "142 MB · 75%"},
        {"ggml-small", "Small — 466 MB", "466 MB · 82%"},
        {"ggml-small.en", "Small (English) — 466 MB", "466 MB · 85%"},
        {"ggml-medium", "Medium — 1.5 GB", "1.5 GB · 90%"},
        {"ggml-large-v3-turbo", "Large V3 Turbo — 1.5 GB", "1.5 GB · 95%"},
        {"ggml-large-v3-turbo-q5_0", "Large V3 Turbo (Q5) — 547 MB", "547 MB · 93%"},
        {"ggml-large-v3", "Large V3 — 2.9 GB", "2.9 GB · 98%"},
    };
    const QList<WhisperModel>& catalogue = WhisperModelCatalog::allModels();
    // Must be an ASSERT: the loop runs to the catalogue's size, and a longer catalogue would read
    // past the end of rows.
    ASSERT_EQ(catalogue.size(), std::size(rows));
    for (qsizetype index = 0; index < catalogue.size(); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(catalogue[index].id, QString::fromLatin1(row.id));
        EXPECT_EQ(OnboardingEngineRules::menuEntry(catalogue[index]), QString::fromUtf8(row.entry));
        EXPECT_EQ(OnboardingEngineRules::modelDetail(catalogue[index]),
                  QString::fromUtf8(row.detail) +
                      QStringLiteral(" accuracy · Works offline after download"));
    }
}

TEST(OnboardingEngineRulesTest, TheUpgradeHintNamesAnyOtherModelThanTheShownOne) {
    const WhisperModel small = *WhisperModelCatalog::model(QStringLiteral("ggml-small"));
    const WhisperModel base = *WhisperModelCatalog::model(QStringLiteral("ggml-base"));
    // The hint depends on the two models differing, not on rating: Small at 82% still points to
    // Base at 70%.
    EXPECT_EQ(OnboardingEngineRules::upgradeHint(small, base),
              QStringLiteral("You can upgrade to Base later in Settings"))
        << "shown even when the upgrade is the less accurate one";
    EXPECT_EQ(OnboardingEngineRules::upgradeHint(base, base), std::nullopt);
}

TEST(OnboardingEngineRulesTest, EachStateShowsItsParts) {
    struct Case {
        const char* name;
        Inputs inputs;
        Sections expected;
    };
    // Flags left out keep their defaults, and whole Sections are compared, so a part that appears
    // unexpectedly fails as surely as a missing one. The setup note and error row go with the
    // model card: with hosted or own keys chosen, a download error shows nothing. The own-keys
    // link follows cloudChoiceAvailable, even while automatic is selected.
    const Case cases[] = {
        {"nothing offered but this computer, no model",
         {.selection = Preference::automatic},
         {.cloudNote = true, .modelCard = true, .setupNote = true}},
        {"a model installed and a download error",
         {.selection = Preference::automatic, .hasDownloadedModel = true, .hasDownloadError = true},
         {.cloudNote = true, .modelCard = true, .errorRow = true}},
        {"hosted offered, signed out, hosted chosen",
         {.selection = Preference::hostedCloud, .hostedRouteOffered = true},
         {.hostedCard = true, .hostedDetails = true}},
        {"hosted chosen and signed in, error and no model hidden",
         {.selection = Preference::hostedCloud,
          .hostedRouteOffered = true,
          .isSignedIn = true,
          .hasDownloadError = true},
         {.hostedCard = true, .hostedDetails = true, .signedInLabel = true}},
        {"own keys chosen",
         {.selection = Preference::cloud, .cloudChoiceAvailable = true, .hasDownloadError = true},
         {.ownKeysLink = true}},
        {"own keys offered, automatic chosen",
         {.selection = Preference::automatic, .cloudChoiceAvailable = true},
         {.ownKeysLink = true, .modelCard = true, .setupNote = true}},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        EXPECT_EQ(OnboardingEngineRules::sections(example.inputs), example.expected);
    }
}

TEST(OnboardingEngineRulesTest, TextsFollowTheInstalledModelsAndThePlatformRecognizer) {
    EXPECT_EQ(OnboardingEngineRules::automaticCardLabel(false),
              QStringLiteral("Whisper on this computer"));
    EXPECT_EQ(OnboardingEngineRules::automaticCardSubtitle(false, false),
              QStringLiteral("Install a local model before first dictation"));
    EXPECT_EQ(OnboardingEngineRules::automaticCardSubtitle(true, false),
              QStringLiteral("Whisper model ready"));
    // The first flag is an installed Whisper model, the second the platform recognizer; with both
    // set, the Whisper text wins.
    EXPECT_EQ(OnboardingEngineRules::automaticCardSubtitle(true, true),
              QStringLiteral("Whisper model ready"));
    EXPECT_EQ(OnboardingEngineRules::automaticCardSubtitle(false, true),
              QStringLiteral("Platform recognizer ready; Whisper model optional"));
    EXPECT_EQ(OnboardingEngineRules::setupNote(false),
              QStringLiteral("Setup won’t finish until at least one Whisper model is installed."));
    EXPECT_EQ(OnboardingEngineRules::headerBody(false),
              QStringLiteral("Download one small Whisper model now so your first dictation works "
                             "on this computer without sending audio to a provider."));
}

} // namespace
} // namespace velmora
