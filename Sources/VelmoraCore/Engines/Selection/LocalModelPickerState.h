#pragma once

#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"
#include "VelmoraCore/Engines/Selection/LocalSpeechEngineOption.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// What the local model and profile pickers show, derived from the active
// model and the downloaded models.
struct LocalModelPickerState {
    // The downloaded models, in the caller's order.
    QList<WhisperModel> availableModels;
    // The downloaded model whose id is the active one.
    std::optional<WhisperModel> selectedModel;
    // Every profile, in order, that has a downloaded model.
    QList<LocalModelProfile> availableProfiles;
    // The profile listing the selected model.
    std::optional<LocalModelProfile> selectedProfile;
    QList<LocalSpeechEngineOption> localEngineOptions;
    // Always Whisper.
    LocalSpeechEngineOption selectedLocalEngine = LocalSpeechEngineOption::whisper();

    LocalModelPickerState(const std::optional<QString>& activeModelID,
                          const QList<WhisperModel>& downloadedModels,
                          bool includeExperimentalFastLocal);

    bool operator==(const LocalModelPickerState&) const = default;

    std::optional<QString> selectedModelID() const;
    // The selected model's name; "No model selected" when models are
    // downloaded but none is active, else "No model downloaded".
    QString selectedModelDisplayName() const;
    std::optional<LocalModelProfile::ID> selectedProfileID() const;
    // The selected profile's name, or "No profile downloaded".
    QString selectedProfileDisplayName() const;
    QList<LocalSpeechEngineOption> selectableLocalEngineOptions() const;
    QList<LocalSpeechEngineOption> unavailableLocalEngineOptions() const;
    bool hasUnavailableLocalEngineOptions() const;
    // No model is downloaded.
    bool needsDownload() const;
    // The best downloaded model of the first available profile with that id;
    // none when that profile has no downloaded model.
    std::optional<WhisperModel> model(LocalModelProfile::ID profileID) const;
};

} // namespace velmora
