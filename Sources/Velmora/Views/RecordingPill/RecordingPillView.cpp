#include "RecordingPillView.h"

#include "DantrelStateBeam.h"
#include "RecordingPillAccessibleInterface.h"
#include "RecordingPillCompleteContent.h"
#include "RecordingPillDismissButton.h"
#include "RecordingPillErrorContent.h"
#include "RecordingPillInlineStatus.h"
#include "RecordingPillNotchCompleteContent.h"
#include "RecordingPillNotchProcessingContent.h"
#include "RecordingPillNotchRecordingContent.h"
#include "RecordingPillPausedContent.h"
#include "RecordingPillProcessingContent.h"
#include "RecordingPillProcessingStatus.h"
#include "RecordingPillRecordingContent.h"
#include "RecordingPillRoundButton.h"
#include "RecordingPillTimer.h"
#include "RecordingPillTranscriptActions.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLClipboard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngine.h"
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayMeterScale.h"
#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayMetrics.h"
#include "VelmoraCore/Support/CountedNoun.h"
#include "VelmoraCore/Support/RecordingDurationFormatter.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStackedWidget>

#include <cmath>

namespace velmora {

namespace {

bool isRecordingOrPaused(const RecordingState& state) {
    return state.stateCase() == RecordingState::Case::recording ||
           state.stateCase() == RecordingState::Case::paused;
}

qsizetype wordCount(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
}

} // namespace

RecordingPillView::RecordingPillView(AppState& appState, Settings settings, QWidget* parent)
    : QWidget(parent)
    , appState_(appState)
    , settings_(std::move(settings))
    , timer_(std::make_unique<RecordingPillTimer>(
          [&appState] { return appState.recordingStartDate(); },
          [&appState] { return appState.now(); }, requiredService(settings_.clock, "clock")))
    , transcriptActions_(std::make_unique<RecordingPillTranscriptActions>(
          appState, appState.historyManager(),
          RecordingPillTranscriptActions::Callbacks{
              .copy = [this] { copyLastTranscription(); },
              .openMainTab =
                  [this](MainWindowTab tab) {
                      if (settings_.onOpenMainTab) {
                          settings_.onOpenMainTab(tab);
                      }
                  },
              .revealFile =
                  [this](const std::filesystem::path& file) { settings_.revealFile(file); },
          }))
    , contents_(new QStackedWidget(this))
    , beam_(new DantrelStateBeam(this, *settings_.clock, settings_.reduceMotion)) {
    RecordingPillAccessibleInterface::install();
    requiredAction(settings_.revealFile, "file manager");
    setObjectName(QStringLiteral("recordingPill"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Recording display"));
    setFocusPolicy(Qt::ClickFocus);
    contents_->setAttribute(Qt::WA_TranslucentBackground);
    buildContents();
    beam_->setAttribute(Qt::WA_TransparentForMouseEvents);
    connectContents();
    installShortcuts();

    connect(&appState_, &AppState::recordingStateChanged, this,
            &RecordingPillView::recordingStateChanged);
    for (const auto signal :
         {&AppState::audioLevelsChanged, &AppState::engineFallbackNoticeChanged,
          &AppState::isEnhancingChanged, &AppState::processingStageChanged,
          &AppState::lastTranscriptionChanged, &AppState::rawTranscriptionChanged,
          &AppState::completionTitleChanged, &AppState::completionDetailChanged,
          &AppState::interruptionNoteChanged}) {
        connect(&appState_, signal, this, &RecordingPillView::refresh);
    }
    connect(&appState_, &AppState::showCancelConfirmationChanged, this,
            &RecordingPillView::updateCancelConfirmation);
    connect(timer_.get(), &RecordingPillTimer::elapsedDurationChanged, this,
            &RecordingPillView::refresh);
    connectStreamingEngine();
    refresh();
}

void RecordingPillView::buildContents() {
    ContinuousClock& clock = *settings_.clock;
    const int panelBase = static_cast<int>(
        RecordingDisplayLayoutMetrics::metrics(RecordingDisplayStyle::panel).baseHeight);
    const auto cancelTranscription = [this] {
        appState_.cancelRecording(false);
    };
    const auto fillActionsMenu = [this](QMenu& menu) {
        transcriptActions_->addActionsMenu(menu);
    };
    starting_ = new RecordingPillInlineStatus(QStringLiteral("mic.badge.plus"), VLColor::primary(),
                                              contents_);
    starting_->setTexts(QStringLiteral("Starting…"), QStringLiteral("Preparing microphone"));
    starting_->setCancel(QStringLiteral("Cancel recording startup"),
                         [this] { appState_.cancelRecording(true); });
    recording_ =
        new RecordingPillRecordingContent(panelBase, clock, settings_.reduceMotion, contents_);
    paused_ = new RecordingPillPausedContent(RecordingDisplayStyle::panel, panelBase, contents_);
    processing_ = new RecordingPillProcessingContent(clock, cancelTranscription, contents_);
    complete_ = new RecordingPillCompleteContent(clock, fillActionsMenu, contents_);
    error_ = new RecordingPillErrorContent(RecordingDisplayStyle::panel, clock, contents_);
    notchRecording_ = new RecordingPillNotchRecordingContent(clock, contents_);
    notchPaused_ = new RecordingPillPausedContent(RecordingDisplayStyle::notch, 0, contents_);
    notchProcessing_ =
        new RecordingPillNotchProcessingContent(clock, cancelTranscription, contents_);
    notchComplete_ = new RecordingPillNotchCompleteContent(
        clock, fillActionsMenu, [this](QMenu& menu) { transcriptActions_->addMoreActions(menu); },
        contents_);
    notchError_ = new RecordingPillErrorContent(RecordingDisplayStyle::notch, clock, contents_);
    const std::pair<QWidget*, const char*> named[] = {
        {starting_, "startingContent"},
        {recording_, "recordingContent"},
        {paused_, "pausedContent"},
        {processing_, "processingContent"},
        {complete_, "completeContent"},
        {error_, "errorContent"},
        {notchRecording_, "notchRecordingContent"},
        {notchPaused_, "notchPausedContent"},
        {notchProcessing_, "notchProcessingContent"},
        {notchComplete_, "notchCompleteContent"},
        {notchError_, "notchErrorContent"},
    };
    for (const auto& [content, name] : named) {
        content->setObjectName(QLatin1StringView(name));
        contents_->addWidget(content);
    }
}

void RecordingPillView::connectContents() {
    const auto pause = [this] {
        appState_.pauseRecording();
    };
    const auto resume = [this] {
        appState_.resumeRecording();
    };
    const auto stop = [this] {
        requestStop();
    };
    const auto dismiss = [this] {
        dismissRecordingDisplay();
    };
    const auto copy = [this] {
        copyLastTranscription();
    };
    const auto insert = [this] {
        insertLastTranscription();
    };
    connect(recording_->pauseButton(), &QAbstractButton::clicked, this, pause);
    connect(notchRecording_->pauseButton(), &QAbstractButton::clicked, this, pause);
    for (RecordingPillPausedContent* content : {paused_, notchPaused_}) {
        connect(content->resumeButton(), &QAbstractButton::clicked, this, resume);
        connect(content->stopButton(), &QAbstractButton::clicked, this, stop);
    }
    connect(recording_->stopButton(), &QAbstractButton::clicked, this, stop);
    connect(notchRecording_->stopButton(), &QAbstractButton::clicked, this, stop);
    connect(complete_->copyButton(), &QAbstractButton::clicked, this, copy);
    connect(complete_->insertButton(), &QAbstractButton::clicked, this, insert);
    connect(complete_->dismissButton(), &QAbstractButton::clicked, this, dismiss);
    connect(notchComplete_->copyButton(), &QAbstractButton::clicked, this, copy);
    connect(notchComplete_->insertButton(), &QAbstractButton::clicked, this, insert);
    connect(notchComplete_->openTranscriptsButton(), &QAbstractButton::clicked, this,
            [this] { transcriptActions_->openTranscripts(); });
    connect(notchComplete_->dismissButton(), &QAbstractButton::clicked, this, dismiss);
    for (RecordingPillErrorContent* content : {error_, notchError_}) {
        connect(content->dismissButton(), &QAbstractButton::clicked, this, dismiss);
        connect(content->retryButton(), &QAbstractButton::clicked, this,
                [this] { retryRecording(); });
        connect(content, &RecordingPillErrorContent::recoveryRequested, this,
                &RecordingPillView::openRecovery);
    }
}

RecordingPillView::~RecordingPillView() = default;

RecordingDisplayStyle RecordingPillView::styleFromRaw(const QString& raw) {
    return raw == QLatin1StringView("notch") ? RecordingDisplayStyle::notch
                                             : RecordingDisplayStyle::panel;
}

RecordingDisplayStyle RecordingPillView::style() const {
    return styleFromRaw(settings_.displayStyleRaw ? settings_.displayStyleRaw() : QString());
}

RecordingDisplayMetrics RecordingPillView::metrics() const {
    return RecordingDisplayLayoutMetrics::metrics(style());
}

double RecordingPillView::cornerRadius() const {
    return isNotch() ? 18 : metrics().baseHeight / 2;
}

RecordingState RecordingPillView::displayedRecordingState() const {
    return RecordingPillStatePresentation::displayedRecordingState(appState_.recordingState(),
                                                                   stopRequested_);
}

RecordingPillStatePresentation RecordingPillView::statePresentation() const {
    return RecordingPillStatePresentation::make({.recordingState = appState_.recordingState(),
                                                 .isEnhancing = appState_.isEnhancing(),
                                                 .processingStage = appState_.processingStage(),
                                                 .stopRequested = stopRequested_,
                                                 .reduceMotion = settings_.reduceMotion});
}

bool RecordingPillView::hasTextContent() const {
    const RecordingState state = displayedRecordingState();
    switch (state.stateCase()) {
    case RecordingState::Case::idle:
    case RecordingState::Case::starting:
        return false;
    case RecordingState::Case::recording:
    case RecordingState::Case::paused: {
        const bool partial =
            appState_.streamingEngine() && !appState_.streamingEngine()->partialText().isEmpty();
        return partial || appState_.engineFallbackNotice().has_value();
    }
    case RecordingState::Case::processing:
        return !appState_.rawTranscription().isEmpty();
    case RecordingState::Case::complete:
        return !appState_.lastTranscription().isEmpty();
    case RecordingState::Case::error:
        return state.failure() && !state.failure()->message().isEmpty();
    }
    return false;
}

bool RecordingPillView::usesFittingPillHeight() const {
    const RecordingState state = displayedRecordingState();
    // A failure's explanation is never cut off either.
    return (state.stateCase() == RecordingState::Case::complete &&
            !appState_.lastTranscription().isEmpty()) ||
           (state.stateCase() == RecordingState::Case::error && state.failure().has_value());
}

double RecordingPillView::pillHeight() const {
    const RecordingDisplayMetrics sizes = metrics();
    if (usesFittingPillHeight()) {
        // The card keeps its own height, at least the expanded one.
        QWidget* card = displayedRecordingState().stateCase() == RecordingState::Case::error
                            ? static_cast<QWidget*>(errorContent())
                        : isNotch() ? static_cast<QWidget*>(notchComplete_)
                                    : static_cast<QWidget*>(complete_);
        const int width = static_cast<int>(sizes.width);
        const int fitting =
            card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
        return std::max(sizes.expandedHeight, static_cast<double>(fitting));
    }
    return hasTextContent() ? sizes.expandedHeight : sizes.baseHeight;
}

double RecordingPillView::contentHeight() const {
    const RecordingDisplayMetrics sizes = metrics();
    return sizes.topBleed + pillHeight() + sizes.bottomBleed;
}

QRectF RecordingPillView::pillRect() const {
    const RecordingDisplayMetrics sizes = metrics();
    return {sizes.horizontalBleed, sizes.topBleed, sizes.width, pillHeight()};
}

QPainterPath RecordingPillView::pillShape() const {
    const QRectF rect = pillRect();
    const double radius = cornerRadius();
    QPainterPath path;
    if (!isNotch()) {
        path.addRoundedRect(rect, radius, radius);
        return path;
    }
    // Square on top, rounded below.
    path.moveTo(rect.topLeft());
    path.lineTo(rect.topRight());
    path.lineTo(rect.right(), rect.bottom() - radius);
    path.arcTo(
        QRectF(rect.right() - 2 * radius, rect.bottom() - 2 * radius, 2 * radius, 2 * radius), 0,
        -90);
    path.lineTo(rect.left() + radius, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
    path.closeSubpath();
    return path;
}

QColor RecordingPillView::borderColor() const {
    const RecordingState state = displayedRecordingState();
    switch (state.stateCase()) {
    case RecordingState::Case::idle:
        return VLColor::withOpacity(VLColor::pillBorder(), 0.5);
    case RecordingState::Case::starting:
    case RecordingState::Case::recording:
        return VLColor::withOpacity(VLColor::primary(), 0.3);
    case RecordingState::Case::paused:
        return VLColor::withOpacity(VLColor::warning(), 0.25);
    case RecordingState::Case::processing:
        return VLColor::withOpacity(VLColor::processingBlue(), 0.2);
    case RecordingState::Case::complete:
        return VLColor::withOpacity(VLColor::success(), 0.2);
    case RecordingState::Case::error:
        if (state.failure() &&
            state.failure()->kind() == RecordingFailure::Kind::noSpeechDetected) {
            return VLColor::withOpacity(VLColor::pillBorder(), 0.5);
        }
        if (state.failure() && state.failure()->isSetupRequest()) {
            return VLColor::withOpacity(VLColor::warning(), 0.2);
        }
        return VLColor::withOpacity(VLColor::error(), 0.2);
    }
    return VLColor::withOpacity(VLColor::pillBorder(), 0.5);
}

QString RecordingPillView::recordingAccessibilityValue() const {
    const RecordingState state = displayedRecordingState();
    const QString elapsed = RecordingDurationFormatter::format(timer_->elapsedDuration());
    switch (state.stateCase()) {
    case RecordingState::Case::idle:
        return QStringLiteral("Ready to record");
    case RecordingState::Case::starting:
        return QStringLiteral("Starting recording, preparing microphone");
    case RecordingState::Case::recording:
        return QStringLiteral("Recording, ") + elapsed;
    case RecordingState::Case::paused:
        return QStringLiteral("Paused at ") + elapsed;
    case RecordingState::Case::processing:
        return statePresentation().label;
    case RecordingState::Case::complete: {
        QString value = appState_.completionTitle() + QStringLiteral(", ") +
                        countedNoun(wordCount(appState_.lastTranscription()), u"word", u"words");
        if (appState_.completionDetail()) {
            value += QStringLiteral(", ") + *appState_.completionDetail();
        }
        if (appState_.interruptionNote()) {
            value += QStringLiteral(", ") + *appState_.interruptionNote();
        }
        return value;
    }
    case RecordingState::Case::error: {
        const RecordingFailure failure =
            state.failure().value_or(RecordingFailure::generic(QString(), std::nullopt));
        return RecordingPillErrorContent::headerTitle(failure) + QStringLiteral(": ") +
               failure.message();
    }
    }
    return {};
}

double RecordingPillView::maxRecordingDuration() const {
    return settings_.maxRecordingDuration ? settings_.maxRecordingDuration() : 0;
}

QString RecordingPillView::timerText() const {
    return RecordingPillTimer::timerText(timer_->elapsedDuration(), maxRecordingDuration());
}

bool RecordingPillView::isApproachingLimit() const {
    return RecordingPillTimer::isApproachingLimit(timer_->elapsedDuration(),
                                                  maxRecordingDuration());
}

RecordingPillErrorContent* RecordingPillView::errorContent() const {
    return isNotch() ? notchError_ : error_;
}

QWidget* RecordingPillView::currentContent() const {
    return contents_->isVisible() || !contents_->isHidden() ? contents_->currentWidget() : nullptr;
}

std::unique_ptr<QMenu> RecordingPillView::makeContextMenu() {
    auto menu = std::make_unique<QMenu>();
    if (!appState_.lastTranscription().isEmpty()) {
        menu->addAction(SymbolIcon::icon(QStringLiteral("doc.on.doc"), VLColor::textPrimary(), 14),
                        QStringLiteral("Copy Last Transcription"), this,
                        [this] { copyLastTranscription(); });
        menu->addSeparator();
    }
    menu->addAction(SymbolIcon::icon(QStringLiteral("gearshape"), VLColor::textPrimary(), 14),
                    QStringLiteral("Setup…"), this, [this] {
                        if (settings_.onOpenSettings) {
                            settings_.onOpenSettings();
                        }
                    });
    menu->addAction(SymbolIcon::icon(QStringLiteral("tray.full"), VLColor::textPrimary(), 14),
                    QStringLiteral("Library"), this, [this] {
                        if (settings_.onOpenHistory) {
                            settings_.onOpenHistory();
                        }
                    });
    return menu;
}

void RecordingPillView::copyLastTranscription() {
    if (appState_.lastTranscription().isEmpty()) {
        return;
    }
    VLClipboard::copy(appState_.lastTranscription());
    appState_.lastPillInteractionAt() = appState_.now();
}

void RecordingPillView::insertLastTranscription() {
    transcriptActions_->insertLastTranscription();
}

void RecordingPillView::dismissRecordingDisplay() {
    appState_.setRecordingState(RecordingState::idle());
}

void RecordingPillView::retryRecording() {
    appState_.startRecording();
}

QList<RecordingPillAccessibilityActions::Action> RecordingPillView::accessibilityActions() const {
    return RecordingPillAccessibilityActions::actions(displayedRecordingState(),
                                                      QString(insertionActionTitle));
}

void RecordingPillView::performAccessibilityAction(
    RecordingPillAccessibilityActions::Handler handler) {
    using Handler = RecordingPillAccessibilityActions::Handler;
    switch (handler) {
    case Handler::pause:
        appState_.pauseRecording();
        return;
    case Handler::resume:
        appState_.resumeRecording();
        return;
    case Handler::stop:
        requestStop();
        return;
    case Handler::cancel:
        appState_.cancelRecording(false);
        return;
    case Handler::copy:
        copyLastTranscription();
        return;
    case Handler::insertOrCopy:
        insertLastTranscription();
        return;
    case Handler::openTranscripts:
        transcriptActions_->openTranscripts();
        return;
    case Handler::dismiss:
        dismissRecordingDisplay();
        return;
    case Handler::retry:
        retryRecording();
        return;
    }
}

void RecordingPillView::openRecovery(const RecordingRecoveryAction& action) {
    if (action.mainWindowTab) {
        if (settings_.onOpenMainTab) {
            settings_.onOpenMainTab(*action.mainWindowTab);
        }
        return;
    }
    if (action.modelId && settings_.onOpenModelRow) {
        settings_.onOpenModelRow(*action.modelId);
        return;
    }
    if (settings_.onOpenSettingsTab) {
        settings_.onOpenSettingsTab(action.settingsTab, action.sectionTarget);
    }
}

void RecordingPillView::requestStop() {
    stopRequested_ = true;
    refresh();
    if (appState_.onStopRecording) {
        appState_.onStopRecording();
    }
}

QString RecordingPillView::discardMessage() const {
    const std::optional<QDateTime>& start = appState_.recordingStartDate();
    const QString duration =
        start ? RecordingDurationFormatter::format(
                    static_cast<double>(start->msecsTo(appState_.now())) / 1000.0)
              : QStringLiteral("a while");
    return QStringLiteral("You've been recording for ") + duration +
           QStringLiteral(". Are you sure you want to discard this recording?");
}

void RecordingPillView::paintEvent(QPaintEvent*) {
    if (displayedRecordingState().stateCase() == RecordingState::Case::idle) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = pillShape();
    // A soft shadow 4 px below the pill, built from widening translucent
    // outlines.
    const double radius = shadowRadius();
    painter.setPen(Qt::NoPen);
    for (int step = static_cast<int>(radius); step > 0; step -= 2) {
        QPainterPathStroker stroker;
        stroker.setWidth(step * 2.0);
        stroker.setJoinStyle(Qt::RoundJoin);
        const QPainterPath halo = stroker.createStroke(shape.translated(0, 4)).united(shape);
        painter.setBrush(VLColor::withOpacity(VLColor::backgroundDark(), 0.2 * 2 / radius));
        painter.drawPath(halo);
    }
    const QRectF rect = pillRect();
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, VLColor::withOpacity(VLColor::backgroundDark(), 0.97));
    fill.setColorAt(1, VLColor::withOpacity(VLColor::surface(), 0.95));
    painter.setBrush(fill);
    painter.drawPath(shape);
    QLinearGradient sheen(rect.topLeft(), QPointF(rect.left(), rect.center().y()));
    sheen.setColorAt(0, VLColor::withOpacity(VLColor::textPrimary(), 0.05));
    sheen.setColorAt(1, Qt::transparent);
    painter.setBrush(sheen);
    painter.drawPath(shape);
    if (statePresentation().beamCue == RecordingPillBeamCue::none) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(borderColor(), 1));
        painter.drawPath(shape);
    }
}

void RecordingPillView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void RecordingPillView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A pill that comes on screen measures itself again.
    reportedHeight_ = 0;
    handleStateChange(appState_.recordingState());
    refresh();
}

