/*
 * Drives a real onboarding view through its buttons and handlers and checks what it shows, what
 * reaches the settings and how often it completes. Steps count from 0 in the code and from 1 in
 * the header, so index 1 reads as step 2. With the guided dictation test on, which is the default
 * here, index 5 is that test and 6 is the ready step; with it off, ready is at 5. Time comes from
 * the manual clock, and runEventLoopUntil() is used where an answer from the hub or the permission
 * prompt arrives through the real event loop.
 */
#include "OnboardingViewFixture.h"
#include "Support/EventLoopWait.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingFooter.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingFooterButton.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingProgressHeader.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"

#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;

class OnboardingViewTest : public test::OnboardingViewFixture {
protected:
    OnboardingProgressHeader& header() const {
        return *find<OnboardingProgressHeader>("onboardingProgressHeader");
    }
    // Reads reopened settings instead of the live preferences, so a value counts when it was
    // really stored. The marker text tells a key that was never written from one holding an empty
    // string.
    QString stored(QLatin1StringView key) const {
        return harness.reopenedSettings()->string(QString(key)).value_or(QStringLiteral("<none>"));
    }
    // With this model in place, opening the view fetches nothing; without it the view starts a
    // download by itself.
    void placeModel() {
        harness.placeModel(QStringLiteral("ggml-tiny"));
        harness.rescan();
    }
};

TEST_F(OnboardingViewTest, AFirstRunWalksFromWelcomeToFinishAndCompletesOnce) {
    // Set before the walk, as it drops the verification step and makes index 5 the ready step.
    harness.preferences.setGuidedOnboardingVerificationEnabled(false);
    placeModel();
    const QUuid activeBefore = harness.modes->activeModeId();
    open();

    EXPECT_EQ(view->size(), QSize(520, 660));
    EXPECT_EQ(view->currentStepKind(), Step::welcome);
    EXPECT_FALSE(shown("onboardingProgressHeader"));
    EXPECT_FALSE(shown("onboardingBackButton"));
    EXPECT_FALSE(shown("onboardingSkipButton"));
    EXPECT_EQ(primaryLabel(), QStringLiteral("Start setup"));
    EXPECT_EQ(text("onboardingStepTitle"), QStringLiteral("Welcome to Dantrel"));
    EXPECT_EQ(text("estimatedSetupTime"), QStringLiteral("Estimated time: less than 2 minutes"));
    EXPECT_EQ(hub.requests(), 0) << "a model is there: nothing to fetch ahead";
    screenshot(QStringLiteral("onboarding-welcome"));

    pressPrimary();
    EXPECT_EQ(view->currentStepKind(), Step::permissions);
    EXPECT_TRUE(shown("onboardingProgressHeader"));
    EXPECT_EQ(header().segmentCount(), 6);
    EXPECT_EQ(header().caption(), QStringLiteral("Step 2 of 6"));
    EXPECT_TRUE(shown("onboardingBackButton"));
    EXPECT_EQ(primaryLabel(), QStringLiteral("Continue"));
    screenshot(QStringLiteral("onboarding-permissions"));

    pressPrimary();
    EXPECT_EQ(view->currentStepKind(), Step::microphone);
    EXPECT_EQ(text("onboardingStepTitle"), QStringLiteral("Check your microphone path"));
    screenshot(QStringLiteral("onboarding-microphone"));

    pressPrimary();
    EXPECT_EQ(view->currentStepKind(), Step::engine);
    EXPECT_EQ(primaryLabel(), QStringLiteral("Continue"));
    screenshot(QStringLiteral("onboarding-engine"));

    pressPrimary();
    ASSERT_EQ(view->currentStepKind(), Step::modes);
    screenshot(QStringLiteral("onboarding-modes"));
    find<QPushButton>("voiceModeOption")->click();
    EXPECT_EQ(harness.modes->activeModeId(), activeBefore) << "applied on Continue only";

    pressPrimary();
    ASSERT_EQ(view->state().currentStep(), 5);
    EXPECT_EQ(view->currentStepKind(), Step::ready);
    EXPECT_EQ(primaryLabel(), QStringLiteral("Start using Dantrel"));
    EXPECT_EQ(harness.modes->activeModeId(), BuiltInModes::voice().id);
    screenshot(QStringLiteral("onboarding-ready"));

    // Clicked without settling, because settle() would move the clock 2 s and pass the delay under
    // test. 170 ms leaves the callback pending and 10 ms more reach 180 ms exactly, so it must
    // fire at the limit and not after it.
    primary().click();
    EXPECT_TRUE(view->state().isCompletingOnboarding());
    harness.clock.advance(170ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 0) << "onComplete waits 0.18 s";
    harness.clock.advance(10ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);

    // Finishing is guarded after the callback has run as well as while it is pending: the count
    // stays 1 and the diagnostics event below is recorded once.
    view->finishOnboarding();
    settle();
    EXPECT_EQ(completions, 1) << "a second finish does nothing";
    EXPECT_EQ(stored(AppPreferencesKeys::transcriptionEnginePreference),
              QStringLiteral("Automatic"));
    EXPECT_TRUE(
        harness.reopenedSettings()->boolean(QString(AppPreferencesKeys::hasCompletedOnboarding)));
    EXPECT_EQ(stored(AppPreferencesKeys::onboardedProductSeries), QStringLiteral("1.0"));
    EXPECT_EQ(harness.diagnostics->count(DiagnosticsEvent::onboardingCompleted), 1);
}

