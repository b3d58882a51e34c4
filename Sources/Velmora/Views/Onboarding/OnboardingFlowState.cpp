/*
 * Keeps the mutable values of one onboarding run and turns writes into signals. The setters all go
 * through the header's assign, which compares before storing, so writing an equal value is silent
 * and a view can write back what it has just read without starting a signal loop. On a real change
 * the value is stored first, then changed is emitted, and last the setter's own signal where it
 * has one, so a listener already reads the new value from the getter.
 */
#include "OnboardingFlowState.h"

namespace velmora {

// The starting values go straight into the fields, so no signal announces them.
OnboardingFlowState::OnboardingFlowState(OnboardingBackendPreference initialBackendPreference,
                                         QString initialLocalModelID, QUuid initialMode,
                                         QObject* parent)
    : QObject(parent)
    , selectedBackendPreference_(initialBackendPreference)
    , selectedLocalModelID_(std::move(initialLocalModelID))
    , selectedOnboardingMode_(initialMode) {}

// Setting the step already shown keeps the failure. Moving from step 2 to 3 with a failure stored
// emits changed twice, for the step and for the cleared failure, and then currentStepChanged,
// whose listeners find the failure gone.
void OnboardingFlowState::setCurrentStep(int step) {
    if (assign(currentStep_, step)) {
        setVerificationFailure(std::nullopt);
        Q_EMIT currentStepChanged(step);
    }
}

void OnboardingFlowState::setSelectedBackendPreference(OnboardingBackendPreference preference) {
    if (assign(selectedBackendPreference_, preference)) {
        Q_EMIT selectedBackendPreferenceChanged(preference);
    }
}

void OnboardingFlowState::setSelectedLocalModelID(const QString& id) {
    assign(selectedLocalModelID_, id);
}

// Lists compare element by element, so a rescan that finds the same devices in the same order
// announces nothing.
void OnboardingFlowState::setAudioDevices(const QList<AudioInputDevice>& devices) {
    assign(audioDevices_, devices);
}

void OnboardingFlowState::setHasVerifiedFirstDictation(bool verified) {
    assign(hasVerifiedFirstDictation_, verified);
}

void OnboardingFlowState::setVerificationAttempted(bool attempted) {
    assign(verificationAttempted_, attempted);
}

// No version and version 0 are different values, so going from one to the other counts as a
// change.
void OnboardingFlowState::setVerificationBaselineVersion(std::optional<int> version) {
    assign(verificationBaselineVersion_, version);
}

void OnboardingFlowState::setVerificationFailure(std::optional<RecordingFailure> failure) {
    assign(verificationFailure_, std::move(failure));
}

void OnboardingFlowState::setVerifiedFirstDictationPreview(std::optional<QString> preview) {
    assign(verifiedFirstDictationPreview_, std::move(preview));
}

void OnboardingFlowState::setShowSignInSheet(bool show) {
    if (assign(showSignInSheet_, show)) {
        Q_EMIT showSignInSheetChanged(show);
    }
}

void OnboardingFlowState::setPendingHostedCloudSelection(bool pending) {
    assign(pendingHostedCloudSelection_, pending);
}

void OnboardingFlowState::setIsCompletingOnboarding(bool completing) {
    if (assign(isCompletingOnboarding_, completing)) {
        Q_EMIT isCompletingOnboardingChanged(completing);
    }
}

void OnboardingFlowState::setSelectedOnboardingMode(const QUuid& mode) {
    assign(selectedOnboardingMode_, mode);
}

void OnboardingFlowState::setEngineSetupSkipped(bool skipped) {
    assign(engineSetupSkipped_, skipped);
}

void OnboardingFlowState::setVerificationSkipped(bool skipped) {
    assign(verificationSkipped_, skipped);
}

} // namespace velmora
