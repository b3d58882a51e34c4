/*
 * Checks how the model picker derives its state from three inputs: the active model's ID, the
 * downloaded models and a flag for the experimental engine. Downloaded models decide which
 * profiles are offered, and the active ID selects a model only if it is among them. The selected
 * profile then follows from the selected model. Engine options are worked out apart from the
 * models, and listing an engine does not make it selectable.
 */
#include "VelmoraCore/Engines/Selection/LocalModelPickerState.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using ID = LocalModelProfile::ID;

// Keeps the order given, which the ordering test relies on. The lookup result is dereferenced
// unchecked, so pass only IDs that the catalogue holds.
QList<WhisperModel> models(std::initializer_list<const char*> ids) {
    QList<WhisperModel> list;
    for (const char* id : ids) {
        list.append(*WhisperModelCatalog::model(id));
    }
    return list;
}

// Reduces profiles to their IDs, so a comparison covers which profiles are present and in what
// order.
QList<ID> ids(const QList<LocalModelProfile>& profiles) {
    QList<ID> list;
    for (const auto& profile : profiles) {
        list.append(profile.id);
    }
    return list;
}

TEST(LocalModelPickerStateTests, NothingDownloadedAsksForADownload) {
    // An active ID is given on purpose: a remembered model that is no longer downloaded must not
    // count as selected.
    const LocalModelPickerState state(QStringLiteral("ggml-small"), {}, false);
    EXPECT_TRUE(state.needsDownload());
    EXPECT_TRUE(state.availableProfiles.isEmpty());
    EXPECT_EQ(state.selectedModel, std::nullopt);
    EXPECT_EQ(state.selectedModelID(), std::nullopt);
    EXPECT_EQ(state.selectedProfileID(), std::nullopt);
    EXPECT_EQ(state.selectedModelDisplayName(), "No model downloaded");
    EXPECT_EQ(state.selectedProfileDisplayName(), "No profile downloaded");
}

TEST(LocalModelPickerStateTests, SingleEnglishModelSelectsItsProfile) {
    const LocalModelPickerState state(QStringLiteral("ggml-small.en"), models({"ggml-small.en"}),
                                      false);
    EXPECT_FALSE(state.needsDownload());
    EXPECT_EQ(ids(state.availableProfiles), QList<ID>{ID::balanced});
    EXPECT_EQ(state.selectedModelID(), "ggml-small.en");
    EXPECT_EQ(state.selectedModelDisplayName(), "Small (English)");
    EXPECT_EQ(state.selectedProfileID(), ID::balanced);
    EXPECT_EQ(state.selectedProfileDisplayName(), "Balanced");
    // model() answers for a profile and not for the selection. Balanced has a downloaded model,
    // while Fast has none and gives nullopt.
    EXPECT_EQ(state.model(ID::balanced)->id, "ggml-small.en");
    EXPECT_EQ(state.model(ID::fast), std::nullopt);
}

TEST(LocalModelPickerStateTests, ProfilesFollowProfileOrderAndSelectionNeedNotBeTheBest) {
    // ggml-base is active and belongs to Balanced, so Balanced is selected, yet
    // model(ID::balanced) returns ggml-large-v3-turbo-q5_0 because the profile ranks it higher.
    // Accurate is missing since neither of its models is in the list.
    const LocalModelPickerState state(
        QStringLiteral("ggml-base"),
        models({"ggml-large-v3", "ggml-base", "ggml-tiny", "ggml-large-v3-turbo-q5_0"}), false);
    EXPECT_EQ(ids(state.availableProfiles), (QList<ID>{ID::fast, ID::balanced, ID::max}));
    EXPECT_EQ(state.selectedProfileID(), ID::balanced);
    EXPECT_EQ(state.model(ID::balanced)->id, "ggml-large-v3-turbo-q5_0");
    // Models keep the order they were passed in, whereas the profiles above are sorted into
    // profile order.
    EXPECT_EQ(state.availableModels.first().id, "ggml-large-v3");
}

TEST(LocalModelPickerStateTests, ActiveModelThatIsNotDownloadedSelectsNothing) {
    // Covers an active model that is not downloaded and no active model at all; both leave the
    // selection empty.
    for (const auto& active : {std::optional<QString>("ggml-medium"), std::optional<QString>()}) {
        const LocalModelPickerState state(active, models({"ggml-tiny"}), false);
        EXPECT_EQ(state.selectedModel, std::nullopt);
        EXPECT_EQ(state.selectedProfile, std::nullopt);
        // The text differs from the "No model downloaded" case because ggml-tiny is available here
        // and merely not chosen.
        EXPECT_EQ(state.selectedModelDisplayName(), "No model selected");
        EXPECT_EQ(state.selectedProfileDisplayName(), "No profile downloaded");
    }
}

TEST(LocalModelPickerStateTests, ExperimentalEngineIsListedButNeverSelectable) {
    const LocalModelPickerState plain(std::nullopt, {}, false);
    EXPECT_EQ(plain.localEngineOptions, QList{LocalSpeechEngineOption::whisper()});
    EXPECT_FALSE(plain.hasUnavailableLocalEngineOptions());

    // The flag adds the second engine to the unavailable options, while the selection and the
    // selectable options stay with Whisper.
    const LocalModelPickerState experimental(std::nullopt, {}, true);
    EXPECT_EQ(experimental.selectedLocalEngine, LocalSpeechEngineOption::whisper());
    EXPECT_EQ(experimental.selectableLocalEngineOptions(),
              QList{LocalSpeechEngineOption::whisper()});
    EXPECT_EQ(experimental.unavailableLocalEngineOptions(),
              QList{LocalSpeechEngineOption::fastLocalCoreML()});
    EXPECT_TRUE(experimental.hasUnavailableLocalEngineOptions());
}

TEST(LocalModelPickerStateTests, EngineOptionsCarryTheirTextsAndBadges) {
    const auto whisper = LocalSpeechEngineOption::whisper();
    EXPECT_EQ(toRawValue(whisper.id), "whisper");
    EXPECT_EQ(whisper.name, "Whisper");
    EXPECT_EQ(whisper.summary, "Supported local engine in this build.");
    // A selectable engine has no badge. The one that cannot be selected, below, shows "Guarded".
    EXPECT_EQ(whisper.availabilityBadgeLabel(), std::nullopt);
    EXPECT_TRUE(whisper.isSelectable());

    const auto fast = LocalSpeechEngineOption::fastLocalCoreML();
    EXPECT_EQ(toRawValue(fast.id), "fastLocalCoreML");
    EXPECT_EQ(fast.name, "Fast local");
    EXPECT_EQ(fast.summary,
              QString::fromUtf8("Fast local engine \xe2\x80\x94 coming in future update."));
    EXPECT_EQ(toRawValue(fast.availability), "requiresRuntimeIntegration");
    EXPECT_EQ(fast.availabilityBadgeLabel(), "Guarded");
    EXPECT_FALSE(fast.isSelectable());
}

} // namespace
} // namespace velmora
