/*
 * Runs the whole onboarding: a progress header, a stage with the current step, a footer and the
 * flow state they share. Steps and footer buttons change that state or call a service, and the
 * resulting signals lead back to render(), which derives what is shown from the current values.
 * handlePrimaryAction() sends the main button to the action of the current step. Recording changes
 * pass through handleRecordingStateChange(), which notes the failure or success of the test
 * dictation. The run ends in completeOnboarding(), which saves the choices, starts the fade and
 * calls the completion callback after a short delay.
 */
#include "OnboardingView.h"

#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLTransition.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/Account/SignInView.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingFooter.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingProgressHeader.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepStage.h"
#include "Velmora/Views/Onboarding/OnboardingEngineStep.h"
#include "Velmora/Views/Onboarding/OnboardingFlowRules.h"
#include "Velmora/Views/Onboarding/OnboardingFlowState.h"
#include "Velmora/Views/Onboarding/OnboardingMicrophoneStep.h"
#include "Velmora/Views/Onboarding/OnboardingModesStep.h"
#include "Velmora/Views/Onboarding/OnboardingPermissionsStep.h"
#include "Velmora/Views/Onboarding/OnboardingReadyStep.h"
#include "Velmora/Views/Onboarding/OnboardingSignInCard.h"
#include "Velmora/Views/Onboarding/OnboardingVerificationStep.h"
#include "Velmora/Views/Onboarding/OnboardingWelcomeStep.h"
#include "Velmora/Views/Onboarding/Verification/OnboardingVerificationRules.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Audio/Sources/AudioInputHardwareChangeNotification.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Onboarding/OnboardingFlowSupport.h"
#include "VelmoraCore/Onboarding/OnboardingSetup.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Shortcuts/Hotkeys/RecordingActions.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPalette>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

#include <chrono>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// These steps have fixed positions. The verification and ready steps do not, as the guided test is
// optional, so their indexes come from OnboardingFlowSupport.
constexpr int permissionsStepIndex = 1;
constexpr int microphoneStepIndex = 2;
constexpr int engineStepIndex = 3;
// The wait between marking the run as completing, which starts the fades, and the completion
// callback. Reduced motion makes it zero.
constexpr auto completionDelay = 180ms;
// Searched for in failure messages by handleRecordingStateChange(). Whoever rewords those messages
// must keep this phrase, or the device list is no longer refreshed after such a failure.
const QString currentInputDevicePhrase = QStringLiteral("current input device");
const QString finishWithoutEngineLabel = QStringLiteral("Finish without an engine");

// Starts the run from the engine the application uses now, with the recommended first model and
// the smart mode preselected.
std::unique_ptr<OnboardingFlowState> makeState(const AppState& appState) {
    return std::make_unique<OnboardingFlowState>(
        OnboardingFlowRules::initialBackendPreference(appState.selectedBackend()),
        WhisperModelCatalog::recommendedFirstModel().id, BuiltInModes::smart().id);
}

// The returned check refers to the key manager and must not outlive it. Both callers build it as
// an argument of the call that uses it.
OnboardingSetup::StoredAPIKeyCheck keyCheck(const APIKeyManager& keys) {
    return [&keys](CloudProvider provider) {
        return keys.hasAPIKey(provider);
    };
}

} // namespace

OnboardingView::OnboardingView(WhisperModelManager& modelManager, AppState& appState,
                               std::function<void()> onComplete, OnboardingEnvironment environment,
                               QWidget* parent)
    : QWidget(parent)
    , modelManager_(modelManager)
    , appState_(appState)
    , onComplete_(std::move(onComplete))
    , environment_(environment.resolved())
    , state_(makeState(appState))
    , context_{.state = *state_,
               .environment = environment_,
               .appState = appState_,
               .modelManager = modelManager_,
               .selectHostedCloudOption = [this] { selectHostedCloudOption(); },
               .skipEngineSetup =
                   [this] {
                       skipEngineSetup();
                   }} {
    // The initialiser list above ties the members together: context_ refers to *state_ and
    // environment_, so both must be set up before it, and the steps in turn keep a reference to
    // context_.
    setObjectName(QStringLiteral("onboardingView"));
    setFixedWidth(windowWidth);
    // The width is fixed, while the height may shrink from windowHeight, where it starts, down to
    // the minimum on a small screen.
    setMinimumHeight(minimumWindowHeight);
    setMaximumHeight(windowHeight);
    resize(windowWidth, windowHeight);
    QPalette background = palette();
    background.setColor(QPalette::Window, VLColor::backgroundDark());
    setPalette(background);
    setAutoFillBackground(true);
    // The order matters: connectSources() and render() use the header, footer and fades that
    // buildLayout() creates.
    buildLayout();
    connectSources();
    render();
}

OnboardingView::~OnboardingView() = default;

