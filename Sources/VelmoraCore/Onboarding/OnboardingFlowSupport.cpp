/*
 * Answers onboarding's step questions from the arguments alone and keeps nothing between calls, so
 * the caller holds the flags and passes them in each time. Step indices count from zero.
 * Verification takes two checks in order: a recording in progress allows an attempt to be marked,
 * and only a marked attempt can later complete.
 */
#include "OnboardingFlowSupport.h"

namespace velmora::OnboardingFlowSupport {

namespace {

// An absent verification step matches no current step; it is tested before it is dereferenced.
bool isOnVerificationStep(bool guidedVerificationEnabled, int currentStep,
                          const std::optional<int>& verificationStep) {
    return guidedVerificationEnabled && verificationStep && currentStep == *verificationStep;
}

} // namespace

int totalSteps(bool guidedVerificationEnabled) {
    return guidedVerificationEnabled ? 7 : 6;
}

std::optional<int> verificationStepIndex(bool guidedVerificationEnabled) {
    if (!guidedVerificationEnabled) {
        return std::nullopt;
    }
    return 5;
}

int readyStepIndex(bool guidedVerificationEnabled) {
    // With verification 7 - 1 = 6, just after the test dictation at 5; without it 6 - 1 = 5, so
    // index 5 means a different step in each flow.
    return totalSteps(guidedVerificationEnabled) - 1;
}

bool canAdvanceFromBackendSelection(OnboardingBackendPreference preference,
                                    bool hasUsableLocalEngine) {
    return preference == OnboardingBackendPreference::cloud ||
           preference == OnboardingBackendPreference::hostedCloud || hasUsableLocalEngine;
}

bool canFinish(bool guidedVerificationEnabled, bool hasVerifiedFirstDictation,
               OnboardingBackendPreference preference, bool hasUsableLocalEngine) {
    // The engine choice is checked again here, so a verified dictation alone does not let
    // onboarding finish.
    if (!canAdvanceFromBackendSelection(preference, hasUsableLocalEngine)) {
        return false;
    }
    return !guidedVerificationEnabled || hasVerifiedFirstDictation;
}

bool shouldMarkVerificationAttempt(const VerificationAttemptInputs& inputs) {
    return isOnVerificationStep(inputs.guidedVerificationEnabled, inputs.currentStep,
                                inputs.verificationStepIndex) &&
           !inputs.verificationAttempted && inputs.recordingInProgress;
}

// The counter has to pass the baseline, which keeps an earlier transcription from counting: with a
// baseline of 4, version 4 fails and 5 passes. Without a baseline, or with text of white space
// only, the step stays incomplete.
bool shouldCompleteVerification(const VerificationCompletionInputs& inputs) {
    return isOnVerificationStep(inputs.guidedVerificationEnabled, inputs.currentStep,
                                inputs.verificationStepIndex) &&
           inputs.verificationAttempted && inputs.recordingDidComplete &&
           inputs.completionSource == OnboardingCompletionSource::liveRecording &&
           inputs.verificationBaselineVersion &&
           *inputs.verificationBaselineVersion < inputs.currentTranscriptionVersion &&
           !inputs.lastTranscription.trimmed().isEmpty();
}

QString estimatedSetupTimeCopy(bool guidedVerificationEnabled, bool needsModelDownload,
                               qint64 pendingModelSizeBytes) {
    if (!guidedVerificationEnabled) {
        return QStringLiteral("Estimated time: less than 2 minutes");
    }
    // The size matters only while a download is needed, and exactly 500,000,000 bytes still gets
    // the shorter estimate below.
    if (needsModelDownload && pendingModelSizeBytes > largeModelDownloadThresholdBytes) {
        return QStringLiteral("Estimated time: a few minutes on fast connections; large models "
                              "can take longer, plus a quick live dictation test");
    }
    return QStringLiteral("Estimated time: about 2 minutes including a quick live dictation test");
}

} // namespace velmora::OnboardingFlowSupport
