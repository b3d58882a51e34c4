/*
 * Builds the popover's widgets once and afterwards only refills them from the application state.
 * Every change signal it follows leads to refresh(), which reads everything again instead of
 * tracking what changed. Input runs the other way: the cards' signals end in the action callbacks,
 * the application state or the services, and the effect returns as another change signal.
 * Inserting the text and asking the quit question both close the popover first. The copy feedback
 * has its own path from the controller to the result card, apart from refresh().
 */
#include "MenuBarView.h"

#include "BottomBarButton.h"
#include "MenuBarActionArea.h"
#include "MenuBarAttentionBanner.h"
#include "MenuBarRecordCard.h"
#include "MenuBarResultCard.h"
#include "Velmora/Design/CopyFeedbackController.h"
#include "Velmora/Design/Motion/ReduceMotion.h"
#include "Velmora/Design/VLClipboard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Models/AppWorkspaceReadiness.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/QuitWhileCapturingQuestion.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Engines/Selection/LocalModelProfile.h"
#include "VelmoraCore/Engines/Selection/WhisperLanguageCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Presentation/MenuBarPresentationSupport.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyStartKeys.h"
#include "VelmoraCore/Support/CountedNoun.h"
#include "VelmoraCore/Support/WordCount.h"
#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace velmora {
// The initialisers read services_ and not the parameter, which has been moved from by then, so the
// members must stay declared in this order. The calls in the body depend on each other too:
// buildContent() installs the layout that buildBottomBar() extends, connectState() needs the
// cards, and refresh() fills them for the first time.
MenuBarView::MenuBarView(AppState& appState, Services services, Actions actions, QWidget* parent)
    : QWidget(parent)
    , appState_(appState)
    , services_(std::move(services))
    , actions_(std::move(actions))
    , reduceMotion_(requiredSetting(services_.reduceMotion, "reduceMotion"))
    , copyFeedback_(std::make_unique<CopyFeedbackController>(services_.clock)) {
    // reveal() calls this without testing it, which is why it is demanded up front.
    requiredAction(services_.revealFile, "file manager");
    setObjectName(QStringLiteral("menuBarView"));
    setFixedWidth(contentWidth);
    // Auto fill paints the palette's Window colour, so changing that role below is what colours
    // the popover.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, VLColor::backgroundDark());
    setPalette(palette);
    buildContent();
    buildBottomBar();
    connectState();
    refresh();
}

// Defined here because the header only declares CopyFeedbackController and QMessageBox, and the
// unique_ptr members need the complete types to delete them.
MenuBarView::~MenuBarView() = default;

// The outer layout has no margins; the column of cards brings its own, so the bottom bar can
// choose different ones.
void MenuBarView::buildContent() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(VLSpacing::medium, VLSpacing::medium, VLSpacing::medium,
                               VLSpacing::medium);
    column->setSpacing(VLSpacing::medium);
    banner_ = new MenuBarAttentionBanner(this);
    recordCard_ =
        new MenuBarRecordCard(services_.modeManager, reduceMotion_, services_.clock, this);
    resultCard_ = new MenuBarResultCard(reduceMotion_, services_.clock, this);
    column->addWidget(banner_);
    column->addWidget(recordCard_);
    column->addWidget(resultCard_);
    outer->addLayout(column);
}

// Must run after buildContent(): it appends to the layout installed there, and the cast below
// relies on that being a QVBoxLayout without checking it.
void MenuBarView::buildBottomBar() {
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(VLSpacing::medium, VLSpacing::small, VLSpacing::medium,
                            VLSpacing::small);
    bar->setSpacing(VLSpacing::small);
    // One row for each button. The action is a copy out of actions_, which is const, so the copy
    // cannot fall behind it.
    struct Item {
        const char* objectName;
        const char* icon;
        const char* label;
        const char* toolTip;
        std::function<void()> action;
    };
    const Item items[] = {
        {"openAppButton", "macwindow", "Open", "Open main window", actions_.onOpenApp},
        {"audioDevicesButton", "waveform.badge.magnifyingglass", "Audio", "Open Audio Devices",
         actions_.onOpenAudioDevices},
        {"settingsButton", "gearshape", "Settings", "Open settings", actions_.onOpenSettings},
    };
    for (const Item& item : items) {
        auto* button = new BottomBarButton(QString::fromLatin1(item.icon),
                                           QString::fromLatin1(item.label), item.action, this);
        button->setObjectName(QString::fromLatin1(item.objectName));
        button->setToolTip(QString::fromLatin1(item.toolTip));
        bar->addWidget(button);
    }
    // Pushes Quit to the far end, away from the three buttons.
    bar->addStretch();

    auto* quitButton = new QPushButton(QStringLiteral("Quit"), this);
    quitButton->setObjectName(QStringLiteral("quitButton"));
    quitButton->setFlat(true);
    quitButton->setFont(VLFont::font(VLTypeSize::caption));
    quitButton->setToolTip(QStringLiteral("Quit %1").arg(AppBranding::displayName));
    // HexArgb writes the colour as #AARRGGBB, so a translucent text colour keeps its alpha in the
    // style sheet; the default name() would drop it.
    quitButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }"
                                             "QPushButton:hover { color: %2; }")
                                  .arg(VLColor::textTertiary().name(QColor::HexArgb),
                                       VLColor::textPrimary().name(QColor::HexArgb)));
    VLPointerStyle::apply(*quitButton);
    // Goes through quit() and not straight to requestTermination, so that a running capture is
    // asked about first.
    connect(quitButton, &QPushButton::clicked, this, &MenuBarView::quit);
    bar->addWidget(quitButton);

    // The bar keeps to the popover's bottom edge; room the cards leave stays
    // between them and the bar.
    auto* outer = static_cast<QVBoxLayout*>(layout());
    outer->addStretch();
    outer->addLayout(bar);
}

