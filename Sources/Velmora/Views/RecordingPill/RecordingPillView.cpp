/*
 * Paints the pill's shadow, body and border, and shows one content widget from a stack for the
 * current state and style. State signals, streaming text and timer ticks all end in refresh(),
 * which builds, fills and selects the contents, places the beam and reports the height to the
 * host. A pending stop is kept in stopRequested_, so what is shown comes from
 * displayedRecordingState(), while the timer follows the application's own state. Buttons,
 * shortcuts, menus and accessibility actions share the same handlers, which pass on to the
 * application state, the transcript actions or the settings callbacks.
 */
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
#include <QTimer>

#include <cmath>

namespace velmora {

namespace {

bool isRecordingOrPaused(const RecordingState& state) {
    return state.stateCase() == RecordingState::Case::recording ||
           state.stateCase() == RecordingState::Case::paused;
}

// Splits at runs of white space and drops empty parts, so "  one  two " counts as 2 and an empty
// text as 0.
qsizetype wordCount(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
}

} // namespace

// The timer takes its clock from settings_ while the initialisers run, so settings_ must be
// declared before timer_ and beam_. The lambdas and contents refer to the application state and
// the clock, which must therefore outlive the view.
RecordingPillView::RecordingPillView(AppState& appState, Settings settings, QWidget* parent,
                                     Qt::WindowFlags flags)
    : QWidget(parent, flags)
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
    , panel_(makePanelContents())
    , notch_(makeNotchContents())
    , beam_(new DantrelStateBeam(this, *settings_.clock, settings_.reduceMotion)) {
    RecordingPillAccessibleInterface::install();
    requiredAction(settings_.revealFile, "file manager");
    setObjectName(QStringLiteral("recordingPill"));
    // Leaves the area around the pill's outline transparent, so that only the painted shadow shows
    // there.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Recording display"));
    setFocusPolicy(Qt::ClickFocus);
    contents_->setAttribute(Qt::WA_TranslucentBackground);
    // Built at once, unlike the other contents, and used for both styles; routeContent() can
    // select it without a builder.
    starting_ = new RecordingPillInlineStatus(QStringLiteral("mic.badge.plus"), VLColor::primary(),
                                              contents_);
    starting_->setTexts(QStringLiteral("Starting…"), QStringLiteral("Preparing microphone"));
    starting_->setCancel(QStringLiteral("Cancel recording startup"),
                         [this] { appState_.cancelRecording(true); });
    starting_->setObjectName(QStringLiteral("startingContent"));
    contents_->addWidget(starting_);
    // The beam covers the whole widget and lies above the contents, so without this it would take
    // the clicks meant for their buttons.
    beam_->setAttribute(Qt::WA_TransparentForMouseEvents);
    installShortcuts();

    // A state change has its own slot because it must also clear a pending stop and drive the
    // timer before the pill is refreshed. The signals below change only what is displayed and go
    // straight to refresh().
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
    // While a recording ticks, this refreshes the pill up to ten times a second, so refresh() has
    // to stay cheap when little has changed.
    connect(timer_.get(), &RecordingPillTimer::elapsedDurationChanged, this,
            &RecordingPillView::refresh);
    connectStreamingEngine();
    // Comes last because it uses the starting row, the beam and the stack set up above.
    refresh();
}

// A template because the panel and notch contents are separate classes that merely offer the same
// button accessors. The same holds for connectComplete().
template <typename Content>
void RecordingPillView::connectRecording(Content& content) {
    connect(content.pauseButton(), &QAbstractButton::clicked, this,
            [this] { appState_.pauseRecording(); });
    // Goes through requestStop() instead of straight to the application, so the pill shows
    // processing at once.
    connect(content.stopButton(), &QAbstractButton::clicked, this, [this] { requestStop(); });
}

template <typename Content>
void RecordingPillView::connectComplete(Content& content) {
    connect(content.copyButton(), &QAbstractButton::clicked, this,
            [this] { copyLastTranscription(); });
    connect(content.insertButton(), &QAbstractButton::clicked, this,
            [this] { insertLastTranscription(); });
    connect(content.dismissButton(), &QAbstractButton::clicked, this,
            [this] { dismissRecordingDisplay(); });
}

// Each builder creates its widget with the stack as parent, connects its buttons and hands it to
// added(). The base height is read from the panel style explicitly, so these contents get the
// right size even if they are made while the notch style is shown.
RecordingPillPanelContents RecordingPillView::makePanelContents() {
    const int base = static_cast<int>(
        RecordingDisplayLayoutMetrics::metrics(RecordingDisplayStyle::panel).baseHeight);
    return {
        .recording{[this, base] {
            auto* content = new RecordingPillRecordingContent(base, *settings_.clock,
                                                              settings_.reduceMotion, contents_);
            connectRecording(*content);
            return added(content, "recordingContent");
        }},
        .paused{[this, base] {
            auto* content =
                new RecordingPillPausedContent(RecordingDisplayStyle::panel, base, contents_);
            connectPaused(*content);
            return added(content, "pausedContent");
        }},
        .processing{[this] {
            // The cancel action is a constructor argument here, so there is no button to connect
            // as in the other builders.
            return added(
                new RecordingPillProcessingContent(
                    *settings_.clock, [this] { appState_.cancelRecording(false); }, contents_),
                "processingContent");
        }},
        .complete{[this] {
            auto* content = new RecordingPillCompleteContent(
                *settings_.clock, [this](QMenu& menu) { transcriptActions_->addActionsMenu(menu); },
                contents_);
            connectComplete(*content);
            return added(content, "completeContent");
        }},
        .error{[this] {
            auto* content = new RecordingPillErrorContent(RecordingDisplayStyle::panel,
                                                          *settings_.clock, contents_);
            connectError(*content);
            return added(content, "errorContent");
        }},
    };
}

// The same five states as in makePanelContents(), with object names that start with "notch" so the
// two sets can be told apart in the shared stack.
RecordingPillNotchContents RecordingPillView::makeNotchContents() {
    return {
        .recording{[this] {
            auto* content = new RecordingPillNotchRecordingContent(*settings_.clock, contents_);
            connectRecording(*content);
            return added(content, "notchRecordingContent");
        }},
        .paused{[this] {
            auto* content =
                new RecordingPillPausedContent(RecordingDisplayStyle::notch, 0, contents_);
            connectPaused(*content);
            return added(content, "notchPausedContent");
        }},
        .processing{[this] {
            return added(
                new RecordingPillNotchProcessingContent(
                    *settings_.clock, [this] { appState_.cancelRecording(false); }, contents_),
                "notchProcessingContent");
        }},
        .complete{[this] {
            // Takes two menu fillers: the first starts with Copy and Insert, the second adds only
            // the record's own actions.
            auto* content = new RecordingPillNotchCompleteContent(
                *settings_.clock, [this](QMenu& menu) { transcriptActions_->addActionsMenu(menu); },
                [this](QMenu& menu) { transcriptActions_->addMoreActions(menu); }, contents_);
            connectComplete(*content);
            connect(content->openTranscriptsButton(), &QAbstractButton::clicked, this,
                    [this] { transcriptActions_->openTranscripts(); });
            return added(content, "notchCompleteContent");
        }},
        .error{[this] {
            auto* content = new RecordingPillErrorContent(RecordingDisplayStyle::notch,
                                                          *settings_.clock, contents_);
            connectError(*content);
            return added(content, "notchErrorContent");
        }},
    };
}

// The last step of each builder. It names the widget, puts it in the stack and fills it at once:
// routeContent() and pillHeight() may build a content after refresh() has filled the existing
// ones, and it would otherwise appear empty until the next refresh.
template <typename Content>
Content* RecordingPillView::added(Content* content, const char* name) {
    content->setObjectName(QLatin1StringView(name));
    contents_->addWidget(content);
    fill(*content, contentInputs(displayedRecordingState(), statePresentation()));
    return content;
}

void RecordingPillView::connectPaused(RecordingPillPausedContent& paused) {
    connect(paused.resumeButton(), &QAbstractButton::clicked, this,
            [this] { appState_.resumeRecording(); });
    connect(paused.stopButton(), &QAbstractButton::clicked, this, [this] { requestStop(); });
}

void RecordingPillView::connectError(RecordingPillErrorContent& error) {
    connect(error.dismissButton(), &QAbstractButton::clicked, this,
            [this] { dismissRecordingDisplay(); });
    connect(error.retryButton(), &QAbstractButton::clicked, this, [this] { retryRecording(); });
    connect(&error, &RecordingPillErrorContent::recoveryRequested, this,
            &RecordingPillView::openRecovery);
}

RecordingPillView::~RecordingPillView() = default;

// Any value other than "notch", an empty one included, means the panel style, so an unset or
// unknown setting still gives a usable pill.
RecordingDisplayStyle RecordingPillView::styleFromRaw(const QString& raw) {
    return raw == QLatin1StringView("notch") ? RecordingDisplayStyle::notch
                                             : RecordingDisplayStyle::panel;
}

// Reads the setting on each call instead of keeping it, so a changed style takes effect with the
// next refresh.
RecordingDisplayStyle RecordingPillView::style() const {
    return styleFromRaw(settings_.displayStyleRaw ? settings_.displayStyleRaw() : QString());
}

RecordingDisplayMetrics RecordingPillView::metrics() const {
    return RecordingDisplayLayoutMetrics::metrics(style());
}

double RecordingPillView::cornerRadius() const {
    // Half the base height gives the panel fully round ends: a base height of 40 would give 20.
    // The expanded panel keeps that same radius instead of growing rounder.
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

// Tells whether the pill needs its expanded height, judged by the text that belongs to the
// displayed state. Idle and starting never do.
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
        // While recording, either streamed text or a notice about an engine fallback is enough to
        // expand the pill.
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

// Picks the states whose card may grow past the expanded height: a finished text and a failure.
// The others use one of two fixed heights.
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
                        : isNotch() ? static_cast<QWidget*>(notch_.complete.get())
                                    : static_cast<QWidget*>(panel_.complete.get());
        const int width = static_cast<int>(sizes.width);
        // Wrapped text gets taller as it gets narrower, so a card that supports it is measured at
        // the pill's real width; its size hint serves otherwise.
        const int fitting =
            card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
        // With an expanded height of 100, a card that needs 140 gets 140 and one that needs 80
        // still gets 100.
        return std::max(sizes.expandedHeight, static_cast<double>(fitting));
    }
    return hasTextContent() ? sizes.expandedHeight : sizes.baseHeight;
}

