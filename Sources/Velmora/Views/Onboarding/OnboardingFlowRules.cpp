/*
 * Answers the onboarding flow's questions without keeping any state: what the footer's main button
 * says and whether it is disabled, which engine choice matches a stored backend, and which local
 * or cloud engines can be used. The button's label and its disabled state are worked out
 * separately from the same FooterInputs and share the helpers below, so a change to one usually
 * needs a look at the other.
 */
#include "OnboardingFlowRules.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/TranscriptionEngineFactory.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Onboarding/OnboardingFlowSupport.h"
#include "VelmoraCore/Onboarding/OnboardingSetup.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"

namespace velmora::OnboardingFlowRules {
namespace {

// Steps count from 0, so the fourth step has index 3. The verification and ready steps have no
// constant because their index depends on whether guided verification is enabled.
constexpr int permissionsStep = 1;
constexpr int engineStep = 3;

// Only the automatic choice can need a model. One downloaded model or a platform recognizer is
// enough to meet the need.
bool needsModelOnEngineStep(const FooterInputs& inputs) {
    return inputs.selectedBackendPreference == OnboardingBackendPreference::automatic &&
           !inputs.hasDownloadedModel && !inputs.platformRecognizerAvailable;
}

bool isVerificationStep(const FooterInputs& inputs) {
    return OnboardingFlowSupport::verificationStepIndex(inputs.guidedVerificationEnabled) ==
           inputs.currentStep;
}

// A dictation that was already verified wins over the recording state. States without a label of
// their own, such as idle or error, leave the switch and are told apart only by the failure flag.
QString verificationLabel(const FooterInputs& inputs) {
    if (inputs.hasVerifiedFirstDictation) {
        return QStringLiteral("Continue");
    }
    switch (inputs.recordingState) {
    case RecordingState::Case::processing:
        return QStringLiteral("Processing…");
    case RecordingState::Case::paused:
        return QStringLiteral("Resume recording");
    case RecordingState::Case::recording:
        return QStringLiteral("Stop and transcribe");
    case RecordingState::Case::idle:
    case RecordingState::Case::starting:
    case RecordingState::Case::complete:
    case RecordingState::Case::error:
        break;
    }
    return inputs.showsVerificationFailure ? QStringLiteral("Try again")
                                           : QStringLiteral("Start test dictation");
}

QString permissionsLabel(PermissionStatus microphone) {
    switch (microphone) {
    case PermissionStatus::granted:
    // A missing sound server does not hold up the setup: the button reads the same as with access
    // granted.
    case PermissionStatus::soundServerMissing:
        return QStringLiteral("Continue");
    case PermissionStatus::notDetermined:
        return QStringLiteral("Allow microphone");
    case PermissionStatus::denied:
    case PermissionStatus::restricted:
        break;
    }
    return QStringLiteral("Open microphone settings");
}

} // namespace

// The first match wins. On step 3 with the automatic choice, no model and no recognizer, the label
// is "Download " and the model's name; with a cloud choice the same step passes on to the checks
// below.
QString primaryButtonLabel(const FooterInputs& inputs) {
    if (inputs.currentStep == 0) {
        return QStringLiteral("Start setup");
    }
    if (inputs.currentStep == permissionsStep) {
        return permissionsLabel(inputs.microphoneStatus);
    }
    if (inputs.currentStep == engineStep && needsModelOnEngineStep(inputs)) {
        return inputs.isSelectedModelDownloading
                   ? QStringLiteral("Downloading model…")
                   : QStringLiteral("Download ") + inputs.selectedModelDisplayName;
    }
    if (isVerificationStep(inputs)) {
        return verificationLabel(inputs);
    }
    if (inputs.currentStep ==
        OnboardingFlowSupport::readyStepIndex(inputs.guidedVerificationEnabled)) {
        return QStringLiteral("Start using ") + AppBranding::displayName;
    }
    return QStringLiteral("Continue");
}

bool isPrimaryActionDisabled(const FooterInputs& inputs) {
    if (inputs.currentStep == engineStep) {
        // While the model is missing but not yet downloading, the button stays enabled, as its
        // label then offers the download.
        return needsModelOnEngineStep(inputs) && inputs.isSelectedModelDownloading;
    }
    return isVerificationStep(inputs) && inputs.recordingState == RecordingState::Case::processing;
}

bool showsVerificationSkip(int currentStep, bool guidedVerificationEnabled,
                           bool hasVerifiedFirstDictation) {
    return OnboardingFlowSupport::verificationStepIndex(guidedVerificationEnabled) == currentStep &&
           !hasVerifiedFirstDictation;
}

// The three cloud providers with their own keys become one choice. The local backends all become
// automatic, so the exact one is not kept.
OnboardingBackendPreference initialBackendPreference(TranscriptionBackend backend) {
    switch (backend) {
    case TranscriptionBackend::dantrelCloud:
        return OnboardingBackendPreference::hostedCloud;
    case TranscriptionBackend::cloudOpenAI:
    case TranscriptionBackend::cloudDeepgram:
    case TranscriptionBackend::cloudGroq:
        return OnboardingBackendPreference::cloud;
    case TranscriptionBackend::whisperLocal:
    case TranscriptionBackend::parakeet:
    case TranscriptionBackend::appleSpeech:
        break;
    }
    return OnboardingBackendPreference::automatic;
}

bool platformRecognizerAvailable() {
    return TranscriptionEngineFactory::platformSpeechAvailable();
}

bool hasUsableLocalEngine(const TranscriptionEngineFactory& engines) {
    return !usableLocalModels(engines.whisperModels()).isEmpty() ||
           TranscriptionEngineFactory::platformSpeechAvailable();
}

// Keeps the manager's order. The list is empty when nothing is downloaded or all of it is damaged.
QList<WhisperModel> usableLocalModels(const WhisperModelManager& models) {
    QList<WhisperModel> usable;
    for (const WhisperModel& model : models.downloadedModels()) {
        if (!models.isDamaged(model)) {
            usable.append(model);
        }
    }
    return usable;
}

// Always yields a model: an ID missing from the catalog gives the first-run starter.
WhisperModel selectedLocalModel(const QString& id) {
    return WhisperModelCatalog::model(id).value_or(WhisperModelCatalog::firstRunStarterModel());
}

// OnboardingSetup picks the provider and is given only a test for whether a key exists, not the
// key.
std::optional<QString> configuredCloudBackendStorageValue(const APIKeyManager& keys) {
    return OnboardingSetup::preferredCloudProviderName(
        std::nullopt, [&keys](CloudProvider provider) { return keys.hasAPIKey(provider); });
}

std::optional<TranscriptionBackend> configuredCloudBackend(const APIKeyManager& keys) {
    const std::optional<QString> name = configuredCloudBackendStorageValue(keys);
    // The result can be empty for two reasons: no provider was found, or its name does not convert
    // to a backend.
    return name ? transcriptionBackendFromRawValue(*name) : std::nullopt;
}

bool cloudChoiceAvailable(const AppPreferences& preferences, const APIKeyManager& keys) {
    const std::optional<TranscriptionBackend> backend = configuredCloudBackend(keys);
    // The backend is tested first because it is dereferenced next. Without one, consent counts as
    // not given. Consent is looked up for the same provider whose stored name is passed on below.
    const bool consented =
        backend.has_value() &&
        CloudProviderConsent(preferences)
            .hasAcknowledged(toRawValue(*backend),
                             CloudProviderConsent::ContentType::transcriptionAudio, 1);
    return OnboardingSetup::cloudChoiceAvailable(
        configuredCloudBackendStorageValue(keys), preferences.localOnlyMode(), consented,
        [&keys](CloudProvider provider) { return keys.hasAPIKey(provider); });
}

bool hostedRouteOffered(AppDistributionChannel channel, const AppPreferences& preferences) {
    // Both are needed: a channel that supports the service and the feature switched on in the
    // preferences.
    return supports(channel, AppDistributionCapability::hostedCloudTranscription) &&
           preferences.dantrelCloudFeatureEnabled();
}

} // namespace velmora::OnboardingFlowRules
