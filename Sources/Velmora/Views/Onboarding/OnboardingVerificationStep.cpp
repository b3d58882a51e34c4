/*
 * Shows the guided test dictation as engine card, output card, status area and, after success,
 * result and next steps. The constructor builds all widgets but the failure, calls render() once
 * and then connects each source to the narrowest render method that covers it. The widgets are
 * filled from the flow state, the application state, the model manager and the permissions, so the
 * render methods can run in any order and as often as signals arrive. The failure content is made
 * and dropped by renderStatus(), and its fix button leads back through applyFix().
 */
#include "OnboardingVerificationStep.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepHeader.h"
#include "Velmora/Views/Onboarding/Microphone/OnboardingStatusCard.h"
#include "Velmora/Views/Onboarding/OnboardingFlowRules.h"
#include "Velmora/Views/Onboarding/OnboardingFlowState.h"
#include "Velmora/Views/Onboarding/OnboardingStepContext.h"
#include "Velmora/Views/Onboarding/SonarMark/SonarMark.h"
#include "Velmora/Views/Onboarding/Verification/FirstDictationResultCard.h"
#include "Velmora/Views/Onboarding/Verification/OnboardingNextStepsCard.h"
#include "Velmora/Views/Onboarding/Verification/OnboardingVerificationRules.h"
#include "Velmora/Views/Onboarding/Verification/VerificationFailureContent.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"

#include <QVBoxLayout>

namespace velmora {

namespace Rules = OnboardingVerificationRules;

// The context is kept by reference and must outlive this widget; the render methods read it long
// after construction.
OnboardingVerificationStep::OnboardingVerificationStep(const OnboardingStepContext& context,
                                                       QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("onboardingVerificationStep"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xLarge);
    AppState& appState = context.appState;
    auto* header = new OnboardingStepHeader(
        context, SonarMarkState::listening(appState.audioLevel()),
        QStringLiteral("Verify your first dictation"),
        QStringLiteral("This is a real recording using your current setup. ") +
            AppBranding::displayName +
            QStringLiteral(" won’t call setup complete until one dictation succeeds."),
        false, this);
    column->addWidget(header);
    // The level changes often while recording, so it updates the header's mark directly and does
    // not go through render().
    connect(&appState, &AppState::audioLevelChanged, this, [header, &appState] {
        header->mark().setState(SonarMarkState::listening(appState.audioLevel()));
    });

    engine_ = new OnboardingStatusCard(QStringLiteral("Engine"), QString(),
                                       QStringLiteral("wand.and.stars"), VLColor::primary(), this);
    engine_->setObjectName(QStringLiteral("verificationEngineCard"));
    column->addWidget(engine_);
    output_ =
        new OnboardingStatusCard(QStringLiteral("Output"), QString(),
                                 QStringLiteral("cursorarrow.rays"), VLColor::success(), this);
    output_->setObjectName(QStringLiteral("verificationOutputCard"));
    column->addWidget(output_);
    // Always built, then shown or hidden by renderEngine(), so its place in the column is fixed.
    appleSpeechNote_ =
        new VLLabel(QStringLiteral("Using the platform recognizer while your model finishes "
                                   "downloading"),
                    VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
    appleSpeechNote_->setObjectName(QStringLiteral("appleSpeechNote"));
    column->addWidget(appleSpeechNote_);

    // The status line and the failure content share this inner layout. A failure created later is
    // added here and so stays between the cards and the result, not at the end of the column.
    statusArea_ = new QVBoxLayout;
    statusArea_->setContentsMargins(0, 0, 0, 0);
    statusArea_->setSpacing(VLSpacing::small);
    statusLine_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::body), VLColor::textTertiary(), this);
    statusLine_->setObjectName(QStringLiteral("verificationStatusLine"));
    statusLine_->setWordWrap(true);
    statusArea_->addWidget(statusLine_);
    column->addLayout(statusArea_);