void OnboardingView::buildLayout() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    header_ = new OnboardingProgressHeader(*environment_.clock, this);
    column->addWidget(header_);
    stage_ = new OnboardingStepStage(*environment_.clock, context_.reduceMotion(), this);
    // The stretch gives the stage all height that header and footer leave over.
    column->addWidget(stage_, 1);
    footer_ = new OnboardingFooter(*environment_.clock, this);
    column->addWidget(footer_);
    // The header starts hidden and the footer shown, which matches the welcome step; render()
    // presents the header from step 1 on.
    headerFade_ =
        new VLAnimatedVisibility(*header_, VLTransition::opacity(), false, *environment_.clock);
    footerFade_ =
        new VLAnimatedVisibility(*footer_, VLTransition::opacity(), true, *environment_.clock);
}

// Connects everything that can change what is shown. Most sources go straight to render(); those
// that also change the flow state have a handler of their own.
void OnboardingView::connectSources() {
    OnboardingFlowState& state = *state_;
    connect(footer_, &OnboardingFooter::primaryClicked, this, &OnboardingView::handlePrimaryAction);
    connect(footer_, &OnboardingFooter::backClicked, this, &OnboardingView::goBack);
    connect(footer_, &OnboardingFooter::skipClicked, this, &OnboardingView::skipGuidedVerification);

    connect(&state, &OnboardingFlowState::changed, this, &OnboardingView::render);
    // With the user's own cloud key chosen, the local model download is stopped, unless the model
    // is already there. The hosted choice does not stop it.
    connect(&state, &OnboardingFlowState::selectedBackendPreferenceChanged, this,
            [this](OnboardingBackendPreference preference) {
                const WhisperModel starter =
                    OnboardingFlowRules::selectedLocalModel(state_->selectedLocalModelID());
                if (preference == OnboardingBackendPreference::cloud &&
                    !modelManager_.isDownloaded(starter)) {
                    modelManager_.cancelDownload(starter);
                }
            });
    // The sheet is driven by a flag in the flow state, so the sign-in card and the hosted choice
    // can ask for it without knowing this view.
    connect(&state, &OnboardingFlowState::showSignInSheetChanged, this,
            &OnboardingView::presentSignInSheet);
    connect(&state, &OnboardingFlowState::isCompletingOnboardingChanged, this, [this] {
        // Faded out, header and footer keep their room: the steps stay put.
        for (QWidget* region : {static_cast<QWidget*>(header_), static_cast<QWidget*>(footer_)}) {
            QSizePolicy policy = region->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            region->setSizePolicy(policy);
        }
        // The handler fades out without reading the flag, so it relies on the flag changing just
        // once, to true, in completeOnboarding().
        if (context_.reduceMotion()) {
            headerFade_->setPresentedImmediately(false);
            footerFade_->setPresentedImmediately(false);
        } else {
            headerFade_->setPresented(false, VLAnimation::gentle());
            footerFade_->setPresented(false, VLAnimation::gentle());
        }
    });

    PermissionsManager& permissions = *environment_.permissions;
    connect(&permissions, &PermissionsManager::microphoneStatusChanged, this,
            &OnboardingView::render);
    connect(&modelManager_, &WhisperModelManager::downloadedModelsChanged, this,
            &OnboardingView::render);
    connect(&modelManager_, &WhisperModelManager::downloadProgressChanged, this,
            &OnboardingView::render);
    connect(&modelManager_, &WhisperModelManager::damagedModelIdsChanged, this,
            &OnboardingView::render);
    connect(&modelManager_, &WhisperModelManager::downloadErrorChanged, this,
            &OnboardingView::render);
    // Does not connect to render() directly: the handler updates the verification state first and
    // then renders itself.
    connect(&appState_, &AppState::recordingStateChanged, this,
            &OnboardingView::handleRecordingStateChange);
    // The store reports changes of any preference; the handler picks out the two keys that concern
    // the dictation input.
    connect(&appState_.preferences().defaults(), &UserDefaultsStore::valueChanged, this,
            &OnboardingView::handleDictationInputChange);
    // The notification centre passes all posted names through one signal, so the name is compared
    // here.
    connect(environment_.notifications, &NotificationCenter::notificationPosted, this,
            [this](const QString& name, const QVariantMap&) {
                if (name == AudioInputHardwareChangeNotification::vlAudioInputDevicesChanged) {
                    refreshAudioDevices();
                }
            });
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Permissions can be changed in the system settings while the application is in the
        // background. Reading them again on activation lets the steps follow without a restart of
        // the flow.
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState applicationState) {
                    if (applicationState == Qt::ApplicationActive) {
                        environment_.permissions->syncAll();
                    }
                });
    }
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again after hiding or minimising. The flag keeps the start-up work, which
    // may begin a download, to the first one.
    if (!appeared_) {
        appeared_ = true;
        handleAppearance();
    }
}

