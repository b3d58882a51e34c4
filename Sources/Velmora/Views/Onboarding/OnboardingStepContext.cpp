/*
 * Answers the questions that several steps ask about the run, by combining the flow state with the
 * model manager, the keys and the account. Nothing is cached: each call reads the sources anew, so
 * callers ask again after a change.
 */
#include "OnboardingStepContext.h"

#include "Velmora/Models/AppState.h"
#include "Velmora/Views/Onboarding/OnboardingFlowRules.h"
#include "Velmora/Views/Onboarding/OnboardingFlowState.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"

namespace velmora {

namespace {

// Turns the run's choice into one concrete backend for the readiness check. The cloud choice
// without a configured key still yields a cloud backend, cloudOpenAI, so the check reports on a
// cloud engine and not on a local one.
TranscriptionBackend chosenBackend(const OnboardingStepContext& context) {
    switch (context.state.selectedBackendPreference()) {
    case OnboardingBackendPreference::hostedCloud:
        return TranscriptionBackend::dantrelCloud;
    case OnboardingBackendPreference::cloud:
        return OnboardingFlowRules::configuredCloudBackend(*context.environment.apiKeyManager)
            .value_or(TranscriptionBackend::cloudOpenAI);
    case OnboardingBackendPreference::automatic:
        break;
    }
    // Reached for the automatic choice: the platform recognizer where there is one, otherwise
    // local Whisper.
    return OnboardingFlowRules::platformRecognizerAvailable() ? TranscriptionBackend::appleSpeech
                                                              : TranscriptionBackend::whisperLocal;
}

} // namespace

DictationEngineReadiness OnboardingStepContext::chosenEngineReadiness() const {
    const OnboardingBackendPreference choice = state.selectedBackendPreference();
    // A missing key counts against the cloud choice alone. With automatic chosen, hasCloudKey is
    // true without a look at the keys; with cloud chosen and none configured it is false.
    return DictationEngineReadiness::evaluate({
        .selectedBackend = chosenBackend(*this),
        .activeModelId = modelManager.activeModelId(),
        .downloadedModels = modelManager.downloadedModels(),
        .downloadProgress = modelManager.downloadProgress(),
        .damagedModelIds = modelManager.damagedModelIds(),
        .hasCloudKey =
            choice != OnboardingBackendPreference::cloud ||
            OnboardingFlowRules::configuredCloudBackend(*environment.apiKeyManager).has_value(),
        .isSignedIn = environment.accountManager->currentAccount().has_value(),
        .recommendedModel = OnboardingFlowRules::selectedLocalModel(state.selectedLocalModelID()),
    });
}

QList<WhisperModel> OnboardingStepContext::usableLocalModels() const {
    return OnboardingFlowRules::usableLocalModels(modelManager);
}

QTime OnboardingStepContext::timeOfDay() const {
    // The environment may supply its own time source; without one the system clock is read.
    return environment.timeOfDay ? environment.timeOfDay() : QTime::currentTime();
}

} // namespace velmora