    result_ = new FirstDictationResultCard(this);
    column->addWidget(result_);
    nextSteps_ = new OnboardingNextStepsCard(this);
    column->addWidget(nextSteps_);

    auto* closing = new VLLabel(guidedVerificationNote, VLFont::font(VLTypeSize::caption),
                                VLColor::textTertiary(), this);
    closing->setObjectName(QStringLiteral("guidedVerificationNote"));
    closing->setWordWrap(true);
    column->addWidget(closing);
    column->addStretch();

    // Fills the cards and hides what does not apply yet. It needs every widget above to exist.
    render();
    connect(&appState, &AppState::recordingStateChanged, this, &OnboardingVerificationStep::render);
    connect(&context.state, &OnboardingFlowState::changed, this,
            &OnboardingVerificationStep::render);
    // Paste access affects the output card alone, so the other parts are left as they are.
    connect(context.environment.permissions, &PermissionsManager::accessibilityStatusChanged, this,
            &OnboardingVerificationStep::renderOutput);
    connect(&context.modelManager, &WhisperModelManager::downloadedModelsChanged, this,
            &OnboardingVerificationStep::renderEngine);
    connect(&context.modelManager, &WhisperModelManager::activeModelIdChanged, this,
            &OnboardingVerificationStep::renderEngine);
    // These change the readiness of the chosen engine and with it the fix a shown failure offers,
    // so the status is drawn again although no recording state has changed. The three signals must
    // share one signature to fit in a single list.
    for (const auto changed : {&WhisperModelManager::damagedModelIdsChanged,
                               &WhisperModelManager::downloadProgressChanged,
                               &WhisperModelManager::downloadedModelsChanged}) {
        connect(&context.modelManager, changed, this, &OnboardingVerificationStep::renderStatus);
    }
}

void OnboardingVerificationStep::render() {
    renderEngine();
    renderOutput();
    renderStatus();
}

void OnboardingVerificationStep::renderEngine() {
    const OnboardingBackendPreference preference = context_.state.selectedBackendPreference();
    const WhisperModelManager& models = context_.modelManager;
    // Decides icon and tint: the wand for automatic, the cloud symbol for both the own-key and the
    // hosted choice.
    const bool automatic = preference == OnboardingBackendPreference::automatic;
    engine_->setContent(
        Rules::engineSummary({
            .preference = preference,
            .downloadedModels = models.downloadedModels(),
            .activeModel = models.activeModel(),
            .platformRecognizerAvailable = OnboardingFlowRules::platformRecognizerAvailable(),
            .configuredCloudBackendStorageValue =
                OnboardingFlowRules::configuredCloudBackendStorageValue(
                    *context_.environment.apiKeyManager),
        }),
        automatic ? QStringLiteral("wand.and.stars") : QStringLiteral("cloud"),
        automatic ? VLColor::primary() : VLColor::accent());
    // Asks about the first-run starter model, which need not be the model selected in the engine
    // step.
    appleSpeechNote_->setVisible(Rules::isUsingAppleSpeechWhileStarterDownloads(
        preference, models.isDownloaded(WhisperModelCatalog::firstRunStarterModel()),
        OnboardingFlowRules::platformRecognizerAvailable()));
}

void OnboardingVerificationStep::renderOutput() {
    const Rules::OutputSummary output =
        Rules::outputSummary(context_.environment.pasteIntoOtherApps());
    // Anything but direct insertion is drawn as the clipboard route in the warning colour.
    if (output.kind == Rules::OutputSummary::Kind::inserts) {
        output_->setContent(output.text, QStringLiteral("cursorarrow.rays"), VLColor::success());
    } else {
        output_->setContent(output.text, QStringLiteral("doc.on.clipboard"), VLColor::warning());
    }
}