void MenuBarView::connectState() {
    // The state is read at the moment of the click. Paused leads to onResumeRecording; every other
    // state goes to onRecord, which has to work out for itself whether to start, stop or cancel.
    connect(recordCard_, &QAbstractButton::clicked, this, [this] {
        const bool paused = appState_.recordingState().stateCase() == RecordingState::Case::paused;
        const std::function<void()>& action =
            paused ? actions_.onResumeRecording : actions_.onRecord;
        if (action) {
            action();
        }
    });
    connect(resultCard_, &MenuBarResultCard::insertRequested, this,
            &MenuBarView::insertLastTranscription);
    connect(resultCard_, &MenuBarResultCard::copyRequested, this,
            &MenuBarView::copyLastTranscription);
    // The checkmark follows the controller alone. refresh() never sets it, so a state change
    // during the feedback does not cut it short.
    connect(copyFeedback_.get(), &CopyFeedbackController::copiedChanged, resultCard_,
            &MenuBarResultCard::setCopied);
    connect(banner_, &MenuBarAttentionBanner::actionTriggered, this, &MenuBarView::perform);

    // A list like this compiles only while its signals share one pointer type; a signal with other
    // parameters needs a connect of its own. Several signals for a single change merely repeat the
    // refresh.
    for (const auto signal :
         {&AppState::recordingStateChanged, &AppState::processingStageChanged,
          &AppState::lastTranscriptionChanged, &AppState::completionTitleChanged,
          &AppState::completionDetailChanged, &AppState::lastDetectedLanguageChanged,
          &AppState::selectedBackendChanged}) {
        connect(&appState_, signal, this, &MenuBarView::refresh);
    }
    PermissionsManager* permissions = &services_.permissions;
    for (const auto signal : {&PermissionsManager::microphoneStatusChanged,
                              &PermissionsManager::accessibilityStatusChanged,
                              &PermissionsManager::inputMonitoringStatusChanged}) {
        connect(permissions, signal, this, &MenuBarView::refresh);
    }
    WhisperModelManager* models = &services_.modelManager;
    for (const auto signal :
         {&WhisperModelManager::downloadedModelsChanged,
          &WhisperModelManager::downloadProgressChanged, &WhisperModelManager::activeModelIdChanged,
          &WhisperModelManager::damagedModelIdsChanged}) {
        connect(models, signal, this, &MenuBarView::refresh);
    }
    // The history is an input of workspaceReadiness(), so a change in how it persists calls for a
    // new evaluation.
    connect(&appState_.historyManager(), &TranscriptionHistoryManager::persistenceModeChanged, this,
            &MenuBarView::refresh);
}

// The qualifier picks the free function of the same name; without it this member would call
// itself.
CaptureActivity MenuBarView::captureActivity(const RecordingState& state) {
    return velmora::captureActivity(state);
}

// The error colour marks a running recording, while the error state itself gets the primary
// colour, as idle and complete do. There is no default label, so compilers that check enum
// switches can point out a state added later.
QColor MenuBarView::accent(const RecordingState& state) {
    switch (state.stateCase()) {
    case RecordingState::Case::recording:
        return VLColor::error();
    case RecordingState::Case::starting:
    case RecordingState::Case::paused:
    case RecordingState::Case::processing:
        return VLColor::warning();
    case RecordingState::Case::idle:
    case RecordingState::Case::complete:
    case RecordingState::Case::error:
        break;
    }
    return VLColor::primary();
}