// The height the host has to provide: the pill plus the margins above and below it, into which the
// shadow spreads.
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
    // Qt measures angles counter-clockwise from three o'clock, so a sweep of -90 from 0 runs
    // clockwise from the right edge to the bottom. The second arc goes on from 270 to 180, up the
    // left side. Each arc must begin where the line before it ends, or arcTo() adds a connecting
    // line.
    path.arcTo(
        QRectF(rect.right() - 2 * radius, rect.bottom() - 2 * radius, 2 * radius, 2 * radius), 0,
        -90);
    path.lineTo(rect.left() + radius, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * radius, 2 * radius, 2 * radius), 270, -90);
    path.closeSubpath();
    return path;
}

// Used by paintEvent() only when the presentation has no beam cue, as the beam otherwise marks the
// edge.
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
        // A take without speech gets the neutral border of the idle pill instead of the error
        // colour.
        if (state.failure() &&
            state.failure()->kind() == RecordingFailure::Kind::noSpeechDetected) {
            return VLColor::withOpacity(VLColor::pillBorder(), 0.5);
        }
        return VLColor::withOpacity(VLColor::error(), 0.2);
    }
    return VLColor::withOpacity(VLColor::pillBorder(), 0.5);
}

// Builds the spoken summary of the pill. refresh() sets it as the accessible description, and
// recordingStateChanged() sends it as a value change.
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
    // Joins the title and the word count with commas, then the detail and the interruption note if
    // present, so a missing part leaves no stray comma.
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
        // An error state without a failure gets a generic one with an empty message, so the title
        // can still be formed.
        const RecordingFailure failure =
            state.failure().value_or(RecordingFailure::generic(QString(), std::nullopt));
        return RecordingPillErrorContent::headerTitle(failure) + QStringLiteral(": ") +
               failure.message();
    }
    }
    return {};
}