TEST_F(OnboardingViewTest, TheHeaderHasSevenSegmentsWithTheGuidedTestAndBackKeepsTheChoices) {
    placeModel();
    open();
    goTo(1);
    EXPECT_EQ(header().segmentCount(), 7);
    // Two segments are filled at index 1, because the current step counts as filled.
    EXPECT_EQ(header().filledSegmentCount(), 2);
    EXPECT_EQ(header().caption(), QStringLiteral("Step 2 of 7"));
    EXPECT_TRUE(dantrel::test::saveScreenshot(header(), QStringLiteral("onboarding-header-7")));

    goTo(4);
    // The voice option is clicked but not confirmed with Continue, so going back must keep the
    // choice in the flow state instead of dropping it.
    find<QPushButton>("voiceModeOption")->click();
    view->state().setSelectedBackendPreference(OnboardingBackendPreference::automatic);
    find<QPushButton>("onboardingBackButton")->click();
    settle();
    EXPECT_EQ(view->state().currentStep(), 3);
    EXPECT_EQ(view->state().selectedOnboardingMode(), BuiltInModes::voice().id);
    EXPECT_EQ(header().caption(), QStringLiteral("Step 4 of 7"));

    // Each step change starts the step area at its top.
    auto* area = find<QScrollArea>("onboardingStepArea");
    goTo(4);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    // If the content fitted the area the maximum would be 0, and the check after the step change
    // would prove nothing.
    ASSERT_GT(area->verticalScrollBar()->value(), 0);
    goTo(5);
    EXPECT_EQ(area->verticalScrollBar()->value(), 0);

    view->state().setSelectedBackendPreference(OnboardingBackendPreference::automatic);
    // Changed while the view is open: the header follows the preference and goes from seven
    // segments to six without a new view.
    harness.preferences.setGuidedOnboardingVerificationEnabled(false);
    goTo(1);
    EXPECT_EQ(header().segmentCount(), 6);
    EXPECT_TRUE(dantrel::test::saveScreenshot(header(), QStringLiteral("onboarding-header-6")));
}

