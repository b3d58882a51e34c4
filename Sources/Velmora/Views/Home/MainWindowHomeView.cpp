/*
 * Builds the Dictation home once and from then on only updates it in place. The constructor
 * creates all widgets, connects the sources and then runs a first refresh; later signals lead to
 * the refresh method for the part of the column they affect. Those methods hold no copies of the
 * data: they read the environment's services again and push the result into the hero, the mode
 * cards, the result cards and the statistics. Sections below the hero enter and leave through
 * present(), while the hero's two faces and the failure card are switched directly with
 * setVisible.
 */
#include "MainWindowHomeView.h"

#include "HomeCapabilitiesStrip.h"
#include "HomeEmptyResultCard.h"
#include "HomeHeroCard.h"
#include "HomeLastFailureCard.h"
#include "HomeLastResultSection.h"
#include "HomeModeControlCard.h"
#include "HomeModeGuide.h"
#include "HomeReadinessActionArea.h"
#include "HomeReadinessPanel.h"
#include "HomeRecordButton.h"
#include "HomeSmartPreviewCard.h"
#include "HomeStatisticsCard.h"
#include "HomeStatusBadge.h"
#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLScrollArea.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Models/AppWorkspaceReadiness.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Presentation/AppStatusPresentationSupport.h"
#include "VelmoraCore/Presentation/Home/MainWindowHomePresentationSupport.h"
#include "VelmoraCore/Presentation/Navigation/WorkspaceLayoutMetrics.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadStatus.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyStartKeys.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>