// Prepares the run when it first becomes visible. The engine choice is corrected before the
// predownload is considered, because that decision depends on it.
void OnboardingView::handleAppearance() {
    environment_.permissions->syncAll();
    refreshAudioDevices();
    OnboardingFlowState& state = *state_;
    // The initial choice comes from the application's current engine and may not be on offer here.
    // A cloud choice that is unavailable falls back to automatic, after which the check below may
    // start the starter download; the hosted route is treated the same way.
    if (state.selectedBackendPreference() == OnboardingBackendPreference::cloud &&
        !cloudChoiceAvailable()) {
        state.setSelectedBackendPreference(OnboardingBackendPreference::automatic);
    }
    if (state.selectedBackendPreference() == OnboardingBackendPreference::hostedCloud &&
        !hostedRouteOffered()) {
        state.setSelectedBackendPreference(OnboardingBackendPreference::automatic);
    }
    // Starts the local model early, so that it may be ready by the time the user reaches the
    // engine step.
    if (OnboardingSetup::shouldStartStarterPredownload(modelManager_.downloadedModels(),
                                                       state.selectedBackendPreference())) {
        modelManager_.downloadModel(
            OnboardingFlowRules::selectedLocalModel(state.selectedLocalModelID()));
    }
}

void OnboardingView::refreshAudioDevices() {
    state_->setAudioDevices(environment_.listInputDevices());
}

// Rendering

OnboardingView::Step OnboardingView::currentStepKind() const {
    // Turns the stored number into a step. The early positions are fixed, and the last two are
    // compared with indexes that depend on the guided setting.
    const int step = state_->currentStep();
    switch (step) {
    case 0:
        return Step::welcome;
    case permissionsStepIndex:
        return Step::permissions;
    case microphoneStepIndex:
        return Step::microphone;
    case engineStepIndex:
        return Step::engine;
    case OnboardingFlowSupport::modesStepIndex:
        return Step::modes;
    default:
        break;
    }
    const bool guided = guidedVerificationEnabled();
    // The index is an optional. With guided verification off it is expected to be empty, and an
    // empty optional equals no number, so the check for the ready step follows.
    if (OnboardingFlowSupport::verificationStepIndex(guided) == step) {
        return Step::verification;
    }
    if (OnboardingFlowSupport::readyStepIndex(guided) == step) {
        return Step::ready;
    }
    return Step::none;
}