// Needs a stored failure, which is dereferenced without a check: applyFix() tests for it first,
// and renderStatus() calls this on the failure line, where it has already read the failure.
Rules::FailureFix OnboardingVerificationStep::shownFix() const {
    const DictationEngineReadiness engine = context_.chosenEngineReadiness();
    // A readiness without a model counts as not downloading; otherwise an entry for that model's
    // id in the progress map does.
    const bool downloading =
        engine.model && context_.modelManager.downloadProgress().contains(engine.model->id);
    return Rules::failureFix(*context_.state.verificationFailure(), engine, downloading);
}

void OnboardingVerificationStep::applyFix() {
    // The failure may have been cleared between drawing the button and the click that arrives
    // here.
    if (!context_.state.verificationFailure()) {
        return;
    }
    // Worked out again at the click, not remembered from the title, so a download that has started
    // meanwhile is taken into account.
    const Rules::FailureFix fix = shownFix();
    switch (fix.kind) {
    case Rules::FailureFix::Kind::downloadModel:
        // If the readiness names no model any more, the click does nothing.
        if (const std::optional<WhisperModel> model = context_.chosenEngineReadiness().model) {
            context_.modelManager.downloadModel(*model);
        }
        return;
    case Rules::FailureFix::Kind::openRecovery:
        // Relies on failureFix() setting a recovery whenever it returns this kind; a new rule must
        // keep that pairing.
        NavigationEnvironment::of(*this).open(*fix.recovery);
        return;
    case Rules::FailureFix::Kind::none:
        return;
    }
}

void OnboardingVerificationStep::dropFailure() {
    if (failure_) {
        // Later: the failure's own buttons may be what led here.
        failure_->hide();
        failure_->deleteLater();
        // Cleared at once and not left to the delayed deletion, so renderStatus() and
        // failureContent() no longer see the outgoing widget.
        failure_.clear();
    }
}

// Shows either the failure or a line of text, never both, and then the result. Which of the two
// applies is decided by Rules::statusLine() from the verified flag, the stored failure and the
// recording state.
void OnboardingVerificationStep::renderStatus() {
    const OnboardingFlowState& state = context_.state;
    const Rules::StatusLine line = Rules::statusLine(state.hasVerifiedFirstDictation(),
                                                     state.verificationFailure().has_value(),
                                                     context_.appState.recordingState());
    if (line == Rules::StatusLine::failure) {
        const RecordingFailure& failure = *state.verificationFailure();
        // Runs on many signals, so the content is rebuilt only for a different failure. For the
        // same one the widget stays, with whatever the user has opened or selected in it.
        if (!failure_ || failure_->failure() != failure) {
            dropFailure();
            failure_ = new VerificationFailureContent(failure, context_.state,
                                                      context_.appState.preferences(),
                                                      context_.environment.listInputDevices, this);
            connect(failure_, &VerificationFailureContent::fixRequested, this,
                    &OnboardingVerificationStep::applyFix);
            statusArea_->addWidget(failure_);
        }
        // Set even when the widget was kept, because the matching fix can change while the failure
        // does not, for example when its model starts to download.
        failure_->setFixTitle(shownFix().title);
        statusLine_->hide();
    } else {
        dropFailure();
        statusLine_->setText(Rules::statusText(line));
        // Success is green, the tip is muted, and the remaining texts take the primary colour.
        statusLine_->setColor(line == Rules::StatusLine::success ? VLColor::success()
                              : line == Rules::StatusLine::tip   ? VLColor::textTertiary()
                                                                 : VLColor::primary());
        statusLine_->show();
    }

    // Judged apart from the status line: the result and the next steps appear together as soon as
    // a preview text is available, and both disappear without one.
    const std::optional<QString> preview =
        Rules::firstDictationPreview(state.verifiedFirstDictationPreview());
    if (preview) {
        result_->setPreview(*preview);
    }
    result_->setVisible(preview.has_value());
    nextSteps_->setVisible(preview.has_value());
}

} // namespace velmora