namespace velmora {

namespace {

// Layouts start without the style's default margins, so the spacing here comes from the design
// values alone. With a null owner the layout has no parent until it is added to another layout, as
// the header's text column is.
QVBoxLayout* stack(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Starts from the widget's own palette and replaces just the window colour, so the other roles
// stay as they were. Both this view and the scrolled page are filled, as the page covers the view.
void fillWithBackground(QWidget& widget) {
    widget.setAutoFillBackground(true);
    QPalette background = widget.palette();
    background.setColor(QPalette::Window, VLColor::backgroundDark());
    widget.setPalette(background);
}

} // namespace

MainWindowHomeView::MainWindowHomeView(Environment environment, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)) {
    // Asked for before anything is built, because the reveal methods later use the pointer without
    // testing it.
    requiredService(environment_.desktop, "desktop actions");
    setObjectName(QStringLiteral("homeView"));
    fillWithBackground(*this);
    // The order matters: connecting needs the two buttons to exist, and refreshing writes to
    // nearly all the widgets and transitions made here.
    buildColumn();
    connectSources();
    refresh();
    // Gives the column its width before the first resize event arrives.
    applyWidth(width());
    // What the home shows when it opens is there at once; later changes move.
    animatesChanges_ = true;
}

MainWindowHomeView::~MainWindowHomeView() = default;

// Building

void MainWindowHomeView::buildColumn() {
    scroll_ = new VLScrollArea(this);
    scroll_->setObjectName(QStringLiteral("homeScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, while the column inside it keeps the fixed width set
    // by applyWidth.
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stack(this, 0)->addWidget(scroll_);

    auto* page = new QWidget;
    fillWithBackground(*page);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(VLSpacing::xxLarge, VLSpacing::xxLarge, VLSpacing::xxLarge,
                                   VLSpacing::xxLarge);

    content_ = new QWidget(page);
    content_->setObjectName(QStringLiteral("homeColumn"));
    column_ = stack(content_, VLSpacing::xxLarge);
    column_->addWidget(buildHeader());
    column_->addWidget(buildHeroCard());
    column_->addWidget(buildLastFailureCard());
    buildLowerSections();
    // Without an alignment, so the column's wrapped texts get the height
    // they need at its width.
    auto* columnRow = new QHBoxLayout;
    columnRow->setContentsMargins(0, 0, 0, 0);
    columnRow->addWidget(content_);
    // Takes up the width the fixed column leaves over, so the column stays at the leading edge.
    columnRow->addStretch(1);
    pageLayout->addLayout(columnRow);
    // Takes up spare height, so a short column stays at the top instead of being spread over the
    // page.
    pageLayout->addStretch(1);
    scroll_->setWidget(page);
}

QWidget* MainWindowHomeView::buildHeader() {
    auto* header = new QWidget(content_);
    header->setObjectName(QStringLiteral("homeHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::large);

    auto* texts = stack(nullptr, VLSpacing::small);
    auto* title =
        new VLLabel(QStringLiteral("Dictation"),
                    VLFont::font(VLTypeSize::largeTitle, QFont::DemiBold, VLFont::Design::rounded),
                    VLColor::textPrimary(), header);
    title->setObjectName(QStringLiteral("homeTitle"));
    auto* subtitle =
        new VLLabel(QStringLiteral("Talk. It becomes text, transcripts, and next steps."),
                    VLFont::font(VLTypeSize::body), VLColor::textSecondary(), header);
    subtitle->setObjectName(QStringLiteral("homeSubtitle"));
    subtitle->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(subtitle);

    audioDevices_ =
        new QPushButton(SymbolIcon::icon(QStringLiteral("waveform.badge.magnifyingglass"),
                                         VLColor::textPrimary(), VLTypeSize::caption),
                        QStringLiteral("Audio Devices"), header);
    audioDevices_->setObjectName(QStringLiteral("audioDevicesButton"));
    audioDevices_->setToolTip(
        QStringLiteral("Choose microphones, channels, and test input levels"));
    VLStyleSheet::applyBorderedButton(*audioDevices_, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*audioDevices_);

    badge_ = new HomeStatusBadge(header);

    // Only the texts have a stretch factor: they get the spare width, and the subtitle wraps when
    // it runs short. The button and the badge keep to their own size at the top.
    row->addLayout(texts, 1);
    row->addWidget(audioDevices_, 0, Qt::AlignTop);
    row->addWidget(badge_, 0, Qt::AlignTop);
    return header;
}

// Puts both faces of the hero, the record button and the readiness panel, into one layout.
// refreshHero shows exactly one of them, and a hidden widget takes no room in the layout.
QWidget* MainWindowHomeView::buildHeroCard() {
    hero_ = new HomeHeroCard(content_);
    auto* layout = stack(hero_, VLSpacing::large);
    layout->setContentsMargins(VLSpacing::xxLarge, VLSpacing::xxLarge, VLSpacing::xxLarge,
                               VLSpacing::xxLarge);
    recordButton_ = new HomeRecordButton(environment_.reduceMotion, environment_.clock, hero_);
    // The fixes offered in the panel reach the file manager through these two callbacks, so the
    // choice between the installed copy and the running build stays in this class.
    auto* actions = new HomeReadinessActionArea(
        environment_.permissions, environment_.modelManager, environment_.navigation,
        HomeReadinessActionArea::Actions{[this] { revealInstalledApp(); },
                                         [this] {
                                             revealCurrentBuild();
                                         }});
    panel_ = new HomeReadinessPanel(actions, hero_);
    layout->addWidget(recordButton_);
    layout->addWidget(panel_);
    return hero_;
}

QWidget* MainWindowHomeView::buildLastFailureCard() {
    lastFailure_ = new HomeLastFailureCard(content_);
    lastFailure_->setOnRecoveryAction(
        [this](const RecordingRecoveryAction& action) { environment_.navigation.open(action); });
    // Dismissing changes the application state and not the card itself; the card hides when
    // lastFailureChanged comes back through refreshLastFailure.
    lastFailure_->setOnDismiss([this] { environment_.appState.dismissLastFailure(); });
    // Sets the card's first state here, because refresh() does not cover it.
    refreshLastFailure();
    return lastFailure_;
}

void MainWindowHomeView::refreshLastFailure() {
    const std::optional<RecordingFailure>& failure = environment_.appState.lastFailure();
    // Without a failure the card is only hidden and keeps its previous text until the next failure
    // replaces it.
    lastFailure_->setVisible(failure.has_value());
    if (failure) {
        lastFailure_->setFailure(*failure);
    }
}

// Creates the sections first, then the transitions that wrap them, and adds them to the column
// last. The transitions need finished widgets, since two of them take their starting state from
// the guide and the statistics card.
void MainWindowHomeView::buildLowerSections() {
    modeCard_ = new HomeModeControlCard(environment_.modeManager, environment_.appState,
                                        environment_.defaults, environment_.navigation,
                                        environment_.clock, content_);
    modeGuide_ = new HomeModeGuide(environment_.modeManager, environment_.defaults,
                                   environment_.clock, content_);
    capabilities_ = new HomeCapabilitiesStrip(content_);

    // The empty card, the last result and the preview share one container with small spacing, so
    // the column's large gap falls around the group and not between its cards.
    auto* results = new QWidget(content_);
    results->setObjectName(QStringLiteral("homeResults"));
    auto* resultsLayout = stack(results, VLSpacing::small);
    emptyCard_ = new HomeEmptyResultCard(environment_.reduceMotion, environment_.clock, results);
    lastResult_ = new HomeLastResultSection(environment_.appState, environment_.onRecord,
                                            environment_.clock, results);
    smartCard_ = new HomeSmartPreviewCard(environment_.appState, environment_.modeManager, results);
    resultsLayout->addWidget(emptyCard_);
    resultsLayout->addWidget(lastResult_);
    resultsLayout->addWidget(smartCard_);

    statistics_ = new HomeStatisticsCard(
        environment_.history,
        [this] { environment_.navigation.navigateToMainTab(MainWindowTab::history); },
        environment_.clock, content_);

    // Under reduced motion every section only fades.
    const bool still = environment_.reduceMotion;
    ContinuousClock& clock = environment_.clock;
    const VLTransition fromBottom =
        VLTransition::moveAndFade(VLTransition::Edge::bottom).forReducedMotion(still);
    guideTransition_ = new VLAnimatedVisibility(
        *modeGuide_, VLTransition::moveAndFade(VLTransition::Edge::top).forReducedMotion(still),
        !modeGuide_->isCollapsed(), clock);
    // The result cards start as if there were no result: empty card in, the other two out. If a
    // transcription already exists, the constructor's refresh swaps them without animation.
    emptyCardTransition_ = new VLAnimatedVisibility(
        *emptyCard_,
        VLTransition::scaleAndFade(HomeEmptyResultCard::transitionScale).forReducedMotion(still),
        true, clock);
    lastResultTransition_ = new VLAnimatedVisibility(*lastResult_, fromBottom, false, clock);
    smartCardTransition_ = new VLAnimatedVisibility(*smartCard_, fromBottom, false, clock);
    statisticsTransition_ =
        new VLAnimatedVisibility(*statistics_, fromBottom, statistics_->hasStatistics(), clock);

    column_->addWidget(modeCard_);
    column_->addWidget(modeGuide_);
    column_->addWidget(capabilities_);
    column_->addWidget(results);
    column_->addWidget(statistics_);
}

// Each connection has this view as its context, so it ends with the view even though the services
// may live on. Signals are matched to the narrowest refresh that reads the changed value; settings
// and hotkey changes redraw through refresh().
void MainWindowHomeView::connectSources() {
    const auto redraw = [this] {
        refresh();
    };
    const auto redrawHero = [this] {
        refreshHero();
    };
    const auto redrawResults = [this] {
        refreshResults();
    };
    const auto redrawModes = [this] {
        refreshModes();
    };
    AppState& state = environment_.appState;
    connect(&state, &AppState::recordingStateChanged, this, [this] {
        refreshHero();
        refreshResults();
    });
    // Two places read the failure: its own card and the hero's badge, which shows an error while a
    // failure stands.
    connect(&state, &AppState::lastFailureChanged, this, [this] {
        refreshLastFailure();
        refreshHero();
    });
    // The backend affects both the readiness in the hero and the mode cards, but not the stored
    // result.
    connect(&state, &AppState::selectedBackendChanged, this, [this] {
        refreshHero();
        refreshModes();
    });
    connect(&state, &AppState::lastTranscriptionChanged, this, redrawResults);
    connect(&state, &AppState::completionTitleChanged, this, redrawResults);
    connect(&state, &AppState::completionDetailChanged, this, redrawResults);
    connect(&state, &AppState::smartModePreviewChanged, this, redrawResults);
    connect(&environment_.modeManager, &ModeManager::modesChanged, this, redrawModes);
    connect(&environment_.modeManager, &ModeManager::activeModeIdChanged, this, redrawModes);
    connect(&environment_.history, &TranscriptionHistoryManager::recordsChanged, this,
            [this] { refreshStatistics(); });
    PermissionsManager& permissions = environment_.permissions;
    connect(&permissions, &PermissionsManager::microphoneStatusChanged, this, redrawHero);
    connect(&permissions, &PermissionsManager::accessibilityStatusChanged, this, redrawHero);
    connect(&permissions, &PermissionsManager::inputMonitoringStatusChanged, this, redrawHero);
    WhisperModelManager& models = environment_.modelManager;
    connect(&models, &WhisperModelManager::downloadedModelsChanged, this, redrawHero);
    connect(&models, &WhisperModelManager::downloadProgressChanged, this, redrawHero);
    connect(&models, &WhisperModelManager::activeModelIdChanged, this, redrawHero);
    connect(&models, &WhisperModelManager::damagedModelIdsChanged, this, redrawHero);
    connect(&environment_.history, &TranscriptionHistoryManager::persistenceModeChanged, this,
            redrawHero);
    if (environment_.defaults) {
        connect(environment_.defaults.get(), &UserDefaultsStore::valueChanged, this, redraw);
    }
    if (environment_.hotkeyRoad) {
        connect(environment_.hotkeyRoad.get(), &HotkeyRoadStatus::changed, this, redraw);
    }
    connect(audioDevices_, &QPushButton::clicked, this,
            [this] { environment_.navigation.navigateToMainTab(MainWindowTab::audioSources); });
    connect(recordButton_, &QPushButton::clicked, this, [this] { recordPressed(); });
}

// Presentation

HotkeyStartKeys MainWindowHomeView::startKeys() const {
    return HotkeyStartKeys::of(
        environment_.hotkeyRoad.get(),
        AppPreferences::hotkeyDisplayString(*requiredService(environment_.defaults, "defaults")));
}

WorkspaceReadiness MainWindowHomeView::workspaceReadiness() const {
    // Evaluated anew on each call, so callers that need several fields should keep one result, as
    // refreshHero does, and not mix answers from different moments.
    return AppWorkspaceReadiness::evaluate({
        .appState = environment_.appState,
        .modelManager = environment_.modelManager,
        .permissions = environment_.permissions,
        .history = environment_.history,
        .installContext = environment_.installContext,
    });
}

// The statistics are included through refreshResults. The failure card is not: it is set while
// building and then follows lastFailureChanged.
void MainWindowHomeView::refresh() {
    refreshHero();
    refreshModes();
    refreshResults();
}

void MainWindowHomeView::present(VLAnimatedVisibility& section, bool presented) const {
    // The flag stays false until the constructor's last line, so the first refresh places the
    // sections without motion.
    if (animatesChanges_) {
        section.setPresented(presented, VLAnimation::standard());
    } else {
        section.setPresentedImmediately(presented);
    }
}

// The guide must be refreshed before isCollapsed is read, or the transition would follow the state
// from before the change.
void MainWindowHomeView::refreshModes() {
    modeCard_->refresh();
    modeGuide_->refresh();
    present(*guideTransition_, !modeGuide_->isCollapsed());
}

// Decides between the empty card and the result by whether the last transcription has text. With
// no text the empty card shows alone, even if a preview is still set; with text the result shows,
// joined by the preview if there is one.
void MainWindowHomeView::refreshResults() {
    // The statistics are read again with every redraw of the results.
    refreshStatistics();
    const AppState& state = environment_.appState;
    const bool hasResult = !state.lastTranscription().isEmpty();
    present(*emptyCardTransition_, !hasResult);
    present(*lastResultTransition_, hasResult);
    present(*smartCardTransition_, hasResult && state.smartModePreview().has_value());
    if (!hasResult) {
        const WorkspaceReadiness readiness = workspaceReadiness();
        // An engine that is reported but cannot transcribe takes precedence over the hotkey hint,
        // as pressing the keys would not help yet. If no engine is reported, the hint is shown.
        if (readiness.engine && !readiness.engine->canTranscribe()) {
            emptyCard_->setEngineMissing(readiness.engine->headline(), readiness.engine->detail());
        } else {
            emptyCard_->setHotkeyDisplay(startKeys().phrase());
        }
        // The result and preview cards are not updated from here while there is no result to show.
        return;
    }
    lastResult_->refresh();
    if (state.smartModePreview()) {
        smartCard_->setPreview(*state.smartModePreview());
    }
}

void MainWindowHomeView::refreshStatistics() {
    statistics_->refresh();
    present(*statisticsTransition_, statistics_->hasStatistics());
}

// Works out readiness and capture activity once, then feeds the badge, the tint and whichever face
// of the hero is visible. The other face keeps its old content, which is replaced before it is
// shown again because this method sets it in the same pass.
void MainWindowHomeView::refreshHero() {
    const WorkspaceReadiness readiness = workspaceReadiness();
    const CaptureActivity activity = captureActivity(environment_.appState.recordingState());
    // Back at rest after a failed take, the badge still says so.
    const bool failureStands =
        activity == CaptureActivity::idle && environment_.appState.lastFailure().has_value();
    const AppStatusPresentation status = AppStatusPresentationSupport::status(
        failureStands ? CaptureActivity::error : activity, readiness.needsAttention);
    const HotkeyStartKeys keys = startKeys();
    badge_->setPresentation(status);

    const bool ready = readiness.state.kind() == WorkspaceReadiness::State::Kind::ready;
    // Being ready and needing attention can go together. The record button is then offered, but
    // the card keeps the primary tint instead of the success one.
    hero_->setTint(ready && !readiness.needsAttention ? VLColor::success() : VLColor::primary());
    recordButton_->setVisible(ready);
    panel_->setVisible(!ready);
    if (ready) {
        const bool inputMonitoringGranted =
            environment_.permissions.inputMonitoringStatus() == PermissionStatus::granted;
        // Without a chord the button gets an empty string; the phrase is passed separately and
        // does not depend on it here.
        recordButton_->setContent(activity,
                                  MainWindowHomePresentationSupport::recordButtonPresentation(
                                      activity, inputMonitoringGranted, keys.phrase()),
                                  keys.chord.value_or(QString()));
        return;
    }
    const LocalModelPickerState picker =
        AppWorkspaceReadiness::localModelPicker(environment_.modelManager);
    std::optional<QString> modelName;
    // Starts from what the picker says and is overruled below. If the picker needs no download but
    // the engine still asks for a local model, for instance because the file is damaged, the
    // result is false and the engine's status text stands in the name's place.
    bool hasUsableModel = !picker.needsDownload();
    if (readiness.engine && readiness.engine->needsLocalModel()) {
        // The engine row says what the readiness says: no model, downloading
        // or damaged.
        modelName = readiness.engine->statusValue();
        hasUsableModel = false;
    } else if (picker.selectedModel) {
        modelName = picker.selectedModel->displayName;
    }
    panel_->setContent(readiness, status,
                       MainWindowHomePresentationSupport::readinessItems(
                           environment_.permissions.summary(), keys.value(),
                           environment_.appState.selectedBackend(), modelName, hasUsableModel));
}

void MainWindowHomeView::recordPressed() {
    // The state is read at the moment of the press. Only a paused recording is resumed; in every
    // other state onRecord is called, and it decides between starting and stopping.
    const bool paused =
        environment_.appState.recordingState().stateCase() == RecordingState::Case::paused;
    // Both choices are members of the environment, so the reference binds to the stored callback
    // without copying it.
    const std::function<void()>& action =
        paused ? environment_.onResumeRecording : environment_.onRecord;
    // Either callback may be left empty, and the press then does nothing; calling an empty
    // std::function would throw.
    if (action) {
        action();
    }
}

// Layout

double MainWindowHomeView::columnWidth() const {
    // The width last fixed by applyWidth, not the width of the whole view.
    return content_->width();
}

void MainWindowHomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs on every show event, not just the first. No redraw is requested here, because the hero
    // already follows the model manager's signals.
    environment_.modelManager.refreshFromFolder();
}

void MainWindowHomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Takes the new size from the event; content_ must exist by then, which the constructor
    // ensures.
    applyWidth(event->size().width());
}

void MainWindowHomeView::applyWidth(double availableWidth) {
    // The cast drops the fraction, so 719.8 becomes 719 and the column is never wider than the
    // metrics allow.
    content_->setFixedWidth(static_cast<int>(WorkspaceLayoutMetrics::contentWidth(availableWidth)));
}

// Reveal

void MainWindowHomeView::revealCurrentBuild() {
    // The pointer is used untested, relying on the check at the start of the constructor.
    environment_.desktop->revealFile(environment_.installContext.bundlePath.toStdString());
}

void MainWindowHomeView::revealInstalledApp() {
    // Looked up on each call, so a copy installed or removed while the application runs is taken
    // into account.
    if (!QFileInfo::exists(environment_.installedAppPath)) {
        revealCurrentBuild();
        return;
    }
    environment_.desktop->revealFile(environment_.installedAppPath.toStdString());
}

} // namespace velmora
