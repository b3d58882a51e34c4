// The engine choice of AppState: restoring, resolving and persisting the
// preference and backend, building engines, the local fall-back and the
// texts of the speech-engine settings.

#include "AppState.h"
#include "AppStateLog.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackendRuntimeSupport.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"

#include <algorithm>

namespace velmora {

TranscriptionBackendResolutionInputs AppState::resolutionInputs() const {
    return TranscriptionBackendResolutionInputs::current(
        preferences_, bestDownloadedWhisperAccuracy(modelManager_),
        {.parakeetAvailable = engineFactory_.parakeetAvailable(),
         .appleSpeechAvailable = TranscriptionEngineFactory::platformSpeechAvailable()});
}

bool AppState::hasAPIKey(TranscriptionBackend backend) const {
    // Only the cloud providers need a key; the hosted service's sign-in is
    // its engine's concern.
    return !cloudProvider(backend) || engineFactory_.isReady(backend);
}

void AppState::restoreEngineChoice() {
    const TranscriptionBackendResolutionInputs inputs = resolutionInputs();
    enginePreference_ = TranscriptionBackendRuntimeSupport::restoredEnginePreference(
        preferences_.transcriptionEnginePreference(), preferences_.selectedBackend(),
        inputs.appleSpeechAvailable);
    selectedBackend_ =
        TranscriptionBackendRuntimeSupport::resolvedBackend(enginePreference_, inputs);
    if (!hasAPIKey(selectedBackend_)) {
        selectedBackend_ =
            TranscriptionBackendRuntimeSupport::preferredAutomaticLocalBackend(inputs);
    }
    preferences_.setTranscriptionEnginePreference(toRawValue(enginePreference_));
    preferences_.setSelectedBackend(toRawValue(selectedBackend_));
}

void AppState::setEnginePreference(TranscriptionEnginePreference preference) {
    const TranscriptionEnginePreference previous = enginePreference_;
    publish(enginePreference_, preference, &AppState::enginePreferenceChanged);
    preferences_.setTranscriptionEnginePreference(toRawValue(preference));
    if (preference != previous) {
        setSelectedBackend(resolvedBackendForCurrentConfiguration());
    }
}

void AppState::setSelectedBackend(TranscriptionBackend backend) {
    publish(selectedBackend_, backend, &AppState::selectedBackendChanged);
    if (shouldPersistSelectedBackend_) {
        preferences_.setSelectedBackend(toRawValue(backend));
    }
}

void AppState::setSelectedCloudModel(CloudModelMap models) {
    publish(selectedCloudModel_, std::move(models), &AppState::selectedCloudModelChanged);
    preferences_.setSelectedCloudModels(selectedCloudModel_);
}

TranscriptionBackend AppState::resolvedBackendForCurrentConfiguration() const {
    const TranscriptionBackend resolved =
        TranscriptionBackendRuntimeSupport::resolvedBackend(enginePreference_, resolutionInputs());
    return hasAPIKey(resolved) ? resolved : preferredLocalBackend();
}

TranscriptionBackend AppState::preferredLocalBackend() const {
    return TranscriptionBackendRuntimeSupport::preferredAutomaticLocalBackend(resolutionInputs());
}

std::optional<double> AppState::bestDownloadedWhisperAccuracy(const WhisperModelManager& manager) {
    const QList<WhisperModel>& models = manager.downloadedModels();
    if (models.isEmpty()) {
        return std::nullopt;
    }
    return std::max_element(models.begin(), models.end(),
                            [](const WhisperModel& a, const WhisperModel& b) {
                                return a.accuracyRating < b.accuracyRating;
                            })
        ->accuracyRating;
}

std::unique_ptr<TranscriptionEngine>
AppState::makeEngine(std::optional<QString> initialPrompt) const {
    std::optional<QString> cloudModel;
    if (const std::optional<CloudProvider> provider = cloudProvider(selectedBackend_)) {
        const auto chosen = selectedCloudModel_.constFind(toRawValue(*provider));
        if (chosen != selectedCloudModel_.cend()) {
            cloudModel = *chosen;
        }
    }
    return engineFactory_.makeEngine(selectedBackend_, {.cloudModel = std::move(cloudModel),
                                                        .initialPrompt = std::move(initialPrompt)});
}

QString AppState::cloudModel(CloudProvider provider) const {
    return selectedCloudModel_.value(toRawValue(provider), defaultModel(provider));
}

QString AppState::currentEngineSummary() const {
    const QString name = displayName(selectedBackend_);
    if (selectedBackend_ != TranscriptionBackend::whisperLocal) {
        return name;
    }
    const std::optional<QString> model = currentFileTranscriptionModelName();
    if (!model || model->isEmpty() || *model == platformSpeechModelLabel) {
        return name;
    }
    return name + QStringLiteral(" · ") + *model;
}

QString AppState::enginePreferenceDetail() const {
    const QString& product = AppBranding::displayName;
    const bool hasWhisperModel = !modelManager_.downloadedModels().isEmpty();
    if (enginePreference_ == TranscriptionEnginePreference::automatic) {
        if (hasWhisperModel) {
            return product +
                   QStringLiteral(" uses Whisper with the local model installed on this computer.");
        }
        if (engineFactory_.platformSpeechAvailable()) {
            return product + QStringLiteral(" uses the platform recognizer now and switches to "
                                            "Whisper after you install a local model.");
        }
        return QStringLiteral("Install a local Whisper model below before first dictation.");
    }
    if (enginePreference_ == TranscriptionEnginePreference::parakeet &&
        !engineFactory_.parakeetModelDownloaded()) {
        return QStringLiteral("Parakeet is selected. Download its TorchScript model below — a "
                              "one-time ~600 MB download — before first dictation.");
    }
    if (enginePreference_ == TranscriptionEnginePreference::whisper && !hasWhisperModel) {
        return QStringLiteral(
            "Whisper is selected. Install a local model below before first dictation.");
    }
    const TranscriptionBackend pinned = *manualBackend(enginePreference_);
    if (pinned == selectedBackend_) {
        return displayName(pinned) + QStringLiteral(" is pinned until you change it.");
    }
    return QStringLiteral(
               "%1 is selected, but %2 is currently using %3 until that engine is ready.")
        .arg(toRawValue(enginePreference_), product, displayName(selectedBackend_));
}

bool AppState::prepareLocalFallbackModelIfNeeded() {
    if (engineFactory_.platformSpeechAvailable()) {
        return true;
    }
    modelManager_.reconcileActiveModelSelection();
    return engineFactory_.whisperModelReady();
}

void AppState::handleModelInventoryChange() {
    if (enginePreference_ != TranscriptionEnginePreference::automatic &&
        enginePreference_ != TranscriptionEnginePreference::whisper) {
        return;
    }
    if (const TranscriptionBackend resolved = resolvedBackendForCurrentConfiguration();
        resolved != selectedBackend_) {
        setSelectedBackend(resolved);
    }
}

QString AppState::preparingModelStage(const WhisperModel& model) {
    return QStringLiteral("Preparing %1 — first run can take a minute…").arg(model.displayName);
}

void AppState::handleModelLoadingChange(const std::optional<WhisperModel>& model) {
    if (!processingStage_ || transcriptImportProgress_) {
        return;
    }
    setProcessingStage(model ? preparingModelStage(*model) : transcribingStage);
}

bool AppState::hasKeyForSelectedBackend() const {
    const std::optional<CloudProvider> provider = cloudProvider(selectedBackend_);
    return !provider || apiKeyManager_.hasAPIKey(*provider);
}

bool AppState::isSignedIn() const {
    return accountManager_ != nullptr && accountManager_->currentAccount().has_value();
}

} // namespace velmora
