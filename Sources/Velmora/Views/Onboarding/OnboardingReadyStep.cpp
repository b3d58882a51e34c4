/*
 * Builds its fixed widgets once, then lets render() fill them and decide which are visible.
 * Signals about permissions, models, the flow state and the hotkey road lead to that one method,
 * which reads the current values afresh, so the order in which the signals arrive does not matter.
 * Engine readiness picks between the two headings, while permissions, keys and the chosen mode
 * determine the pills. showPills() replaces the pill widgets only when their list has changed.
 */
#include "OnboardingReadyStep.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepHeader.h"
#include "Velmora/Views/Onboarding/Chrome/OnboardingStepStage.h"
#include "Velmora/Views/Onboarding/FeaturePill.h"
#include "Velmora/Views/Onboarding/OnboardingFlowState.h"
#include "Velmora/Views/Onboarding/OnboardingStepContext.h"
#include "Velmora/Views/Onboarding/Ready/FirstDictationRecap.h"
#include "Velmora/Views/Onboarding/Ready/OnboardingInsertionNotice.h"
#include "VelmoraCore/AppProfile/AppEntryPointPolicy.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadStatus.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyStartKeys.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

namespace velmora {
namespace {

const QString allSetTitle = QStringLiteral("You're all set!");
const QString notReadyTitle = QStringLiteral("Nothing can transcribe yet");
// This sentence and the next start with a space because render() appends them directly to
// engine.detail().
const QString offlineSentence =
    QStringLiteral(" This computer cannot reach the model hub now: finish without an engine, "
                   "and the home screen offers the download when you are back online.");
const QString failedDownloadSentence =
    QStringLiteral(" The model download did not succeed: finish without an engine, and the "
                   "home screen offers the download again.");

// Word wrap lets a long text grow in height instead of forcing the step wider. The name is read as
// Latin-1, so a plain ASCII literal is expected.
VLLabel* centredLine(const QString& text, int size, const char* name, QWidget* parent) {
    auto* label = new VLLabel(text, VLFont::font(size), VLColor::textTertiary(), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

OnboardingReadyStep::OnboardingReadyStep(const OnboardingStepContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("onboardingReadyStep"));
    OnboardingStepStage::centreVertically(*this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(VLSpacing::xLarge);
    // The title and body given here last only until the render() call below, which sets both from
    // the engine's readiness.
    header_ = new OnboardingStepHeader(context, SonarMarkState::awake(), allSetTitle, QString(),
                                       true, this);
    column->addWidget(header_);

    recap_ = new FirstDictationRecap(this);
    column->addWidget(recap_);

    pillRow_ = new QWidget(this);
    pillRow_->setObjectName(QStringLiteral("onboardingSetupPills"));
    pillLayout_ = new QHBoxLayout(pillRow_);
    pillLayout_->setContentsMargins(0, VLSpacing::small, 0, 0);
    pillLayout_->setSpacing(VLSpacing::small);
    column->addWidget(pillRow_, 0, Qt::AlignHCenter);

    insertionNotice_ = new OnboardingInsertionNotice(*context.environment.permissions, this);
    column->addWidget(insertionNotice_);
    inputMonitoringLine_ = centredLine(
        QStringLiteral(
            "Enable keyboard access later if you want the global hotkey to work anywhere."),
        VLTypeSize::body, "onboardingInputMonitoringLine", this);
    column->addWidget(inputMonitoringLine_);
    modelTip_ = centredLine(QStringLiteral("Tip: Install a Whisper model later in Setup if you "
                                           "want offline transcription on this computer."),
                            VLTypeSize::caption, "onboardingModelTip", this);
    column->addWidget(modelTip_);
    column->addStretch(1);

    // Must follow the creation of the last widget, as render() touches the header, recap, pills,
    // notice and both lines. It supplies the first content, since the connections below report
    // later changes only.
    render();
    PermissionsManager& permissions = *context.environment.permissions;
    connect(&permissions, &PermissionsManager::accessibilityStatusChanged, this,
            &OnboardingReadyStep::render);
    connect(&permissions, &PermissionsManager::inputMonitoringStatusChanged, this,
            &OnboardingReadyStep::render);
    connect(&context.modelManager, &WhisperModelManager::downloadedModelsChanged, this,
            &OnboardingReadyStep::render);
    // Progress can change often during a download, and each signal runs the full render(); the
    // early return in showPills() keeps equal pills from being rebuilt each time.
    connect(&context.modelManager, &WhisperModelManager::downloadProgressChanged, this,
            &OnboardingReadyStep::render);
    connect(&context.modelManager, &WhisperModelManager::downloadErrorChanged, this,
            &OnboardingReadyStep::render);
    connect(&context.modelManager, &WhisperModelManager::damagedModelIdsChanged, this,
            &OnboardingReadyStep::render);
    connect(&context.state, &OnboardingFlowState::changed, this, &OnboardingReadyStep::render);
    // The hotkey road may be absent. Then there is no signal to follow, and render() passes a null
    // pointer to HotkeyStartKeys::of().
    if (context.environment.hotkeyRoad) {
        connect(context.environment.hotkeyRoad.get(), &HotkeyRoadStatus::changed, this,
                &OnboardingReadyStep::render);
    }
}

void OnboardingReadyStep::render() {
    const PermissionsManager& permissions = *context_.environment.permissions;
    const AppPreferences& preferences = context_.appState.preferences();
    const bool accessibilityGranted =
        permissions.accessibilityStatus() == PermissionStatus::granted;
    const bool inputMonitoringGranted =
        permissions.inputMonitoringStatus() == PermissionStatus::granted;
    // One set of keys serves both the header's sentence and the pills, so the two agree within a
    // render.
    const HotkeyStartKeys keys =
        HotkeyStartKeys::of(context_.environment.hotkeyRoad.get(),
                            AppPreferences::hotkeyDisplayString(preferences.defaults()));

    // A missing callback counts as an available tray: unset gives true, while a callback that
    // returns false gives false.
    const bool trayAvailable =
        !context_.environment.systemTrayAvailable || context_.environment.systemTrayAvailable();

    // "All set" only when the chosen engine can transcribe now; else what
    // is missing, and the footer offers the one action that fixes it.
    const DictationEngineReadiness engine = context_.chosenEngineReadiness();
    if (engine.canTranscribe()) {
        header_->title().setText(allSetTitle);
        header_->body()->setText(
            AppEntryPointPolicy::fromPreferences(preferences)
                .readyStepMessage(inputMonitoringGranted, keys.phrase(), trayAvailable));
    } else {
        // A failed download matters only if downloading a model is the fix for the chosen engine.
        // With that fix, a failure and a network error, the body is engine.detail() plus
        // offlineSentence. With another fix, an earlier failure is left out and the detail stands
        // alone.
        const bool downloadMissing = engine.fix() == DictationEngineReadiness::Fix::downloadModel &&
                                     context_.modelManager.downloadFailed();
        const QString reason = !downloadMissing ? QString()
                               : context_.modelManager.downloadErrorNeedsNetwork()
                                   ? offlineSentence
                                   : failedDownloadSentence;
        header_->title().setText(notReadyTitle);
        header_->body()->setText(engine.detail() + reason);
    }
    const std::optional<QString> preview =
        OnboardingReadyRules::firstDictationPreview(context_.state.verifiedFirstDictationPreview());
    // Without a preview the recap is emptied as well as hidden, so an older text does not remain
    // in it.
    recap_->setPreview(preview.value_or(QString()));
    recap_->setVisible(preview.has_value());
    showPills(OnboardingReadyRules::setupPills(accessibilityGranted, inputMonitoringGranted,
                                               keys.value(),
                                               context_.state.selectedOnboardingMode()));
    // The notice and the line below follow their permission both ways: they vanish when it is
    // granted and return if it is withdrawn.
    insertionNotice_->setVisible(!accessibilityGranted);
    inputMonitoringLine_->setVisible(!inputMonitoringGranted);
    // Where the missing engine is the local model, the header already says so.
    modelTip_->setVisible(!engine.needsLocalModel() &&
                          context_.modelManager.downloadedModels().isEmpty());
}

// pills_ records what the row shows and is the basis for the comparison, so it must change
// together with the widgets.
void OnboardingReadyStep::showPills(const QList<OnboardingReadyRules::Pill>& pills) {
    if (pills == pills_) {
        return;
    }
    pills_ = pills;
    // Nothing but the pills lives in the row.
    while (const std::unique_ptr<QLayoutItem> item{pillLayout_->takeAt(0)}) {
        // The unique_ptr frees the layout item, but the item does not own its widget, so the pill
        // is deleted by hand. takeAt(0) returns null once the layout is empty, which ends the
        // loop.
        delete item->widget();
    }
    for (const OnboardingReadyRules::Pill& pill : pills_) {
        auto* shown = new FeaturePill(pill.icon, pill.label, pillRow_);
        shown->setObjectName(QStringLiteral("onboardingSetupPill"));
        pillLayout_->addWidget(shown);
    }
}

} // namespace velmora
