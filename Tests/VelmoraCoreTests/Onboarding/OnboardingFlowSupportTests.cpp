/*
 * Checks the rules that steer the onboarding steps: which steps exist, when the user may go on or
 * finish, and when the guided dictation test counts as attempted and then as completed. The rules
 * are plain functions of their arguments, so the tests pass all state in. For the two verification
 * rules the tests start from inputs that meet all conditions and break them case by case. The
 * setup-time text and the raw names of the enumerations are checked as well.
 */
#include "VelmoraCore/Onboarding/OnboardingFlowSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace OnboardingFlowSupport;
using Pref = OnboardingBackendPreference;
using Source = OnboardingCompletionSource;

// Indices start at zero, so the ready step is the total minus one. Without guided verification its
// step disappears and the ready step moves from 6 to 5; the modes step lies before the gap and
// stays at 4.
TEST(OnboardingFlowSupportTests, StepIndicesDependOnGuidedVerification) {
    EXPECT_EQ(totalSteps(true), 7);
    EXPECT_EQ(verificationStepIndex(true), 5);
    EXPECT_EQ(readyStepIndex(true), 6);
    EXPECT_EQ(totalSteps(false), 6);
    EXPECT_EQ(verificationStepIndex(false), std::nullopt);
    EXPECT_EQ(readyStepIndex(false), 5);
    EXPECT_EQ(modesStepIndex, 4);
}

// Finishing needs a usable engine and, when guided verification is on, a completed verification as
// well.
TEST(OnboardingFlowSupportTests, EngineStepNeedsACloudChoiceOrALocalEngine) {
    EXPECT_TRUE(canAdvanceFromBackendSelection(Pref::cloud, false));
    EXPECT_TRUE(canAdvanceFromBackendSelection(Pref::hostedCloud, false));
    EXPECT_TRUE(canAdvanceFromBackendSelection(Pref::automatic, true));
    // The automatic preference relies on a local engine, given by the second argument; both cloud
    // choices can do without one.
    EXPECT_FALSE(canAdvanceFromBackendSelection(Pref::automatic, false));

    EXPECT_TRUE(canFinish(false, false, Pref::hostedCloud, false));
    // A completed verification does not make up for a missing engine, and in the next line a
    // working engine does not make up for a missing verification.
    EXPECT_FALSE(canFinish(false, true, Pref::automatic, false));
    EXPECT_FALSE(canFinish(true, false, Pref::automatic, true));
    EXPECT_TRUE(canFinish(true, true, Pref::automatic, true));
}

TEST(OnboardingFlowSupportTests, AttemptIsMarkedOnceWhenRecordingOnTheVerificationStep) {
    // All five conditions hold here. The variants below are copies with one condition broken, so a
    // rule that ignored it would return true.
    const VerificationAttemptInputs ready{.guidedVerificationEnabled = true,
                                          .currentStep = 5,
                                          .verificationStepIndex = 5,
                                          .verificationAttempted = false,
                                          .recordingInProgress = true};
    EXPECT_TRUE(shouldMarkVerificationAttempt(ready));

    auto guidedOff = ready;
    guidedOff.guidedVerificationEnabled = false;
    // Changes along with the flag, because the verification step has no index when guided
    // verification is off.
    guidedOff.verificationStepIndex = verificationStepIndex(false);
    auto otherStep = ready;
    otherStep.currentStep = 4;
    auto alreadyMarked = ready;
    // Keeps the mark from being set again while the same recording goes on.
    alreadyMarked.verificationAttempted = true;
    auto notRecording = ready;
    notRecording.recordingInProgress = false;
    for (const auto& inputs : {guidedOff, otherStep, alreadyMarked, notRecording}) {
        EXPECT_FALSE(shouldMarkVerificationAttempt(inputs));
    }
}