// Optional parts are left out together with their separator. With the title "Inserted", the text
// "hello big world", the language "de" and no detail, the parts are the title, "3 words" and the
// flag followed by "DE".
QString MenuBarView::resultSummary(const QString& completionTitle, const QString& text,
                                   const std::optional<QString>& detectedLanguage,
                                   const std::optional<QString>& completionDetail) {
    QStringList parts{completionTitle, countedNoun(wordCount(text), u"word", u"words")};
    if (detectedLanguage) {
        parts.append(QStringLiteral("%1 %2").arg(WhisperLanguageCatalog::flag(*detectedLanguage),
                                                 detectedLanguage->toUpper()));
    }
    // Trimming only tests for a blank detail; what is appended is the detail as it came.
    if (completionDetail && !completionDetail->trimmed().isEmpty()) {
        parts.append(*completionDetail);
    }
    return parts.join(QStringLiteral(" · "));
}

// Evaluated afresh on each call and not cached, so the result is a snapshot that callers should
// not keep across changes.
WorkspaceReadiness MenuBarView::workspaceReadiness() const {
    return AppWorkspaceReadiness::evaluate({
        .appState = appState_,
        .modelManager = services_.modelManager,
        .permissions = services_.permissions,
        .history = appState_.historyManager(),
        .installContext = services_.installContext,
    });
}

// Runs on every followed signal, download progress included, so it must stay cheap and give the
// same result when repeated. The activity is worked out once and used for both the record card and
// the banner, so the two agree.
void MenuBarView::refresh() {
    const RecordingState& state = appState_.recordingState();
    const CaptureActivity activity = captureActivity(state);
    const MenuBarRecordControlPresentation control =
        MenuBarPresentationSupport::recordControl(activity, appState_.processingStage());
    // When no chord is known, the card receives an empty string in its place.
    recordCard_->setContent(
        control, accent(state), state.stateCase() == RecordingState::Case::recording,
        HotkeyStartKeys::of(services_.hotkeyRoad.get(),
                            AppPreferences::hotkeyDisplayString(appState_.preferences().defaults()))
            .chord.value_or(QString()));

    const WorkspaceReadiness readiness = workspaceReadiness();
    // A workspace can be ready and still need attention, so either condition brings up the banner.
    const bool showsBanner = readiness.state.kind() != WorkspaceReadiness::State::Kind::ready ||
                             readiness.needsAttention;
    if (showsBanner) {
        // Name and id come from the same model, so the button's label and the model it stands for
        // match.
        const WhisperModel target = modelToDownload(readiness);
        banner_->setContent(
            readiness.state.kind(), MenuBarPresentationSupport::compactStatus(readiness, activity),
            MenuBarActionArea::make(readiness, services_.permissions.summary(),
                                    WhisperModelCatalog::nameWithSize(target), target.id,
                                    services_.modelManager.downloadProgress()));
    }
    banner_->setVisible(showsBanner);

    const QString& text = appState_.lastTranscription();
    // An empty text leaves the old content in the card, which would otherwise go blank while it is
    // still fading out.
    if (!text.isEmpty()) {
        resultCard_->setContent(text, resultSummary(appState_.completionTitle(), text,
                                                    appState_.lastDetectedLanguage(),
                                                    appState_.completionDetail()));
    }
    // Called on every refresh, as the card ignores an unchanged value. The call made during
    // construction is the card's first, so a text that already exists appears without animation.
    resultCard_->setPresented(!text.isEmpty());
}

// Nothing is updated here after an action: what it changes comes back through the signals wired in
// connectState(). The two callbacks for opening windows may be empty and are tested before the
// call.
void MenuBarView::perform(MenuBarActionButton::Action action) {
    using Action = MenuBarActionButton::Action;
    PermissionsManager& permissions = services_.permissions;
    switch (action) {
    case Action::requestMicrophone:
        // The answer arrives through the manager's published status.
        QCoro::connect(permissions.requestMicrophone(), this, [](bool) {});
        break;
    case Action::requestAccessibility:
        permissions.requestAccessibility();
        break;
    case Action::openAccessibilitySettings:
        permissions.openAccessibilitySettings();
        break;
    case Action::requestInputMonitoring:
        permissions.requestInputMonitoring();
        break;
    case Action::openInputMonitoringSettings:
        permissions.openInputMonitoringSettings();
        break;
    case Action::downloadModel:
        downloadRecommendedModel();
        break;
    case Action::openApp:
        if (actions_.onOpenApp) {
            actions_.onOpenApp();
        }
        break;
    case Action::openSettings:
        if (actions_.onOpenSettings) {
            actions_.onOpenSettings();
        }
        break;
    case Action::revealInstalledApp:
        revealInstalledApp();
        break;
    case Action::revealCurrentBuild:
        revealCurrentBuild();
        break;
    }
}