TEST_F(OnboardingViewTest, ThePermissionsStepMovesOnOnlyWithTheMicrophone) {
    // promptAnswer is empty where the system has already decided and no prompt is answered.
    // stepAfter is 2 when access is there or gained and 1 when the flow must stay.
    struct Case {
        MicrophoneAuthorization system;
        QString label;
        std::optional<bool> promptAnswer;
        int stepAfter;
        bool opensSettings;
    };
    const Case cases[] = {
        {MicrophoneAuthorization::authorized, "Continue", std::nullopt, 2, false},
        {MicrophoneAuthorization::notDetermined, "Allow microphone", true, 2, false},
        {MicrophoneAuthorization::notDetermined, "Allow microphone", false, 1, false},
        {MicrophoneAuthorization::denied, "Open microphone settings", std::nullopt, 1, true},
        {MicrophoneAuthorization::restricted, "Open microphone settings", std::nullopt, 1, true},
    };
    placeModel();
    for (const Case& example : cases) {
        SCOPED_TRACE(example.label.toStdString());
        system->microphone = example.system;
        // The scripted system is shared by the cases, so anchors opened by an earlier one would
        // show up here.
        system->openedAnchors.clear();
        open();
        goTo(1);
        EXPECT_EQ(primaryLabel(), example.label);
        EXPECT_TRUE(primary().isEnabled());
        // click() rather than pressPrimary(), so that the prompt can be answered before the clock
        // is moved.
        primary().click();
        if (example.promptAnswer) {
            ASSERT_EQ(system->microphoneRequests > 0, true);
            system->answerMicrophonePrompt(*example.promptAnswer);
        }
        // The manual clock moves 1 s per check while the real event loop runs, so work waiting on
        // either can finish. Where the flow is to stay on step 1 the condition holds at once; the
        // settle() and the second check after it then give a wrong advance time to appear.
        ASSERT_TRUE(runEventLoopUntil([&] {
            harness.clock.advance(1s);
            return view->state().currentStep() == example.stepAfter;
        }));
        settle();
        EXPECT_EQ(view->state().currentStep(), example.stepAfter);
        EXPECT_EQ(system->openedAnchors, example.opensSettings
                                             ? std::vector<QString>{"Privacy_Microphone"}
                                             : std::vector<QString>{});
        // Comparing an optional with false holds for a stored false but not for an empty one, so
        // this runs for the refused prompt alone.
        if (example.promptAnswer == false) {
            EXPECT_EQ(primaryLabel(), QStringLiteral("Open microphone settings"));
        }
    }

    // Granted in the system's settings while the step shows: the return to
    // the application re-reads it.
    system->microphone = MicrophoneAuthorization::denied;
    open();
    goTo(1);
    // The change alone leaves the label as it was; the signal emitted below stands in for the user
    // coming back from the settings.
    system->microphone = MicrophoneAuthorization::authorized;
    EXPECT_EQ(primaryLabel(), QStringLiteral("Open microphone settings"));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(primaryLabel(), QStringLiteral("Continue"));
    const QWidget* row = find("microphonePermissionRow");
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->findChild<QWidget*>(QStringLiteral("permissionAllowed")), nullptr);
}