// Builds new content on each call and passes ownership to the caller. All steps receive context_
// by reference, so they must not outlive this view.
std::unique_ptr<QWidget> OnboardingView::makeStepContent(Step step) {
    switch (step) {
    case Step::welcome:
        return std::make_unique<OnboardingWelcomeStep>(context_);
    case Step::permissions:
        return std::make_unique<OnboardingPermissionsStep>(context_);
    case Step::microphone:
        return std::make_unique<OnboardingMicrophoneStep>(context_);
    case Step::engine:
        return std::make_unique<OnboardingEngineStep>(context_);
    case Step::modes: {
        // The modes, then the optional account offer below them.
        auto content = std::make_unique<QWidget>();
        // Both parts are children of the container, so they are destroyed with it and the stage
        // handles a single widget.
        content->setObjectName(QStringLiteral("onboardingModesWithSignIn"));
        auto* column = new QVBoxLayout(content.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(VLSpacing::xLarge);
        column->addWidget(new OnboardingModesStep(context_, content.get()));
        column->addWidget(new OnboardingSignInCard(context_, content.get()));
        return content;
    }
    case Step::verification:
        return std::make_unique<OnboardingVerificationStep>(context_);
    case Step::ready:
        return std::make_unique<OnboardingReadyStep>(context_);
    case Step::none:
        break;
    }
    // An index that matches no step gives an empty widget, not null, so the stage always has
    // something to present.
    return std::make_unique<QWidget>();
}

// Brings header, stage and footer in line with the current state. It may run on any signal and at
// any time after construction.
void OnboardingView::render() {
    const int step = state_->currentStep();
    const Step kind = currentStepKind();
    // The content is replaced only when the kind of step changes. Without this test a progress
    // signal of a download would rebuild the step and lose what the user is doing in it.
    if (kind != shownStep_) {
        shownStep_ = kind;
        stage_->present(makeStepContent(kind));
    }
    header_->setProgress(step, totalSteps());
    // Once the run is completing, the fade owns the header. Presenting it here would bring it
    // back, as the step is still 1 or higher.
    if (!state_->isCompletingOnboarding()) {
        headerFade_->setPresentedImmediately(step >= 1);
    }
    footer_->setPrimary(primaryButtonLabel(), isPrimaryActionDisabled());
    // There is nothing before the welcome step, so the button starts at step 1; goBack() checks
    // the same bound.
    footer_->setShowsBack(step >= 1);
    footer_->setShowsSkip(showsVerificationSkip());
}

// Derived values

bool OnboardingView::guidedVerificationEnabled() const {
    return appState_.preferences().guidedOnboardingVerificationEnabled();
}

int OnboardingView::totalSteps() const {
    return OnboardingFlowSupport::totalSteps(guidedVerificationEnabled());
}

int OnboardingView::readyStepIndex() const {
    return OnboardingFlowSupport::readyStepIndex(guidedVerificationEnabled());
}

// Picks the label in order: the ready step's own actions, then a retry after a failed download,
// then the general rules.
QString OnboardingView::primaryButtonLabel() const {
    if (currentStepKind() == Step::ready) {
        switch (readyAction()) {
        // When the engine can transcribe, the general rules below supply the label.
        case ReadyAction::start:
            break;
        case ReadyAction::download:
            return context_.chosenEngineReadiness().fixTitle();
        case ReadyAction::downloading:
            return QStringLiteral("Downloading model…");
        case ReadyAction::finishWithoutEngine:
            return finishWithoutEngineLabel;
        }
    }
    // The last conditions match those under which handleBackendStepAction() downloads instead of
    // advancing. The label and the action must stay in step, or the button would promise one thing
    // and do another.
    if (currentStepKind() == Step::engine && modelManager_.downloadFailed() &&
        context_.usableLocalModels().isEmpty() &&
        !modelManager_.downloadProgress().contains(state_->selectedLocalModelID()) &&
        state_->selectedBackendPreference() == OnboardingBackendPreference::automatic &&
        !OnboardingFlowRules::platformRecognizerAvailable()) {
        // After a failed download the button belongs to the row that says
        // so.
        return QStringLiteral("Retry download");
    }
    const WhisperModel offered =
        OnboardingFlowRules::selectedLocalModel(state_->selectedLocalModelID());
    return OnboardingFlowRules::primaryButtonLabel({
        .currentStep = state_->currentStep(),
        .guidedVerificationEnabled = guidedVerificationEnabled(),
        .microphoneStatus = environment_.permissions->microphoneStatus(),
        .selectedBackendPreference = state_->selectedBackendPreference(),
        .hasDownloadedModel = !context_.usableLocalModels().isEmpty(),
        .platformRecognizerAvailable = OnboardingFlowRules::platformRecognizerAvailable(),
        .isSelectedModelDownloading =
            modelManager_.downloadProgress().contains(state_->selectedLocalModelID()),
        .selectedModelDisplayName = offered.displayName,
        .hasVerifiedFirstDictation = state_->hasVerifiedFirstDictation(),
        .recordingState = appState_.recordingState().stateCase(),
        .showsVerificationFailure = state_->verificationFailure().has_value(),
    });
}

// Asked by render() for the button and by handlePrimaryAction() before it acts. On the ready step
// the running download alone disables it; elsewhere the shared rules decide.
bool OnboardingView::isPrimaryActionDisabled() const {
    if (currentStepKind() == Step::ready) {
        return readyAction() == ReadyAction::downloading;
    }
    return OnboardingFlowRules::isPrimaryActionDisabled({
        .currentStep = state_->currentStep(),
        .guidedVerificationEnabled = guidedVerificationEnabled(),
        .microphoneStatus = environment_.permissions->microphoneStatus(),
        .selectedBackendPreference = state_->selectedBackendPreference(),
        .hasDownloadedModel = !context_.usableLocalModels().isEmpty(),
        .platformRecognizerAvailable = OnboardingFlowRules::platformRecognizerAvailable(),
        .isSelectedModelDownloading =
            modelManager_.downloadProgress().contains(state_->selectedLocalModelID()),
        .selectedModelDisplayName = QString(),
        .hasVerifiedFirstDictation = state_->hasVerifiedFirstDictation(),
        .recordingState = appState_.recordingState().stateCase(),
        .showsVerificationFailure = state_->verificationFailure().has_value(),
    });
}

bool OnboardingView::showsVerificationSkip() const {
    return OnboardingFlowRules::showsVerificationSkip(
        state_->currentStep(), guidedVerificationEnabled(), state_->hasVerifiedFirstDictation());
}

std::optional<TranscriptionBackend> OnboardingView::configuredCloudBackend() const {
    return OnboardingFlowRules::configuredCloudBackend(*environment_.apiKeyManager);
}

std::optional<QString> OnboardingView::configuredCloudBackendStorageValue() const {
    return OnboardingFlowRules::configuredCloudBackendStorageValue(*environment_.apiKeyManager);
}

bool OnboardingView::cloudChoiceAvailable() const {
    return OnboardingFlowRules::cloudChoiceAvailable(appState_.preferences(),
                                                     *environment_.apiKeyManager);
}

bool OnboardingView::hostedRouteOffered() const {
    return OnboardingFlowRules::hostedRouteOffered(environment_.channel, appState_.preferences());
}

bool OnboardingView::isSignedIn() const {
    return environment_.accountManager->currentAccount().has_value();
}

// True while the test dictation records, is paused as far as isActiveRecording() covers it, or is
// being processed. Going back and skipping are refused meanwhile, so the test's result still
// arrives on its own step.
bool OnboardingView::isTestDictationBusy() const {
    return guidedVerificationEnabled() &&
           OnboardingFlowSupport::verificationStepIndex(true) == state_->currentStep() &&
           (appState_.isActiveRecording() ||
            appState_.recordingState().stateCase() == RecordingState::Case::processing);
}

// Footer actions

void OnboardingView::advanceToStep(int step) {
    state_->setCurrentStep(step);
}

void OnboardingView::handlePrimaryAction() {
    // Checked again here and not left to the button, so a click that arrives just as the state
    // changes starts nothing.
    if (isPrimaryActionDisabled()) {
        return;
    }
    switch (currentStepKind()) {
    case Step::welcome:
        advanceToStep(permissionsStepIndex);
        return;
    case Step::permissions:
        handlePermissionsStepAction();
        return;
    case Step::microphone:
        // The device list is read once more on leaving the step, so later steps see the devices
        // present now.
        refreshAudioDevices();
        advanceToStep(engineStepIndex);
        return;
    case Step::engine:
        handleBackendStepAction();
        return;
    case Step::modes:
        // Applied before the next step appears, so that a test dictation already runs with the
        // chosen mode. completeOnboarding() applies it again at the end.
        applySelectedOnboardingMode();
        advanceToStep(stepAfterModes());
        return;
    case Step::verification:
        handleVerificationStepAction();
        return;
    case Step::ready:
        handleReadyStepAction();
        return;
    case Step::none:
        return;
    }
}

// Decides what the ready step's button does. Label, disabled state and click handler all ask this
// method, which keeps them in agreement. The order counts: a working engine wins over a running
// download, and a running download over an offer to start one.
OnboardingView::ReadyAction OnboardingView::readyAction() const {
    const DictationEngineReadiness engine = context_.chosenEngineReadiness();
    if (engine.canTranscribe()) {
        return ReadyAction::start;
    }
    // A damaged model being downloaded again is on its way as well.
    if (engine.state == DictationEngineReadiness::State::modelDownloading ||
        (engine.model && modelManager_.downloadProgress().contains(engine.model->id))) {
        return ReadyAction::downloading;
    }
    // After a failed download, another try here could fail the same way
    // and hold the user in setup: they finish, and the home offers it.
    if (engine.fix() == DictationEngineReadiness::Fix::downloadModel &&
        !modelManager_.downloadFailed()) {
        return ReadyAction::download;
    }
    return ReadyAction::finishWithoutEngine;
}

// Starting goes through finishOnboarding() and its checks. Finishing without an engine calls
// completeOnboarding() directly, since those checks ask for a usable engine.
void OnboardingView::handleReadyStepAction() {
    switch (readyAction()) {
    case ReadyAction::start:
        finishOnboarding();
        return;
    case ReadyAction::download:
        // The step stays where it is after this; the progress signal then renders the button as
        // downloading.
        if (const std::optional<WhisperModel> model = context_.chosenEngineReadiness().model) {
            modelManager_.downloadModel(*model);
        }
        return;
    case ReadyAction::downloading:
        return;
    case ReadyAction::finishWithoutEngine:
        completeOnboarding();
        return;
    }
}

int OnboardingView::stepAfterModes() const {
    // A skipped engine step leaves nothing to test with, so the verification step is passed over
    // even when the guided setting is on.
    if (state_->engineSetupSkipped()) {
        return readyStepIndex();
    }
    // Without guided verification there is no index, and the ready step follows the modes
    // directly.
    return OnboardingFlowSupport::verificationStepIndex(guidedVerificationEnabled())
        .value_or(readyStepIndex());
}

void OnboardingView::goBack() {
    const int step = state_->currentStep();
    // Refused while a test is running, as leaving the step would separate the dictation from its
    // result.
    if (step < 1 || isTestDictationBusy()) {
        return;
    }
    // A test that was never offered is passed over on the way back too.
    const bool cameFromModes = step == readyStepIndex() && stepAfterModes() == step;
    // With the engine setup skipped, stepAfterModes() is the ready step itself, so going back from
    // there leads to the modes. With a test in between, the two differ and the previous index, the
    // verification step, is used.
    const int previous = cameFromModes ? OnboardingFlowSupport::modesStepIndex : step - 1;
    // Returning to the test withdraws an earlier skip, so finishOnboarding() asks for a successful
    // dictation again unless the user skips once more.
    if (OnboardingFlowSupport::verificationStepIndex(guidedVerificationEnabled()) == previous) {
        state_->setVerificationSkipped(false);
    }
    state_->setCurrentStep(previous);
}

void OnboardingView::skipGuidedVerification() {
    if (isTestDictationBusy()) {
        return;
    }
    // Skipping the test this once changes no setting and no step count.
    state_->setVerificationFailure(std::nullopt);
    // finishOnboarding() reads this flag and then no longer requires the test. The failure is
    // cleared first, so that none is waiting if the user comes back.
    state_->setVerificationSkipped(true);
    state_->setCurrentStep(readyStepIndex());
}

// Step actions

void OnboardingView::handlePermissionsStepAction() {
    PermissionsManager& permissions = *environment_.permissions;
    switch (permissions.microphoneStatus()) {
    case PermissionStatus::granted:
    // No permission would bring the sound server back; the next step names
    // it.
    case PermissionStatus::soundServerMissing:
        advanceToStep(microphoneStepIndex);
        return;
    case PermissionStatus::notDetermined:
        // The answer arrives later and is tied to this view, so nothing is called once the view is
        // gone. A refusal leaves the step as it is; when the status then reads denied, the next
        // press opens the settings.
        QCoro::connect(permissions.requestMicrophone(), this, [this](bool granted) {
            if (granted) {
                advanceToStep(microphoneStepIndex);
            }
        });
        return;
    case PermissionStatus::denied:
    case PermissionStatus::restricted:
        // The flow does not wait for the settings. When the application becomes active again, the
        // permissions are read anew and the button follows.
        permissions.openMicrophoneSettings();
        return;
    }
}

void OnboardingView::handleBackendStepAction() {
    // The step holds the user back only when all three are true: no undamaged local model, the
    // automatic choice, and no platform recognizer. A cloud choice or a working recognizer
    // advances at once.
    if (context_.usableLocalModels().isEmpty() &&
        state_->selectedBackendPreference() == OnboardingBackendPreference::automatic &&
        !OnboardingFlowRules::platformRecognizerAvailable()) {
        // Without a usable engine the step downloads instead of advancing,
        // once: a running download is left alone.
        if (!modelManager_.downloadProgress().contains(state_->selectedLocalModelID())) {
            // Starts the model selected in this step; the button label then follows the download's
            // progress.
            modelManager_.downloadModel(
                OnboardingFlowRules::selectedLocalModel(state_->selectedLocalModelID()));
        }
        return;
    }
    // Advancing the regular way withdraws a skip from an earlier pass, so the test and the finish
    // checks apply again.
    state_->setEngineSetupSkipped(false);
    // The preference takes effect before the step changes, so a test dictation later in the run
    // uses the engine chosen here.
    applySelectedBackendPreference();
    advanceToStep(OnboardingFlowSupport::modesStepIndex);
}

void OnboardingView::skipEngineSetup() {
    // Called from a control inside the step, so the conditions are checked again: the engine step
    // must be current, a download must have failed, and there must be no usable local model.
    if (currentStepKind() != Step::engine || !modelManager_.downloadFailed() ||
        !context_.usableLocalModels().isEmpty()) {
        return;
    }
    // Read later by stepAfterModes() to pass over the test and by finishOnboarding() to waive the
    // engine and the test.
    state_->setEngineSetupSkipped(true);
    applySelectedBackendPreference();
    advanceToStep(OnboardingFlowSupport::modesStepIndex);
}

// Sets the engine for the running application. Saving it to the preferences is left to
// OnboardingSetup::persist() when the run completes.
void OnboardingView::applySelectedBackendPreference() {
    appState_.setEnginePreference(OnboardingSetup::resolvedEnginePreference(
        state_->selectedBackendPreference(), configuredCloudBackendStorageValue(), isSignedIn(),
        keyCheck(*environment_.apiKeyManager)));
}

void OnboardingView::applySelectedOnboardingMode() {
    ModeManager& modes = *environment_.modeManager;
    // If the selected id matches no mode, the active mode stays as it was.
    for (const TranscriptionMode& mode : modes.modes()) {
        if (mode.id == state_->selectedOnboardingMode()) {
            // A copy: making it active may change the list it came from.
            const TranscriptionMode chosen = mode;
            modes.setActiveMode(chosen);
            // Leaving at once also protects the loop: after setActiveMode() the list it walks may
            // have changed.
            return;
        }
    }
}

// Chooses the hosted route for a signed-in user. Otherwise the wish is remembered and
// completeSignIn() carries it out after the sign-in.
void OnboardingView::selectHostedCloudOption() {
    if (!hostedRouteOffered()) {
        return;
    }
    if (isSignedIn()) {
        state_->setSelectedBackendPreference(OnboardingBackendPreference::hostedCloud);
        return;
    }
    // Set before the sheet is requested, so the wish is already stored when a sign-in completes.
    state_->setPendingHostedCloudSelection(true);
    state_->setShowSignInSheet(true);
}

// One button serves the whole test: it continues after success, resumes a paused dictation, stops
// a running one, and otherwise starts a new attempt.
void OnboardingView::handleVerificationStepAction() {
    if (state_->hasVerifiedFirstDictation()) {
        advanceToStep(readyStepIndex());
        return;
    }
    switch (appState_.recordingState().stateCase()) {
    case RecordingState::Case::paused:
        appState_.resumeRecording();
        return;
    case RecordingState::Case::recording:
        appState_.stopRecording(std::nullopt);
        return;
    case RecordingState::Case::processing:
        // The result is still being worked out; a press here must neither stop it nor start
        // another.
        return;
    case RecordingState::Case::idle:
    case RecordingState::Case::starting:
    case RecordingState::Case::complete:
    case RecordingState::Case::error:
        break;
    }
    // Both values are set before recording starts. If the transcription version is 7 at this
    // press, 7 becomes the baseline, and handleRecordingStateChange() later passes it on with the
    // version at completion, so an older result can be told from this test's.
    state_->setVerificationAttempted(true);
    state_->setVerificationBaselineVersion(appState_.transcriptionVersion());
    // Started as the hotkey starts one, so the pill shows it as well.
    if (environment_.recordingActions != nullptr) {
        environment_.recordingActions->startRecording();
    } else {
        appState_.startRecording();
    }
}

// The checked way to finish. It returns without effect when a required test or engine is missing,
// and otherwise hands over to completeOnboarding().
void OnboardingView::finishOnboarding() {
    if (state_->isCompletingOnboarding()) {
        return;
    }
    // Without a model there is nothing to test: a skipped engine step
    // lets the run finish untested.
    const bool skipped = state_->engineSetupSkipped();
    // The first argument says whether the test is required. With guided verification on, a skipped
    // engine or a skipped test makes it false. A skipped engine setup also counts as having a
    // usable engine, or the user could not leave the flow.
    if (!OnboardingFlowSupport::canFinish(
            guidedVerificationEnabled() && !skipped && !state_->verificationSkipped(),
            state_->hasVerifiedFirstDictation(), state_->selectedBackendPreference(),
            skipped || OnboardingFlowRules::hasUsableLocalEngine(appState_.engineFactory()))) {
        return;
    }
    completeOnboarding();
}

// Ends the run without further conditions. The choices are saved and applied before the state is
// marked as completing, so they are in place when the callback runs.
void OnboardingView::completeOnboarding() {
    // A second click during the fade would otherwise save again and schedule the callback twice.
    if (state_->isCompletingOnboarding()) {
        return;
    }
    const TranscriptionEnginePreference preference = OnboardingSetup::persist(
        state_->selectedBackendPreference(), appState_.preferences().defaults(),
        configuredCloudBackendStorageValue(), isSignedIn(), keyCheck(*environment_.apiKeyManager));
    // persist() returns the preference it settled on, and that one is applied, so the running
    // application and the stored value agree.
    appState_.setEnginePreference(preference);
    applySelectedOnboardingMode();
    environment_.diagnosticsStore->record(DiagnosticsEvent::onboardingCompleted);
    // Starts the fades through its change signal and stops render() from presenting the header
    // again.
    state_->setIsCompletingOnboarding(true);
    // Scheduled on the environment's clock. With reduced motion the delay is 0 ms, but the
    // callback still goes through the task.
    completion_ = DelayedMainActorTask::schedule(
        *environment_.clock, context_.reduceMotion() ? 0ms : completionDelay, [this] {
            if (onComplete_) {
                onComplete_();
            }
        });
}

// Observers

void OnboardingView::handleRecordingStateChange() {
    // Follows each change of the recording state in a fixed order: refresh devices after a failure
    // that concerns them, note an attempt, update the shown failure, check for success, render.
    // The later checks read what the earlier ones have stored.
    const RecordingState& recording = appState_.recordingState();
    const RecordingState::Case phase = recording.stateCase();
    // A failed start or resume whose message names the current input device suggests that the
    // device list is out of date. Case is ignored, so a message beginning with \"Current input
    // device\" matches too.
    if (const std::optional<RecordingFailure>& failure = recording.failure();
        phase == RecordingState::Case::error && failure &&
        (failure->kind() == RecordingFailure::Kind::startFailed ||
         failure->kind() == RecordingFailure::Kind::resumeFailed) &&
        failure->message().contains(currentInputDevicePhrase, Qt::CaseInsensitive)) {
        refreshAudioDevices();
    }

    OnboardingFlowState& state = *state_;
    const bool guided = guidedVerificationEnabled();
    const std::optional<int> verificationStep =
        OnboardingFlowSupport::verificationStepIndex(guided);
    // Covers a dictation that was not begun with the footer button, which sets these values
    // itself. Idle and starting are left out because no recording is under way yet.
    if (phase != RecordingState::Case::idle && phase != RecordingState::Case::starting) {
        const bool inProgress = phase == RecordingState::Case::recording ||
                                phase == RecordingState::Case::paused ||
                                phase == RecordingState::Case::processing;
        if (OnboardingFlowSupport::shouldMarkVerificationAttempt({
                .guidedVerificationEnabled = guided,
                .currentStep = state.currentStep(),
                .verificationStepIndex = verificationStep,
                .verificationAttempted = state.verificationAttempted(),
                .recordingInProgress = inProgress,
            })) {
            // A baseline set by the footer button is kept, as it was taken before the recording
            // began.
            if (!state.verificationBaselineVersion()) {
                state.setVerificationBaselineVersion(appState_.transcriptionVersion());
            }
            state.setVerificationAttempted(true);
        }
    }

    // Failures are noted on the verification step alone, and no longer after a success. Without
    // guided verification the index is empty and matches no step.
    if (verificationStep == state.currentStep() && !state.hasVerifiedFirstDictation()) {
        std::optional<RecordingFailure> shown = OnboardingVerificationRules::shownFailure(
            state.verificationFailure(), state.verificationAttempted(), recording);
        // Remembers which input was set when a new failure appeared. handleDictationInputChange()
        // compares against it, so it is stored before the failure itself is announced.
        if (shown && shown != state.verificationFailure()) {
            failureInput_ =
                appState_.preferences().audioSourceConfiguration(AudioCaptureIntent::dictation);
        }
        // The rule decides whether an earlier failure stays, since the recording state moves on
        // while the user still reads it.
        state.setVerificationFailure(std::move(shown));
    }

    const std::optional<int> baseline = state.verificationBaselineVersion();
    // All conditions for a passed test are judged in one place, from the attempt, the baseline,
    // the completed state and the last transcription with its source.
    if (OnboardingFlowSupport::shouldCompleteVerification({
            .guidedVerificationEnabled = guided,
            .currentStep = state.currentStep(),
            .verificationStepIndex = verificationStep,
            .verificationAttempted = state.verificationAttempted(),
            .recordingDidComplete = phase == RecordingState::Case::complete,
            .lastTranscription = appState_.lastTranscription(),
            .completionSource = appState_.lastTranscriptionSource(),
            .currentTranscriptionVersion = appState_.transcriptionVersion(),
            .verificationBaselineVersion =
                baseline ? std::optional<qint64>(*baseline) : std::nullopt,
        })) {
        // Stores the success and the trimmed text to show, then clears the attempt and the
        // baseline, so a further dictation is not measured against this one.
        state.setHasVerifiedFirstDictation(true);
        state.setVerifiedFirstDictationPreview(appState_.lastTranscription().trimmed());
        state.setVerificationAttempted(false);
        state.setVerificationBaselineVersion(std::nullopt);
        environment_.diagnosticsStore->record(DiagnosticsEvent::onboardingVerificationCompleted);
    }
    // Called explicitly because the button depends on the recording state itself, which may change
    // without any change in the flow state.
    render();
}

void OnboardingView::handleDictationInputChange(const QString& key) {
    if (key != AppPreferencesKeys::audioSourceConfigurations &&
        key != AppPreferencesKeys::selectedAudioDevice) {
        return;
    }
    // A write with the same configuration leaves the failure standing. Only a different input from
    // the one that failed clears it, since the failure may no longer apply.
    if (state_->verificationFailure() && appState_.preferences().audioSourceConfiguration(
                                             AudioCaptureIntent::dictation) != failureInput_) {
        state_->setVerificationFailure(std::nullopt);
    }
}

// The sign-in sheet

void OnboardingView::presentSignInSheet(bool show) {
    if (!show) {
        // The pointer is cleared before close(), because closing emits finished, which sets the
        // flag to false again and may lead back here. The second pass then finds no sheet and
        // returns.
        if (SignInView* sheet = signInSheet_.data()) {
            signInSheet_.clear();
            sheet->close();
            sheet->deleteLater();
        }
        return;
    }
    // A sheet that is already open is kept, so a repeated request does not stack a second one.
    if (signInSheet_) {
        return;
    }
    // The callback handed to the sheet checks this guarded pointer, so it does nothing if the view
    // has gone by then.
    const QPointer<OnboardingView> self(this);
    signInSheet_ = new SignInView(
        *environment_.accountManager,
        [self] {
            if (self) {
                self->completeSignIn();
            }
        },
        this, environment_.channel, *environment_.clock);
    signInSheet_->setObjectName(QStringLiteral("onboardingSignInSheet"));
    // Dismissed any other way, the sheet leaves a pending hosted choice in
    // place.
    connect(signInSheet_, &QDialog::finished, this, [this] { state_->setShowSignInSheet(false); });
    // Opens window-modal and returns at once; the outcome arrives through the callback or the
    // finished signal.
    signInSheet_->open();
}

SignInView* OnboardingView::signInSheet() const {
    return signInSheet_.data();
}

void OnboardingView::completeSignIn() {
    // Closes the sheet through the same flag that opened it.
    state_->setShowSignInSheet(false);
    // A sign-in started from the optional card has no pending wish, so the engine choice stays
    // untouched. After the hosted card the choice is made now and the wish is cleared, so a later
    // sign-in does not repeat it.
    if (state_->pendingHostedCloudSelection()) {
        state_->setSelectedBackendPreference(OnboardingBackendPreference::hostedCloud);
        state_->setPendingHostedCloudSelection(false);
    }
}

} // namespace velmora
