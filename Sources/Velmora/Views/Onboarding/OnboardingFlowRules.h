#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/Onboarding/OnboardingBackendPreference.h"
#include "VelmoraCore/Permissions/PermissionStatus.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

class APIKeyManager;
class AppPreferences;
class TranscriptionEngineFactory;
class WhisperModelManager;

// The values the onboarding flow derives afresh whenever it draws: the
// footer's primary label and whether it is disabled, the engine choice a new
// run starts from, the offered local model and the configured cloud provider.
namespace OnboardingFlowRules {

// What the footer's primary button depends on.
struct FooterInputs {
    int currentStep = 0;
    bool guidedVerificationEnabled = true;
    PermissionStatus microphoneStatus = PermissionStatus::notDetermined;
    OnboardingBackendPreference selectedBackendPreference = OnboardingBackendPreference::automatic;
    bool hasDownloadedModel = false;
    bool platformRecognizerAvailable = false;
    // The offered local model has an entry in the download progress.
    bool isSelectedModelDownloading = false;
    QString selectedModelDisplayName{};
    bool hasVerifiedFirstDictation = false;
    RecordingState::Case recordingState = RecordingState::Case::idle;
    // The test's last attempt failed and the step shows why.
    bool showsVerificationFailure = false;
};

QString primaryButtonLabel(const FooterInputs& inputs);
// Only while the offered model downloads on the engine step with no other
// usable engine, and while the test dictation is processing.
bool isPrimaryActionDisabled(const FooterInputs& inputs);
// On the verification step until the test has passed.
bool showsVerificationSkip(int currentStep, bool guidedVerificationEnabled,
                           bool hasVerifiedFirstDictation);

// The hosted service for the hosted backend, cloud for the three cloud
// providers, automatic for the local engines.
OnboardingBackendPreference initialBackendPreference(TranscriptionBackend backend);

// The platform's built-in speech transcriber, as the engine factory reports
// it.
bool platformRecognizerAvailable();
// A downloaded Whisper model that is not known to be damaged, or the
// platform recognizer, as the engine factory reports them.
bool hasUsableLocalEngine(const TranscriptionEngineFactory& engines);
// The downloaded Whisper models, less those that would not load.
QList<WhisperModel> usableLocalModels(const WhisperModelManager& models);
// The catalogue model of `id`, or the first-run starter model.
WhisperModel selectedLocalModel(const QString& id);

// The first of OpenAI, Deepgram and Groq with a stored key.
std::optional<TranscriptionBackend> configuredCloudBackend(const APIKeyManager& keys);
// Its stored name ("OpenAI", "Deepgram" or "Groq").
std::optional<QString> configuredCloudBackendStorageValue(const APIKeyManager& keys);
// Local-only mode off, a configured provider and its consent to receive
// transcription audio.
bool cloudChoiceAvailable(const AppPreferences& preferences, const APIKeyManager& keys);
// The build offers the hosted service and the user has not switched it off.
bool hostedRouteOffered(AppDistributionChannel channel, const AppPreferences& preferences);

} // namespace OnboardingFlowRules
} // namespace velmora