TEST_F(OnboardingViewTest, TheEngineStepDownloadsTheOfferedModelOnceInsteadOfAdvancing) {
    // No model is placed, so the view has to fetch one. The hub holds the body back, which keeps
    // the download unfinished for the checks that follow.
    open();
    const QString starter = QStringLiteral("ggml-small");
    // The first appearance starts the starter model ahead.
    ASSERT_TRUE(runEventLoopUntil([&] { return hub.requests() == 1; }));
    EXPECT_TRUE(harness.modelManager->downloadProgress().contains(starter));
    EXPECT_EQ(text("estimatedSetupTime"),
              QStringLiteral("Estimated time: about 2 minutes including a quick live dictation "
                             "test"));

    // A large offered model makes the estimate longer.
    view->state().setSelectedLocalModelID(QStringLiteral("ggml-medium"));
    EXPECT_EQ(text("estimatedSetupTime"),
              QStringLiteral("Estimated time: a few minutes on fast connections; large models can "
                             "take longer, plus a quick live dictation test"));
    view->state().setSelectedLocalModelID(starter);

    goTo(3);
    EXPECT_EQ(primaryLabel(), QStringLiteral("Downloading model…"));
    EXPECT_FALSE(primary().isEnabled());
    EXPECT_DOUBLE_EQ(find<OnboardingFooterButton>("onboardingPrimaryButton")->contentOpacity(),
                     0.6);
    screenshot(QStringLiteral("onboarding-engine-downloading"));
    // Calling the handlers directly goes past the disabled button, so this checks that they
    // themselves do not advance during a download.
    view->handlePrimaryAction();
    view->handleBackendStepAction();
    EXPECT_EQ(view->state().currentStep(), 3);

    // Choosing the cloud cancels the unfinished starter download.
    view->state().setSelectedBackendPreference(OnboardingBackendPreference::cloud);
    EXPECT_FALSE(harness.modelManager->downloadProgress().contains(starter));
    EXPECT_EQ(primaryLabel(), QStringLiteral("Continue"));
    view->state().setSelectedBackendPreference(OnboardingBackendPreference::automatic);
    EXPECT_EQ(primaryLabel(), QStringLiteral("Download Small"));
    EXPECT_TRUE(primary().isEnabled());

    // Two clicks and a direct call ask for the same model three times. With the starter's earlier
    // request the hub must end at 2, not 4.
    primary().click();
    primary().click();
    view->handleBackendStepAction();
    // Waits for at least 2 and compares exactly afterwards, so an extra request fails with its
    // real number rather than as a timeout.
    ASSERT_TRUE(runEventLoopUntil([&] { return hub.requests() >= 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(hub.requests(), 2) << "repeated presses start one download";
    EXPECT_EQ(view->state().currentStep(), 3);
    EXPECT_EQ(primaryLabel(), QStringLiteral("Downloading model…"));
}

TEST_F(OnboardingViewTest, TheVerificationStepFollowsTheRecordingAndHoldsBackAndSkipWhileBusy) {
    // disabled concerns the primary button, busy the Back and Skip buttons. They differ while
    // starting, recording or paused, when the primary button stays enabled but leaving the step is
    // blocked.
    struct Case {
        RecordingState state;
        QString label;
        bool disabled;
        bool busy;
    };
    const Case cases[] = {
        {RecordingState::idle(), "Start test dictation", false, false},
        {RecordingState::starting(), "Start test dictation", false, true},
        {RecordingState::recording(), "Stop and transcribe", false, true},
        {RecordingState::paused(), "Resume recording", false, true},
        {RecordingState::processing(), "Processing…", true, true},
        {RecordingState::complete(), "Start test dictation", false, false},
    };
    placeModel();
    open();
    goTo(5);
    ASSERT_EQ(view->currentStepKind(), Step::verification);
    EXPECT_TRUE(shown("onboardingSkipButton"));
    EXPECT_EQ(find<QPushButton>("onboardingSkipButton")->toolTip(),
              QStringLiteral("Turn off the guided dictation test and finish setup now"));
    screenshot(QStringLiteral("onboarding-verification"));
    for (const Case& example : cases) {
        SCOPED_TRACE(example.label.toStdString());
        // No settle() here: the label and the buttons must follow the state change at once.
        state().setRecordingState(example.state);
        EXPECT_EQ(primaryLabel(), example.label);
        EXPECT_EQ(primary().isEnabled(), !example.disabled);
        if (example.busy) {
            find<QPushButton>("onboardingBackButton")->click();
            find<QPushButton>("onboardingSkipButton")->click();
            EXPECT_EQ(view->state().currentStep(), 5);
            EXPECT_TRUE(harness.preferences.guidedOnboardingVerificationEnabled());
        } else {
            find<QPushButton>("onboardingBackButton")->click();
            EXPECT_EQ(view->state().currentStep(), 4);
            view->advanceToStep(5);
        }
    }

    // Processing: the primary action does nothing.
    state().setRecordingState(RecordingState::processing());
    // A new attempt would show as a changed baseline or recording state, so both are compared
    // after the call.
    const std::optional<int> baseline = view->state().verificationBaselineVersion();
    view->handleVerificationStepAction();
    EXPECT_EQ(state().recordingState(), RecordingState::processing());
    EXPECT_EQ(view->state().verificationBaselineVersion(), baseline);

    // A dictation seen recording counts as the attempt; a new live
    // transcription then passes the test.
    state().setRecordingState(RecordingState::idle());
    // The baseline is the transcription version when recording starts. The result below raises the
    // version by one, which tells it from a transcription made earlier.
    state().setRecordingState(RecordingState::recording());
    EXPECT_TRUE(view->state().verificationAttempted());
    EXPECT_EQ(view->state().verificationBaselineVersion(), state().transcriptionVersion());
    // The spaces and the line break are there to be trimmed: the preview keeps just the words.
    state().setLastTranscription(QStringLiteral("  hello there \n"));
    state().setLastTranscriptionSource(OnboardingCompletionSource::liveRecording);
    state().setTranscriptionVersion(state().transcriptionVersion() + 1);
    state().setRecordingState(RecordingState::complete());
    EXPECT_TRUE(view->state().hasVerifiedFirstDictation());
    EXPECT_EQ(view->state().verifiedFirstDictationPreview(), QStringLiteral("hello there"));
    EXPECT_FALSE(view->state().verificationAttempted());
    EXPECT_EQ(view->state().verificationBaselineVersion(), std::nullopt);
    EXPECT_EQ(harness.diagnostics->count(DiagnosticsEvent::onboardingVerificationCompleted), 1);
    EXPECT_EQ(primaryLabel(), QStringLiteral("Continue"));
    EXPECT_FALSE(shown("onboardingSkipButton"));
    pressPrimary();
    EXPECT_EQ(view->state().currentStep(), 6);
    EXPECT_EQ(view->currentStepKind(), Step::ready);
}

TEST_F(OnboardingViewTest, SkippingTheTestChangesNoSettingAndKeepsTheStepCount) {
    placeModel();
    open();
    goTo(5);
    find<QPushButton>("onboardingSkipButton")->click();
    settle();
    // An invalid object means the key was never written. This is stricter than the preference
    // check after it, which would also hold if true had been stored.
    EXPECT_FALSE(harness.reopenedSettings()
                     ->object(QString(AppPreferencesKeys::guidedOnboardingVerificationEnabled))
                     .isValid())
        << "skipping the test once stores no setting";
    EXPECT_TRUE(harness.preferences.guidedOnboardingVerificationEnabled());
    EXPECT_EQ(view->state().currentStep(), 6);
    EXPECT_EQ(view->currentStepKind(), Step::ready);
    // The skipped step still counts: ready is the seventh of seven, not the sixth of six.
    EXPECT_EQ(header().segmentCount(), 7);
    EXPECT_EQ(header().caption(), QStringLiteral("Step 7 of 7"));
    EXPECT_EQ(primaryLabel(), QStringLiteral("Start using Dantrel"));
    screenshot(QStringLiteral("onboarding-ready-after-skip"));

    // Back returns to the test; skipping again and finishing completes.
    find<QPushButton>("onboardingBackButton")->click();
    settle();
    EXPECT_EQ(view->currentStepKind(), Step::verification);
    find<QPushButton>("onboardingSkipButton")->click();
    settle();
    // pressPrimary() moves the clock past the completion delay, so the flag is checked after that
    // delay has run out.
    pressPrimary();
    EXPECT_TRUE(view->state().isCompletingOnboarding());

    // The next run still has seven steps.
    open();
    goTo(1);
    EXPECT_EQ(header().caption(), QStringLiteral("Step 2 of 7"));
}

TEST_F(OnboardingViewTest, TheInitialEngineChoiceFollowsTheStateAndFallsBackWhenNotOffered) {
    struct Case {
        const char* name;
        TranscriptionBackend backend;
        bool localOnly;
        bool hostedFeature;
        OnboardingBackendPreference expected;
    };
    const Case cases[] = {
        {"local engine", TranscriptionBackend::whisperLocal, false, true,
         OnboardingBackendPreference::automatic},
        {"cloud with key and consent", TranscriptionBackend::cloudOpenAI, false, true,
         OnboardingBackendPreference::cloud},
        {"cloud in local-only mode", TranscriptionBackend::cloudOpenAI, true, true,
         OnboardingBackendPreference::automatic},
        {"hosted offered", TranscriptionBackend::dantrelCloud, false, true,
         OnboardingBackendPreference::hostedCloud},
        {"hosted switched off", TranscriptionBackend::dantrelCloud, false, false,
         OnboardingBackendPreference::automatic},
    };
    placeModel();
    // The key and the consent are stored once for the whole table, so the two cloud cases differ
    // in local-only mode alone, and that is what turns the choice back to automatic.
    ASSERT_TRUE(keys.setAPIKey(QStringLiteral("sk-test"), CloudProvider::openAI));
    CloudProviderConsent(harness.preferences)
        .acknowledge(CloudProvider::openAI, CloudProviderConsent::ContentType::transcriptionAudio);
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        harness.preferences.setLocalOnlyMode(example.localOnly);
        harness.preferences.setDantrelCloudFeatureEnabled(example.hostedFeature);
        // Set before open(), because the view takes its first choice from the state and
        // preferences it finds then.
        state().setSelectedBackend(example.backend);
        open();
        EXPECT_EQ(view->state().selectedBackendPreference(), example.expected);
    }
}

TEST_F(OnboardingViewTest, TheConfiguredCloudProviderIsTheFirstWithAKey) {
    placeModel();
    open();
    EXPECT_EQ(view->configuredCloudBackendStorageValue(), std::nullopt);
    // Groq is stored first, yet Deepgram is chosen, and OpenAI later takes the place of Deepgram.
    // The order of the providers decides, not the order in which the keys were added.
    ASSERT_TRUE(keys.setAPIKey(QStringLiteral("sk-groq"), CloudProvider::groq));
    ASSERT_TRUE(keys.setAPIKey(QStringLiteral("sk-deepgram"), CloudProvider::deepgram));
    EXPECT_EQ(view->configuredCloudBackendStorageValue(), QStringLiteral("Deepgram"));
    EXPECT_EQ(view->configuredCloudBackend(), TranscriptionBackend::cloudDeepgram);
    ASSERT_TRUE(keys.setAPIKey(QStringLiteral("sk-openai"), CloudProvider::openAI));
    EXPECT_EQ(view->configuredCloudBackendStorageValue(), QStringLiteral("OpenAI"));

    // The cloud choice resolves to that provider on the engine step.
    goTo(3);
    // The general cloud choice must become a definite engine when Continue is pressed, so the
    // state ends up holding OpenAI.
    view->state().setSelectedBackendPreference(OnboardingBackendPreference::cloud);
    pressPrimary();
    EXPECT_EQ(view->state().currentStep(), 4);
    EXPECT_EQ(toRawValue(state().enginePreference()), QStringLiteral("OpenAI"));
}

TEST_F(OnboardingViewTest, CompletionNeedsAnEngineAndSurvivesADeletedMode) {
    harness.preferences.setGuidedOnboardingVerificationEnabled(false);
    // Reduced motion removes the 0.18 s wait, but completion still goes through the clock.
    open(true);
    // The ready step is reached without a model, because goTo() passes the engine step without
    // pressing its button, and the hub still holds the starter download.
    goTo(5);
    // No model and the automatic choice: nothing is stored.
    view->finishOnboarding();
    settle();
    EXPECT_FALSE(view->state().isCompletingOnboarding());
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(stored(AppPreferencesKeys::onboardedProductSeries), QStringLiteral("<none>"));

    // A chosen mode that no longer exists leaves the active mode alone.
    placeModel();
    const QUuid activeBefore = harness.modes->activeModeId();
    // A random id matches no mode; finishing must still work, and the mode noted above must stay
    // active.
    view->state().setSelectedOnboardingMode(QUuid::createUuid());
    primary().click();
    EXPECT_TRUE(view->state().isCompletingOnboarding());
    EXPECT_EQ(completions, 0) << "queued, even without a delay";
    // Advancing by zero runs what is already due, which shows that the callback was queued with no
    // delay and not called from inside the click.
    harness.clock.advance(0s);
    QCoreApplication::processEvents();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(harness.modes->activeModeId(), activeBefore);
    EXPECT_EQ(stored(AppPreferencesKeys::onboardedProductSeries), QStringLiteral("1.0"));
}

TEST_F(OnboardingViewTest, ClosingTheWindowMidFlowStoresNothingAndNeverCompletes) {
    placeModel();
    harness.preferences.setGuidedOnboardingVerificationEnabled(false);
    open();
    goTo(4);
    // Leaves the flow one press short of completion when the view is destroyed.
    pressPrimary();
    ASSERT_EQ(view->currentStepKind(), Step::ready);
    view.reset();
    // settle() does not touch the view, so it can run after the view is gone; it gives a leftover
    // callback 2 s of clock time to fire.
    settle();
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(
        harness.reopenedSettings()->boolean(QString(AppPreferencesKeys::hasCompletedOnboarding)));
    EXPECT_EQ(stored(AppPreferencesKeys::onboardedProductSeries), QStringLiteral("<none>"));
}

} // namespace
} // namespace velmora