double RecordingPillView::maxRecordingDuration() const {
    // Without a provider the maximum is 0, which the timer treats as no limit: no warning and no
    // "/" part in the text.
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
    return isNotch() ? notch_.error.get() : panel_.error.get();
}

QWidget* RecordingPillView::currentContent() const {
    // isHidden() stays false while the stack merely waits for its parent to be shown, so the
    // content is known before the pill is on screen. In the idle state refresh() hides the stack
    // explicitly, and the result is null.
    return contents_->isVisible() || !contents_->isHidden() ? contents_->currentWidget() : nullptr;
}

// The caller owns the menu. The copy item and its divider appear only when there is a text to
// copy, while the other two items are always there and do nothing if their callback is unset.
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
    // Returns early so that an empty text neither replaces the clipboard's contents nor counts as
    // an interaction.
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

// Takes each action down the same path as the matching button, so a stop asked for by a screen
// reader also switches the display at once. The insert action calls the same insertion as the
// button.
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

// Tries the destinations in a fixed order: a main window tab, a model's row, then a settings tab.
void RecordingPillView::openRecovery(const RecordingRecoveryAction& action) {
    if (action.mainWindowTab) {
        if (settings_.onOpenMainTab) {
            settings_.onOpenMainTab(*action.mainWindowTab);
        }
        // Returns even without a callback, so an action that names a main window tab never opens
        // the settings instead.
        return;
    }
    // The callback is part of the condition, so without one a model action falls through to the
    // settings tab below.
    if (action.modelId && settings_.onOpenModelRow) {
        settings_.onOpenModelRow(*action.modelId);
        return;
    }
    if (settings_.onOpenSettingsTab) {
        settings_.onOpenSettingsTab(action.settingsTab, action.sectionTarget);
    }
}