void RecordingPillView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_->stop();
}

void RecordingPillView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void RecordingPillView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

void RecordingPillView::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu = makeContextMenu();
    menu->exec(event->globalPos());
}

void RecordingPillView::handleStateChange(const RecordingState& state) {
    timer_->handleStateChange(state);
    if (!isRecordingOrPaused(state)) {
        setHovered(false);
    }
}

void RecordingPillView::recordingStateChanged() {
    const RecordingState& state = appState_.recordingState();
    if (!isRecordingOrPaused(state)) {
        stopRequested_ = false;
    }
    handleStateChange(state);
    refresh();
    if (state.stateCase() != RecordingState::Case::idle && QAccessible::isActive()) {
        // Qt has no announcements: a change of the pill's value is what a
        // screen reader reads out.
        QAccessibleValueChangeEvent change(this, recordingAccessibilityValue());
        QAccessible::updateAccessibility(&change);
    }
}

void RecordingPillView::setHovered(bool hovered) {
    if (isHovered_ == hovered) {
        return;
    }
    isHovered_ = hovered;
    appState_.setIsPillHovered(hovered);
}

void RecordingPillView::connectStreamingEngine() {
    const std::shared_ptr<StreamingWhisperEngine>& engine = appState_.streamingEngine();
    if (!engine) {
        return;
    }
    for (const auto signal : {&StreamingWhisperEngine::partialTextChanged,
                              &StreamingWhisperEngine::confirmedTextChanged,
                              &StreamingWhisperEngine::liveTextChanged}) {
        connect(engine.get(), signal, this, &RecordingPillView::refresh);
    }
}

