/*
 * Works out in the constructor which downloaded model is active, which profiles can be used and
 * which profile the active model belongs to. The list of downloaded models drives all three. The
 * other methods only read these results, so they do not follow later downloads.
 */
#include "LocalModelPickerState.h"

namespace velmora {

LocalModelPickerState::LocalModelPickerState(const std::optional<QString>& activeModelID,
                                             const QList<WhisperModel>& downloadedModels,
                                             bool includeExperimentalFastLocal)
    : availableModels(downloadedModels)
    , localEngineOptions(LocalSpeechEngineOption::options(includeExperimentalFastLocal)) {
    // An active id without a match in the downloaded list leaves the selection empty, so an id
    // whose model is not there counts as no choice.
    if (activeModelID) {
        for (const auto& downloaded : downloadedModels) {
            if (downloaded.id == *activeModelID) {
                selectedModel = downloaded;
                break;
            }
        }
    }
    for (const auto& profile : LocalModelProfile::all()) {
        // A profile is offered only if at least one downloaded model serves it.
        if (profile.bestDownloadedModel(downloadedModels)) {
            availableProfiles.append(profile);
        }
    }
    // This depends on the model search above having finished. The lookup goes by model id and not
    // through availableProfiles; a model that no profile lists leaves the profile empty.
    if (selectedModel) {
        selectedProfile = LocalModelProfile::profile(selectedModel->id);
    }
}

std::optional<QString> LocalModelPickerState::selectedModelID() const {
    if (!selectedModel) {
        return std::nullopt;
    }
    return selectedModel->id;
}

QString LocalModelPickerState::selectedModelDisplayName() const {
    if (selectedModel) {
        return selectedModel->displayName;
    }
    // Separates having no models from having some but no valid choice: two downloads and an
    // unmatched active id give "No model selected".
    return availableModels.isEmpty() ? QStringLiteral("No model downloaded")
                                     : QStringLiteral("No model selected");
}

std::optional<LocalModelProfile::ID> LocalModelPickerState::selectedProfileID() const {
    if (!selectedProfile) {
        return std::nullopt;
    }
    return selectedProfile->id;
}

QString LocalModelPickerState::selectedProfileDisplayName() const {
    return selectedProfile ? selectedProfile->name : QStringLiteral("No profile downloaded");
}

// This list and the unavailable one use the same test with opposite results, so an option lands in
// exactly one of them, in its original order.
QList<LocalSpeechEngineOption> LocalModelPickerState::selectableLocalEngineOptions() const {
    QList<LocalSpeechEngineOption> selectable;
    for (const auto& option : localEngineOptions) {
        if (option.isSelectable()) {
            selectable.append(option);
        }
    }
    return selectable;
}

QList<LocalSpeechEngineOption> LocalModelPickerState::unavailableLocalEngineOptions() const {
    QList<LocalSpeechEngineOption> unavailable;
    for (const auto& option : localEngineOptions) {
        if (!option.isSelectable()) {
            unavailable.append(option);
        }
    }
    return unavailable;
}

bool LocalModelPickerState::hasUnavailableLocalEngineOptions() const {
    return !unavailableLocalEngineOptions().isEmpty();
}

bool LocalModelPickerState::needsDownload() const {
    // Looks at the downloads and not at the selection, so an unselected but downloaded model is
    // enough to need no download.
    return availableModels.isEmpty();
}

// Only usable profiles are searched, so a profile without a downloaded model gives nothing. The
// result is the profile's best downloaded model, which need not be the selected one.
std::optional<WhisperModel> LocalModelPickerState::model(LocalModelProfile::ID profileID) const {
    for (const auto& profile : availableProfiles) {
        if (profile.id == profileID) {
            return profile.bestDownloadedModel(availableModels);
        }
    }
    return std::nullopt;
}

} // namespace velmora