TEST(OnboardingFlowSupportTests, OnlyANewLiveTranscriptionCompletesVerification) {
    // Version 4 against a baseline of 3 means that a transcription has arrived since the baseline
    // was taken. This set has to pass, or the failures below would prove nothing.
    const VerificationCompletionInputs complete{.guidedVerificationEnabled = true,
                                                .currentStep = 5,
                                                .verificationStepIndex = 5,
                                                .verificationAttempted = true,
                                                .recordingDidComplete = true,
                                                .lastTranscription = "Hello there.",
                                                .completionSource = Source::liveRecording,
                                                .currentTranscriptionVersion = 4,
                                                .verificationBaselineVersion = 3};
    EXPECT_TRUE(shouldCompleteVerification(complete));

    // Each entry breaks one condition. All completion sources other than liveRecording have their
    // own entry, so text from a file, a watched folder or another mode cannot pass for a live
    // test.
    const struct {
        const char* name;
        std::function<void(VerificationCompletionInputs&)> change;
    } failures[] = {
        {"guided verification off",
         [](auto& in) {
             in.guidedVerificationEnabled = false;
             in.verificationStepIndex = std::nullopt;
         }},
        {"another step",
         [](auto& in) {
             in.currentStep = 6;
         }},
        {"no attempt marked",
         [](auto& in) {
             in.verificationAttempted = false;
         }},
        {"recording still running",
         [](auto& in) {
             in.recordingDidComplete = false;
         }},
        {"no source",
         [](auto& in) {
             in.completionSource = std::nullopt;
         }},
        {"command mode",
         [](auto& in) {
             in.completionSource = Source::commandMode;
         }},
        {"agent mode",
         [](auto& in) {
             in.completionSource = Source::agentMode;
         }},
        {"file",
         [](auto& in) {
             in.completionSource = Source::manualFileTranscription;
         }},
        {"watched folder",
         [](auto& in) {
             in.completionSource = Source::watchFolderTranscription;
         }},
        {"re-transcription",
         [](auto& in) {
             in.completionSource = Source::historyRetranscription;
         }},
        {"no baseline",
         [](auto& in) {
             in.verificationBaselineVersion = std::nullopt;
         }},
        {"transcription from before the step",
         [](auto& in) {
             // Equal to the current version: 4 is not above 4, so the text on hand is older than
             // the step.
             in.verificationBaselineVersion = 4;
         }},
        {"blank transcription",
         [](auto& in) {
             // Not an empty string, so the rule has to trim before it decides that there is no
             // text.
             in.lastTranscription = " \n\t";
         }},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        // A new copy per entry keeps the changes from piling up, so a failure points to the one
        // condition named in the trace.
        VerificationCompletionInputs inputs = complete;
        failure.change(inputs);
        EXPECT_FALSE(shouldCompleteVerification(inputs));
    }
}

// The size matters only with guided verification on and the second argument true; in the first
// check 3,000,000,000 still gives the quick text because verification is off.
TEST(OnboardingFlowSupportTests, SetupEstimateNamesLargeDownloadsOnlyWithVerification) {
    const QString quick = "Estimated time: less than 2 minutes";
    const QString twoMinutes =
        "Estimated time: about 2 minutes including a quick live dictation test";
    const QString large = "Estimated time: a few minutes on fast connections; large models can "
                          "take longer, plus a quick live dictation test";
    EXPECT_EQ(estimatedSetupTimeCopy(false, true, 3'000'000'000), quick);
    // The limit itself is not large: 500,000,001 changes the text, while exactly 500,000,000 keeps
    // the estimate of two minutes.
    EXPECT_EQ(estimatedSetupTimeCopy(true, true, 500'000'001), large);
    EXPECT_EQ(estimatedSetupTimeCopy(true, true, 500'000'000), twoMinutes);
    EXPECT_EQ(estimatedSetupTimeCopy(true, false, 3'000'000'000), twoMinutes);
}

// Checks both directions, from value to name and back, so a renamed case or a changed order in the
// lists of values fails here.
TEST(OnboardingFlowSupportTests, EnumerationRawValuesAreTheCaseNames) {
    const char* sources[] = {"liveRecording",
                             "commandMode",
                             "agentMode",
                             "manualFileTranscription",
                             "watchFolderTranscription",
                             "historyRetranscription"};
    // Stops the test if a case was added or removed, before the loop indexes both lists together.
    ASSERT_EQ(allOnboardingCompletionSources.size(), std::size(sources));
    for (std::size_t i = 0; i < std::size(sources); ++i) {
        EXPECT_EQ(toRawValue(allOnboardingCompletionSources[i]), sources[i]);
        EXPECT_EQ(onboardingCompletionSourceFromRawValue(sources[i]),
                  allOnboardingCompletionSources[i]);
    }
    const char* preferences[] = {"automatic", "cloud", "hostedCloud"};
    ASSERT_EQ(allOnboardingBackendPreferences.size(), std::size(preferences));
    for (std::size_t i = 0; i < std::size(preferences); ++i) {
        EXPECT_EQ(toRawValue(allOnboardingBackendPreferences[i]), preferences[i]);
        EXPECT_EQ(onboardingBackendPreferenceFromRawValue(preferences[i]),
                  allOnboardingBackendPreferences[i]);
    }
}

} // namespace
} // namespace velmora
