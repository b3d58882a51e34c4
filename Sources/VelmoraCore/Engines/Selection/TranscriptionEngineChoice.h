#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackendResolutionInputs.h"
#include "VelmoraCore/Engines/Selection/TranscriptionEnginePreference.h"
#include "VelmoraCore/Engines/TranscriptionEngineFactory.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Providers/CloudProvider.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class APIKeyManager;
class AccountManager;
class TranscriptionEngine;
class WhisperModelManager;

// The user's choice of speech engine and what it resolves to on this
// machine: the stored preference, the backend the next dictation uses and
// the chosen model of each cloud provider. It restores and resolves them
// from the preferences when built, stores every change, follows the Whisper
// model inventory and makes the engines of the selected backend.
//
// Main thread only. Every assignment of a published value is stored and
// reported to the listener; a model manager's change is handled in a
// main-thread turn of its own, with the value it announced, and dropped
// once the choice is gone.
class TranscriptionEngineChoice {
public:
    // Cloud provider raw value to model identifier.
    using CloudModelMap = AppPreferences::StringMap;
    using EngineOverride = std::function<std::unique_ptr<TranscriptionEngine>()>;

    // What the owner hears of the choice; every field may be empty.
    struct Listener {
        std::function<void()> enginePreferenceChanged{};
        std::function<void()> selectedBackendChanged{};
        std::function<void()> selectedCloudModelChanged{};
        // The model manager began or ended loading a model (none once no
        // model loads).
        std::function<void(const std::optional<WhisperModel>& loading)> loadingModelChanged{};
    };

    struct Services {
        AppPreferences preferences;
        WhisperModelManager& models;
        APIKeyManager& keys;
        // The signed-in session; none reads as signed out.
        AccountManager* accounts = nullptr;
    };

    // Restores the preference, resolves the backend (a cloud provider
    // without its key becomes the preferred local backend) and stores both,
    // restores the chosen cloud models, then follows the model manager: its
    // current inventory and loading model reach the choice in a later
    // main-thread turn, as each later change does.
    TranscriptionEngineChoice(Services services, TranscriptionEngineFactory factory,
                              Listener listener);
    TranscriptionEngineChoice(const TranscriptionEngineChoice&) = delete;
    TranscriptionEngineChoice& operator=(const TranscriptionEngineChoice&) = delete;

    TranscriptionEnginePreference enginePreference() const { return enginePreference_; }
    // Stores the raw value; a different preference re-resolves the backend.
    void setEnginePreference(TranscriptionEnginePreference preference);
    TranscriptionBackend selectedBackend() const { return selectedBackend_; }
    // Stores the raw value on every assignment.
    void setSelectedBackend(TranscriptionBackend backend);
    const CloudModelMap& selectedCloudModel() const { return selectedCloudModel_; }
    // Stores the map as the cloud-model selections.
    void setSelectedCloudModel(CloudModelMap models);

    // The backend the next dictation uses: the preference resolved against
    // this machine, with a cloud provider that has no key replaced by the
    // preferred local backend.
    TranscriptionBackend resolvedBackendForCurrentConfiguration() const;
    // The local engine to fall back to.
    TranscriptionBackend preferredLocalBackend() const;
    // The best accuracy rating among the manager's downloaded models; none
    // when none is downloaded.
    static std::optional<double> bestDownloadedWhisperAccuracy(const WhisperModelManager& manager);

    // A new engine for selectedBackend with its chosen cloud model; the
    // prompt reaches only the local Whisper engine. Never fails: a missing
    // key, model or sign-in fails the engine's transcription.
    std::unique_ptr<TranscriptionEngine>
    makeEngine(std::optional<QString> initialPrompt = std::nullopt) const;
    // The engine of a dictation: the override when set, else makeEngine().
    std::unique_ptr<TranscriptionEngine>
    makeDictationEngine(std::optional<QString> initialPrompt) const;
    // When set, the engine of every dictation instead of makeEngine().
    EngineOverride transcriptionEngineOverride;
    // Builds every engine and tells which backends are ready.
    const TranscriptionEngineFactory& engineFactory() const { return engineFactory_; }

    // The chosen cloud provider's API key is stored (true for engines that
    // need none).
    bool hasKeyForSelectedBackend() const;
    // An account session exists.
    bool isSignedIn() const;
    // The chosen model of the provider, else its default.
    QString cloudModel(CloudProvider provider) const;
    // The model a library record names for selectedBackend: the chosen
    // cloud model (none when none is chosen), the active Whisper model, the
    // Parakeet model or the platform recognizer's label.
    std::optional<QString> selectedModelName() const;
    // "Whisper · <model>" or the backend's short name.
    QString currentEngineSummary() const;
    // How the speech-engine settings describe the choice; empty for the
    // automatic choice while its local model cannot transcribe (damaged, or
    // downloading again), which the engine's readiness tells instead.
    QString enginePreferenceDetail() const;

    // Whether a local engine can take a dictation whose cloud key vanished:
    // the platform recognizer, else an active downloaded Whisper model after
    // reconciling the selection.
    bool prepareLocalFallbackModelIfNeeded();
    // Re-resolves the backend for the automatic and Whisper preferences.
    void handleModelInventoryChange();

    // "Preparing <model> — first run can take a minute…"
    static QString preparingModelStage(const WhisperModel& model);
    // The model name a record of the platform recognizer carries.
    static const QString platformSpeechModelLabel;

private:
    TranscriptionBackendResolutionInputs resolutionInputs() const;
    bool hasAPIKey(TranscriptionBackend backend) const;
    void restore();
    // Follows the model manager's inventory and the transcription keys.
    void followModelManager();
    // Selects the backend the configuration resolves to, where it differs.
    void followResolvedBackend();

    const AppPreferences preferences_;
    WhisperModelManager& models_;
    APIKeyManager& keys_;
    AccountManager* const accounts_;
    const TranscriptionEngineFactory engineFactory_;
    const Listener listener_;

    TranscriptionEnginePreference enginePreference_ = TranscriptionEnginePreference::automatic;
    TranscriptionBackend selectedBackend_ = TranscriptionBackend::whisperLocal;
    CloudModelMap selectedCloudModel_;

    // The model manager's and the keys' changes are posted to it and die
    // with it.
    QObject modelFollower_;
};

} // namespace velmora