// Both the engine and its model are optional and are tested before use. Keeping the model through
// the downloading state matters: once a damaged model is being fetched again, the banner goes on
// naming that model instead of switching to the recommendation.
WhisperModel MenuBarView::modelToDownload(const WorkspaceReadiness& readiness) const {
    using EngineState = DictationEngineReadiness::State;
    // The model that would not load, or is downloading again, is the one
    // to fetch; otherwise the recommendation for this machine.
    if (const std::optional<DictationEngineReadiness>& engine = readiness.engine;
        engine && engine->model &&
        (engine->state == EngineState::modelDamaged ||
         engine->state == EngineState::modelDownloading)) {
        return *engine->model;
    }
    return WhisperModelCatalog::recommendedFirstModel(services_.machine);
}

// Takes the readiness at the time of the click, not the one the banner was filled from. Despite
// the name, a damaged model is fetched again in preference to the recommended one.
void MenuBarView::downloadRecommendedModel() {
    services_.modelManager.downloadModel(modelToDownload(workspaceReadiness()));
}

// The empty check comes before closing, so a call with nothing to insert leaves the popover open.
void MenuBarView::insertLastTranscription() {
    if (appState_.lastTranscription().isEmpty()) {
        return;
    }
    // The popup holds the keyboard grab: the paste would reach it instead of
    // the application it is meant for.
    closePopover();
    appState_.insertLastTranscriptionFromPill();
}

// Unlike inserting, this leaves the popover open, so the checkmark can be seen.
void MenuBarView::copyLastTranscription() {
    if (services_.pasteboard) {
        VLClipboard::copy(appState_.lastTranscription(), *services_.pasteboard);
    } else {
        VLClipboard::copy(appState_.lastTranscription());
    }
    // Runs for 1500 ms; the controller's copiedChanged signal carries the state to the card.
    copyFeedback_->trigger(copyFeedbackDuration);
}

// An empty meetingCaptures counts as no meeting. Termination is requested directly only when
// neither a recording nor a meeting is being captured; otherwise the answer to the question
// decides.
void MenuBarView::quit() {
    const QuitWhileCapturingQuestion::Capture capture = QuitWhileCapturingQuestion::runningCapture(
        appState_.recordingState(), services_.meetingCaptures && services_.meetingCaptures());
    if (capture != QuitWhileCapturingQuestion::Capture::none) {
        presentQuitConfirmation(capture);
        return;
    }
    if (actions_.requestTermination) {
        actions_.requestTermination();
    }
}

void MenuBarView::presentQuitConfirmation(QuitWhileCapturingQuestion::Capture capture) {
    // Only one question exists at a time. A second request brings the open one to the front and
    // keeps its wording, even if the kind of capture has changed since.
    if (quitConfirmation_) {
        quitConfirmation_->raise();
        quitConfirmation_->activateWindow();
        return;
    }
    // A window of its own, so it stays answerable once the popup has gone;
    // the popup goes first, as it would keep the pointer and keyboard.
    closePopover();
    // The owner is asked for each time a question opens, not stored, so it can be whichever window
    // fits at that moment.
    const MessageBoxOwner owner =
        services_.quitQuestionOwner ? services_.quitQuestionOwner() : MessageBoxOwner{};
    // The view owns the box until it is answered, so destroying the view also destroys an open
    // question. The callback releases it instead of resetting the pointer, because the box is
    // still in the middle of reporting its answer and must not be deleted there.
    quitConfirmation_ = QuitWhileCapturingQuestion::present(capture, owner, [this](bool quits) {
        // Gone after the event that answered it.
        quitConfirmation_.release()->deleteLater();
        // By now quitConfirmation_ is empty, so the termination finds no open question, and a
        // later quit can ask again.
        if (quits && actions_.requestTermination) {
            actions_.requestTermination();
        }
    });
}

// window() returns the view itself when it is not embedded in another window; then there is no
// popover to close.
void MenuBarView::closePopover() {
    QWidget* popover = window();
    if (popover != this && popover->isVisible()) {
        popover->close();
    }
}

// Falls back to the running build's bundle when nothing exists at the installed path.
void MenuBarView::revealInstalledApp() {
    const QString installed = AppBranding::installedApplicationsBundlePath();
    if (QFileInfo::exists(installed)) {
        reveal(installed.toStdString());
        return;
    }
    revealCurrentBuild();
}

void MenuBarView::revealCurrentBuild() {
    reveal(services_.installContext.bundlePath.toStdString());
}

void MenuBarView::reveal(const std::filesystem::path& file) const {
    services_.revealFile(file);
}

// Also reached when closePopover() closes the surrounding window, since hiding a window sends hide
// events to its visible children. Cancelling here keeps a reset from waiting on a popover that is
// no longer shown.
void MenuBarView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    copyFeedback_->cancelPendingReset();
}

} // namespace velmora