void RecordingPillView::requestStop() {
    // Set before the callback runs. If the callback changed the state synchronously,
    // recordingStateChanged() would clear the flag, and setting it only afterwards would leave it
    // standing for a stop already carried out.
    stopRequested_ = true;
    refresh();
    if (appState_.onStopRecording) {
        appState_.onStopRecording();
    }
}

QString RecordingPillView::discardMessage() const {
    const std::optional<double> seconds = appState_.takeSeconds();
    // Without a known length the sentence reads "for a while" instead of giving a made-up
    // duration.
    const QString duration =
        seconds ? RecordingDurationFormatter::format(*seconds) : QStringLiteral("a while");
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
    // Each stroke reaches `step` pixels outwards, and the layers overlap most near the pill, which
    // gives the soft falloff. With a radius of 16 the steps run 16, 14 … 2: eight layers of
    // opacity 0.4 / 16 = 0.025, adding up to about 0.2 beside the edge.
    for (int step = static_cast<int>(radius); step > 0; step -= 2) {
        QPainterPathStroker stroker;
        stroker.setWidth(step * 2.0);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The stroke by itself is a ring; uniting it with the pill's shape fills the middle, so no
        // gap shows through the slightly translucent body.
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
    // A faint highlight that fades out at half the height. Below that point the gradient keeps its
    // last colour, which is transparent.
    QLinearGradient sheen(rect.topLeft(), QPointF(rect.left(), rect.center().y()));
    sheen.setColorAt(0, VLColor::withOpacity(VLColor::textPrimary(), 0.05));
    sheen.setColorAt(1, Qt::transparent);
    painter.setBrush(sheen);
    painter.drawPath(shape);
    // The border and the beam exclude each other: a plain outline is drawn only for states whose
    // cue is `none`.
    if (statePresentation().beamCue == RecordingPillBeamCue::none) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(borderColor(), 1));
        painter.drawPath(shape);
    }
}

void RecordingPillView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The beam spans the whole widget, so its geometry has to follow each new size.
    refresh();
}

void RecordingPillView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A pill that comes on screen measures itself again.
    reportedHeight_ = 0;
    // hideEvent() stopped the tick, so a recording that is still running needs it started again
    // here.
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
    // exec() blocks until the menu closes, and the local pointer keeps the menu alive for that
    // time and deletes it afterwards.
    const std::unique_ptr<QMenu> menu = makeContextMenu();
    menu->exec(event->globalPos());
}

// Receives the application's own state, not the displayed one, so the timer is not reset by a stop
// that is only requested.
void RecordingPillView::handleStateChange(const RecordingState& state) {
    timer_->handleStateChange(state);
    if (!isRecordingOrPaused(state)) {
        // Outside recording and pause the hover is dropped even if the pointer still rests on the
        // pill; the next enter event sets it again.
        setHovered(false);
    }
}