void RecordingPillView::updateCancelConfirmation() {
    if (!appState_.showCancelConfirmation()) {
        if (discardAlert_) {
            discardAlert_->close();
        }
        return;
    }
    if (discardAlert_) {
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Discard Recording?"),
                                  discardMessage(), QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("discardAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->addButton(QStringLiteral("Keep Recording"), QMessageBox::RejectRole);
    QPushButton* discard =
        alert->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    connect(alert, &QMessageBox::buttonClicked, this, [this, discard](QAbstractButton* button) {
        appState_.setShowCancelConfirmation(false);
        if (button == discard) {
            appState_.cancelRecording(true);
        }
    });
    connect(alert, &QMessageBox::rejected, this,
            [this] { appState_.setShowCancelConfirmation(false); });
    discardAlert_ = alert;
    alert->show();
}

void RecordingPillView::refresh() {
    const RecordingState state = displayedRecordingState();
    const RecordingPillStatePresentation presentation = statePresentation();
    const bool idle = state.stateCase() == RecordingState::Case::idle;

    const std::shared_ptr<StreamingWhisperEngine>& engine = appState_.streamingEngine();
    const QString partial = engine ? engine->partialText() : QString();
    const QString timer = timerText();
    const bool nearLimit = isApproachingLimit();
    const QString elapsed = RecordingDurationFormatter::format(timer_->elapsedDuration());
    recording_->setLabel(presentation.label);
    const std::vector<float> levels =
        RecordingDisplayMeterScale::displayLevels(appState_.audioLevels());
    recording_->setLevels(levels);
    recording_->setTimer(timer, nearLimit);
    recording_->setSecondRow(partial, engine ? engine->confirmedText() : QString(),
                             engine ? engine->liveText() : QString(),
                             appState_.engineFallbackNotice());
    notchRecording_->setLabel(presentation.label);
    notchRecording_->setLevels(levels);
    notchRecording_->setTimer(timer, nearLimit);
    notchRecording_->setPartialText(partial);
    for (RecordingPillPausedContent* content : {paused_, notchPaused_}) {
        content->setLabel(presentation.label);
        content->setElapsedText(elapsed);
    }
    const RecordingPillProcessingStatus processing = RecordingPillProcessingStatus::make(
        {.phase = presentation.phase,
         .stopRequested = stopRequested_,
         .engineFallbackNotice = appState_.engineFallbackNotice(),
         .processingStage = appState_.processingStage(),
         .isEnhancing = appState_.isEnhancing()});
    processing_->update(presentation.label, processing, appState_.rawTranscription(),
                        appState_.isEnhancing());
    notchProcessing_->update(presentation.label, processing, appState_.rawTranscription(),
                             appState_.isEnhancing());
    complete_->update(presentation.label, appState_.lastTranscription(),
                      CompletionSummary::clipboardNote(appState_.completionDetail()),
                      appState_.interruptionNote());
    notchComplete_->update(presentation.label, appState_.completionTitle(),
                           appState_.lastTranscription(), appState_.completionDetail(),
                           appState_.interruptionNote());
    if (state.failure()) {
        error_->setFailure(*state.failure());
        notchError_->setFailure(*state.failure());
    }
    routeContent(state);

    // The pill's height may follow the content just updated.
    const QRectF rect = pillRect();
    contents_->setGeometry(rect.toRect());
    contents_->setVisible(!idle);
    beam_->setGeometry(this->rect());
    beam_->setVisible(!idle);
    beam_->setShape(pillShape());
    beam_->setCue(presentation.beamCue);
    beam_->setColors(RecordingPillStatePresentation::beamPrimaryColor(presentation.phase),
                     RecordingPillStatePresentation::beamSecondaryColor(presentation.phase));
    beam_->raise();
    setAccessibleDescription(recordingAccessibilityValue());
    update();
    reportContentHeight();
}

void RecordingPillView::routeContent(const RecordingState& state) {
    const bool notch = isNotch();
    switch (state.stateCase()) {
    case RecordingState::Case::idle:
        break;
    case RecordingState::Case::starting:
        contents_->setCurrentWidget(starting_);
        break;
    case RecordingState::Case::recording:
        contents_->setCurrentWidget(notch ? static_cast<QWidget*>(notchRecording_) : recording_);
        break;
    case RecordingState::Case::paused:
        contents_->setCurrentWidget(notch ? notchPaused_ : paused_);
        break;
    case RecordingState::Case::processing:
        contents_->setCurrentWidget(notch ? static_cast<QWidget*>(notchProcessing_) : processing_);
        break;
    case RecordingState::Case::complete:
        contents_->setCurrentWidget(notch ? static_cast<QWidget*>(notchComplete_) : complete_);
        break;
    case RecordingState::Case::error:
        contents_->setCurrentWidget(errorContent());
        break;
    }
}

void RecordingPillView::reportContentHeight() {
    // Nothing is drawn while idle, so nothing is measured.
    if (displayedRecordingState().stateCase() == RecordingState::Case::idle) {
        return;
    }
    const double height = std::ceil(contentHeight());
    if (height <= 0 || height == reportedHeight_) {
        return;
    }
    reportedHeight_ = height;
    if (settings_.onContentHeightChange) {
        settings_.onContentHeightChange(height);
    }
}

void RecordingPillView::installShortcuts() {
    // Only while the pill holds focus, which it takes only while pressed.
    const auto addShortcut = [this](const QKeySequence& key, std::function<void()> action) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    addShortcut(QKeySequence(Qt::Key_Space), [this] {
        const RecordingState::Case current = appState_.recordingState().stateCase();
        if (current == RecordingState::Case::recording) {
            appState_.pauseRecording();
        } else if (current == RecordingState::Case::paused) {
            appState_.resumeRecording();
        }
    });
    addShortcut(QKeySequence(Qt::Key_Return), [this] {
        const RecordingState::Case shown = displayedRecordingState().stateCase();
        if (shown == RecordingState::Case::recording || shown == RecordingState::Case::paused) {
            requestStop();
        } else if (shown == RecordingState::Case::complete) {
            insertLastTranscription();
        }
    });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), [this] {
        if (displayedRecordingState().stateCase() == RecordingState::Case::complete) {
            copyLastTranscription();
        }
    });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        if (isNotch() && displayedRecordingState().stateCase() == RecordingState::Case::complete) {
            transcriptActions_->openTranscripts();
        }
    });
}

} // namespace velmora
