#pragma once

#include "Velmora/Views/Onboarding/OnboardingEnvironment.h"
#include "Velmora/Views/Onboarding/OnboardingStepContext.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class AppState;
class OnboardingFlowState;
class OnboardingFooter;
class OnboardingProgressHeader;
class OnboardingStepStage;
class SignInView;
class VLAnimatedVisibility;
class WhisperModelManager;

// The first-run setup flow in its own 520 × 660 window (less tall on a
// screen without the room, down to 420, the steps scrolling): welcome,
// permissions, microphone, engine choice, default mode, the optional guided
// test dictation and the ready step, one at a time. A progress header (from
// the second step on), the scrolling step area and a footer with the primary
// action, Back and Skip test. The primary action carries each step's gate:
// the microphone must be granted, a usable engine must be there (else the
// offered model downloads, and when it cannot reach the network the user
// may skip: the run then finishes without a model and without the test),
// the test dictation must pass. A failed test stays shown until the user
// starts another, changes the dictation input or leaves the step.
// Finishing stores the engine choice and the onboarding markers, makes the
// chosen mode active and, 0.18 s later (at the next turn under reduced
// motion), calls onComplete once. Closing the window before finishing
// stores nothing. Main thread only.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    enum class Step { welcome, permissions, microphone, engine, modes, verification, ready, none };

    static constexpr int windowWidth = 520;
    static constexpr int windowHeight = 660;
    // The least height the header, some of the step and the footer share.
    static constexpr int minimumWindowHeight = 420;

    OnboardingView(WhisperModelManager& modelManager, AppState& appState,
                   std::function<void()> onComplete, OnboardingEnvironment environment = {},
                   QWidget* parent = nullptr);
    ~OnboardingView() override;

    OnboardingFlowState& state() const { return *state_; }
    // The step the router shows for the current index.
    Step currentStepKind() const;
    // The sign-in sheet while it is presented.
    SignInView* signInSheet() const;

    // Footer actions.
    void handlePrimaryAction();
    void goBack();
    void skipGuidedVerification();
    void advanceToStep(int step);

    // Step actions.
    void handlePermissionsStepAction();
    void handleBackendStepAction();
    void applySelectedBackendPreference();
    void applySelectedOnboardingMode();
    void selectHostedCloudOption();
    // Goes on to the modes step without a model; only while the download
    // cannot reach the network and no other engine is there.
    void skipEngineSetup();
    void handleVerificationStepAction();
    // Finishes once the engine and the test allow it.
    void finishOnboarding();
    // The ready step's primary action: start, download the missing model,
    // wait for it, or finish without an engine.
    enum class ReadyAction { start, download, downloading, finishWithoutEngine };
    ReadyAction readyAction() const;
    void handleReadyStepAction();

    // Derived values, read afresh on every call.
    bool guidedVerificationEnabled() const;
    int totalSteps() const;
    int readyStepIndex() const;
    QString primaryButtonLabel() const;
    bool isPrimaryActionDisabled() const;
    bool showsVerificationSkip() const;
    bool cloudChoiceAvailable() const;
    bool hostedRouteOffered() const;
    std::optional<TranscriptionBackend> configuredCloudBackend() const;
    std::optional<QString> configuredCloudBackendStorageValue() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Stores the choice and the markers and calls onComplete shortly after.
    void completeOnboarding();
    void buildLayout();
    void connectSources();
    std::unique_ptr<QWidget> makeStepContent(Step step);

    // Keeps header, step area and footer in line with the state.
    void render();
    void handleAppearance();
    void handleRecordingStateChange();
    // Drops the test's failure once the dictation input is not the one it
    // failed with.
    void handleDictationInputChange(const QString& key);
    void refreshAudioDevices();
    // The step after the modes step: the test, unless there is nothing to
    // test with, or the ready step.
    int stepAfterModes() const;
    void presentSignInSheet(bool show);
    void completeSignIn();
    // Back and Skip wait while the test dictation records or processes.
    bool isTestDictationBusy() const;
    bool isSignedIn() const;

    WhisperModelManager& modelManager_;
    AppState& appState_;
    const std::function<void()> onComplete_;
    const OnboardingEnvironment environment_;
    const std::unique_ptr<OnboardingFlowState> state_;
    const OnboardingStepContext context_;

    OnboardingProgressHeader* header_ = nullptr;
    OnboardingStepStage* stage_ = nullptr;
    OnboardingFooter* footer_ = nullptr;
    VLAnimatedVisibility* headerFade_ = nullptr;
    VLAnimatedVisibility* footerFade_ = nullptr;
    Step shownStep_ = Step::none;
    bool appeared_ = false;
    QPointer<SignInView> signInSheet_;
    // The dictation input the shown test failure happened with.
    std::optional<AudioSourceConfiguration> failureInput_;
    DelayedMainActorTask::Handle completion_;
};

} // namespace velmora