void RecordingPillView::recordingStateChanged() {
    const RecordingState& state = appState_.recordingState();
    if (!isRecordingOrPaused(state)) {
        // Must happen before refresh(). With the flag still set, statePresentation() would go on
        // showing "Finishing recording" through the whole processing state and never reach
        // "Transcribing". A change between recording and paused keeps the flag, as the stop is
        // still on its way.
        stopRequested_ = false;
    }
    handleStateChange(state);
    refresh();
    // The return to idle is not announced, and the text is not built at all unless an assistive
    // client is active.
    if (state.stateCase() != RecordingState::Case::idle && QAccessible::isActive()) {
        // Qt has no announcements: a change of the pill's value is what a
        // screen reader reads out.
        QAccessibleValueChangeEvent change(this, recordingAccessibilityValue());
        QAccessible::updateAccessibility(&change);
    }
}

void RecordingPillView::setHovered(bool hovered) {
    // Enter, leave and state changes can repeat the same value; only a real change reaches the
    // application state.
    if (isHovered_ == hovered) {
        return;
    }
    isHovered_ = hovered;
    appState_.setIsPillHovered(hovered);
}

void RecordingPillView::connectStreamingEngine() {
    const std::shared_ptr<StreamingWhisperEngine>& engine = appState_.streamingEngine();
    // The engine is optional; without one there is no live text to follow, and contentInputs()
    // supplies empty strings.
    if (!engine) {
        return;
    }
    for (const auto signal : {&StreamingWhisperEngine::partialTextChanged,
                              &StreamingWhisperEngine::confirmedTextChanged,
                              &StreamingWhisperEngine::liveTextChanged}) {
        connect(engine.get(), signal, this, &RecordingPillView::refresh);
    }
}

