#pragma once

#include "VelmoraCore/Dictation/OnboardingCompletionSource.h"
#include "VelmoraCore/Onboarding/OnboardingBackendPreference.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The step rules of first-run onboarding, which ends with a live test
// dictation when guided verification is on.
namespace velmora::OnboardingFlowSupport {

inline constexpr int modesStepIndex = 4;
// A pending model download above this many bytes counts as large.
inline constexpr qint64 largeModelDownloadThresholdBytes = 500'000'000;

// Where onboarding stands when a recording starts.
struct VerificationAttemptInputs {
    bool guidedVerificationEnabled = false;
    int currentStep = 0;
    std::optional<int> verificationStepIndex{};
    bool verificationAttempted = false;
    bool recordingInProgress = false;
};

// Where onboarding stands when a transcription is published.
struct VerificationCompletionInputs {
    bool guidedVerificationEnabled = false;
    int currentStep = 0;
    std::optional<int> verificationStepIndex{};
    bool verificationAttempted = false;
    bool recordingDidComplete = false;
    QString lastTranscription{};
    std::optional<OnboardingCompletionSource> completionSource{};
    // The application's transcription counter now, and as noted when the
    // verification step began.
    qint64 currentTranscriptionVersion = 0;
    std::optional<qint64> verificationBaselineVersion{};
};

// 7 steps with guided verification, 6 without.
int totalSteps(bool guidedVerificationEnabled);
// 5 with guided verification; none without.
std::optional<int> verificationStepIndex(bool guidedVerificationEnabled);
// The last step: 6 with guided verification, 5 without.
int readyStepIndex(bool guidedVerificationEnabled);

// A cloud choice, or automatic with a usable local engine.
bool canAdvanceFromBackendSelection(OnboardingBackendPreference preference,
                                    bool hasUsableLocalEngine);
// The engine step is satisfied and, with guided verification, the test
// dictation was verified.
bool canFinish(bool guidedVerificationEnabled, bool hasVerifiedFirstDictation,
               OnboardingBackendPreference preference, bool hasUsableLocalEngine);

// A recording started on the verification step before any attempt.
bool shouldMarkVerificationAttempt(const VerificationAttemptInputs& inputs);
// A new, non-empty transcription from a live recording completed on the
// verification step after an attempt was marked.
bool shouldCompleteVerification(const VerificationCompletionInputs& inputs);

// The estimate the first step shows.
QString estimatedSetupTimeCopy(bool guidedVerificationEnabled, bool needsModelDownload,
                               qint64 pendingModelSizeBytes);

} // namespace velmora::OnboardingFlowSupport