// Follows the application's flag in both directions: it opens the question when the flag is set
// and closes an open one when it is cleared elsewhere.
void RecordingPillView::updateCancelConfirmation() {
    if (!appState_.showCancelConfirmation()) {
        if (discardAlert_) {
            discardAlert_->close();
        }
        return;
    }
    // One question at a time: a repeated signal leaves the open box and the duration it quotes as
    // they are.
    if (discardAlert_) {
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Discard Recording?"),
                                  discardMessage(), QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("discardAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* keep = alert->addButton(QStringLiteral("Keep Recording"), QMessageBox::RejectRole);
    QPushButton* discard =
        alert->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    // Return after the Escape that raised the question must keep the take:
    // only a deliberate choice of Discard deletes it.
    alert->setDefaultButton(keep);
    alert->setEscapeButton(keep);
    discard->setAutoDefault(false);
    keep->setFocus();
    connect(alert, &QMessageBox::buttonClicked, this, [this, discard](QAbstractButton* button) {
        // Either button answers the question, so the flag is cleared first; only Discard goes on
        // to cancel the take.
        appState_.setShowCancelConfirmation(false);
        if (button == discard) {
            appState_.cancelRecording(true);
        }
    });
    // Covers a box that is rejected without a button click, so the flag does not stay set with no
    // question on screen.
    connect(alert, &QMessageBox::rejected, this,
            [this] { appState_.setShowCancelConfirmation(false); });
    discardAlert_ = alert;
    alert->show();
}

// Brings the whole pill in line with the present state and can be called at any time, as often as
// needed. The order matters: contents are built, filled and selected before the pill is measured,
// and the shape and the reported height depend on that measurement.
void RecordingPillView::refresh() {
    const RecordingState state = displayedRecordingState();
    const RecordingPillStatePresentation presentation = statePresentation();
    const bool idle = state.stateCase() == RecordingState::Case::idle;

    buildContentsOfStyleShown();
    fillBuiltContents(contentInputs(state, presentation));
    routeContent(state);

    // The pill's height may follow the content just updated.
    const QRectF rect = pillRect();
    contents_->setGeometry(rect.toRect());
    contents_->setVisible(!idle);
    // The beam gets the full widget area, margins included, so the shape set below, which is in
    // the view's coordinates, fits it without an offset.
    beam_->setGeometry(this->rect());
    beam_->setVisible(!idle);
    beam_->setShape(pillShape());
    beam_->setCue(presentation.beamCue);
    beam_->setColors(RecordingPillStatePresentation::beamPrimaryColor(presentation.phase),
                     RecordingPillStatePresentation::beamSecondaryColor(presentation.phase));
    // The stack and the beam are siblings; raising keeps the beam drawn above the contents.
    beam_->raise();
    setAccessibleDescription(recordingAccessibilityValue());
    update();
    // Last, because the host may resize the view in response and so start another refresh.
    reportContentHeight();
}

// Gathers one snapshot of values, so the contents filled in the same pass agree with each other.
// `timer` can carry the maximum near the limit, whereas `elapsed` is the plain duration that the
// paused content shows.
RecordingPillView::ContentInputs
RecordingPillView::contentInputs(const RecordingState& state,
                                 const RecordingPillStatePresentation& presentation) const {
    const std::shared_ptr<StreamingWhisperEngine>& engine = appState_.streamingEngine();
    return {
        .state = state,
        .label = presentation.label,
        .partial = engine ? engine->partialText() : QString(),
        .confirmed = engine ? engine->confirmedText() : QString(),
        .live = engine ? engine->liveText() : QString(),
        .timer = timerText(),
        .nearLimit = isApproachingLimit(),
        .elapsed = RecordingDurationFormatter::format(timer_->elapsedDuration()),
        .levels = RecordingDisplayMeterScale::displayLevels(appState_.audioLevels()),
        .processing = RecordingPillProcessingStatus::make(
            {.phase = presentation.phase,
             .stopRequested = stopRequested_,
             .engineFallbackNotice = appState_.engineFallbackNotice(),
             .processingStage = appState_.processingStage(),
             .isEnhancing = appState_.isEnhancing(),
             .label = presentation.label}),
    };
}

// The returned pointers are ignored: get() is called for its effect of building. Later calls find
// the widget in place and cost next to nothing. After a change of style the next refresh builds
// the other pair here.
void RecordingPillView::buildContentsOfStyleShown() {
    if (isNotch()) {
        notch_.recording.get();
        notch_.processing.get();
    } else {
        panel_.recording.get();
        panel_.processing.get();
    }
}

void RecordingPillView::buildCompleteContentWhileProcessing() {
    // Tests with ifBuilt(), as get() would build the content right here and defeat the delay.
    // Several refreshes may each queue a timer before the first one fires; the later ones then
    // find the content built and change nothing.
    if ((isNotch() ? notch_.complete.ifBuilt() != nullptr : panel_.complete.ifBuilt() != nullptr)) {
        return;
    }
    // The engine transcribes on its own thread meanwhile: the finished
    // content is ready before the text is, and its paste does not wait on
    // it. Built at once instead if the result comes first.
    QTimer::singleShot(0, this, [this] {
        // The style is read when the timer fires, so a change made in the meantime builds the
        // content that will be shown.
        if (isNotch()) {
            notch_.complete.get();
        } else {
            panel_.complete.get();
        }
    });
}

void RecordingPillView::fillBuiltContents(const ContentInputs& inputs) {
    // A generic lambda because each content has its own type, which selects the matching fill()
    // overload. Contents not built yet are skipped, not created; added() fills them when they
    // come.
    const auto fillIfBuilt = [this, &inputs](const auto& lazy) {
        if (auto* content = lazy.ifBuilt()) {
            fill(*content, inputs);
        }
    };
    // Both styles are filled, not just the one shown, so switching between them never brings up
    // old text.
    fillIfBuilt(panel_.recording);
    fillIfBuilt(panel_.paused);
    fillIfBuilt(panel_.processing);
    fillIfBuilt(panel_.complete);
    fillIfBuilt(panel_.error);
    fillIfBuilt(notch_.recording);
    fillIfBuilt(notch_.paused);
    fillIfBuilt(notch_.processing);
    fillIfBuilt(notch_.complete);
    fillIfBuilt(notch_.error);
}

void RecordingPillView::fill(RecordingPillRecordingContent& content,
                             const ContentInputs& inputs) const {
    content.setLabel(inputs.label);
    content.setLevels(inputs.levels);
    content.setTimer(inputs.timer, inputs.nearLimit);
    // The fallback notice goes in with the three streamed texts, since they share the second row.
    // The notch version below takes the partial text only.
    content.setSecondRow(inputs.partial, inputs.confirmed, inputs.live,
                         appState_.engineFallbackNotice());
}

void RecordingPillView::fill(RecordingPillNotchRecordingContent& content,
                             const ContentInputs& inputs) const {
    content.setLabel(inputs.label);
    content.setLevels(inputs.levels);
    content.setTimer(inputs.timer, inputs.nearLimit);
    content.setPartialText(inputs.partial);
}

void RecordingPillView::fill(RecordingPillPausedContent& content,
                             const ContentInputs& inputs) const {
    content.setLabel(inputs.label);
    content.setElapsedText(inputs.elapsed);
}

void RecordingPillView::fill(RecordingPillProcessingContent& content,
                             const ContentInputs& inputs) const {
    // The raw transcription and the enhancement flag are read straight from the application state,
    // as they are not part of the snapshot.
    content.update(inputs.label, inputs.processing, appState_.rawTranscription(),
                   appState_.isEnhancing());
}

void RecordingPillView::fill(RecordingPillNotchProcessingContent& content,
                             const ContentInputs& inputs) const {
    content.update(inputs.label, inputs.processing, appState_.rawTranscription(),
                   appState_.isEnhancing());
}

void RecordingPillView::fill(RecordingPillCompleteContent& content,
                             const ContentInputs& inputs) const {
    // The panel passes on only the note that clipboardNote() derives from the completion detail;
    // the notch version below gets the title and the full detail.
    content.update(inputs.label, appState_.lastTranscription(),
                   CompletionSummary::clipboardNote(appState_.completionDetail()),
                   appState_.interruptionNote());
}

void RecordingPillView::fill(RecordingPillNotchCompleteContent& content,
                             const ContentInputs& inputs) const {
    content.update(inputs.label, appState_.completionTitle(), appState_.lastTranscription(),
                   appState_.completionDetail(), appState_.interruptionNote());
}

void RecordingPillView::fill(RecordingPillErrorContent& content,
                             const ContentInputs& inputs) const {
    // Without a failure the content keeps what it last showed, which matters because this also
    // runs in states other than error.
    if (inputs.state.failure()) {
        content.setFailure(*inputs.state.failure());
    }
}

// Selects the stack's page for the displayed state, building it if this is its first use.
void RecordingPillView::routeContent(const RecordingState& state) {
    const bool notch = isNotch();
    switch (state.stateCase()) {
    case RecordingState::Case::idle:
        // The current page stays selected while idle; refresh() hides the stack instead.
        break;
    case RecordingState::Case::starting:
        contents_->setCurrentWidget(starting_);
        break;
    case RecordingState::Case::recording:
        // The cast gives both branches of the conditional a common type, as the two styles use
        // unrelated classes here. The paused contents share one class and need none.
        contents_->setCurrentWidget(notch ? static_cast<QWidget*>(notch_.recording.get())
                                          : panel_.recording.get());
        break;
    case RecordingState::Case::paused:
        contents_->setCurrentWidget(notch ? notch_.paused.get() : panel_.paused.get());
        break;
    case RecordingState::Case::processing:
        contents_->setCurrentWidget(notch ? static_cast<QWidget*>(notch_.processing.get())
                                          : panel_.processing.get());
        // Processing comes before a result, so this is the moment to prepare the finished content
        // in advance.
        buildCompleteContentWhileProcessing();
        break;
    case RecordingState::Case::complete:
        contents_->setCurrentWidget(notch ? static_cast<QWidget*>(notch_.complete.get())
                                          : panel_.complete.get());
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
    // Rounded up so that a fraction is never cut off: 83.2 is reported as 84.
    const double height = std::ceil(contentHeight());
    if (height <= 0 || height == reportedHeight_) {
        return;
    }
    // Stored before the callback. If the host resizes the view from inside it, resizeEvent() calls
    // refresh() and comes back here, finds the same height and stops instead of looping.
    reportedHeight_ = height;
    if (settings_.onContentHeightChange) {
        settings_.onContentHeightChange(height);
    }
}

// Binds the keys to the same handlers as the buttons. Each action checks the state when the key is
// pressed and does nothing in states it does not fit.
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
        // Uses the displayed state, so a second Return after a stop request finds processing and
        // does not ask for the stop again.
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
        // Limited to the notch style, whose finished content is the one with a button for opening
        // the transcripts.
        if (isNotch() && displayedRecordingState().stateCase() == RecordingState::Case::complete) {
            transcriptActions_->openTranscripts();
        }
    });
}

} // namespace velmora
