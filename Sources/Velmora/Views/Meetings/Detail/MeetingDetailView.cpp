/*
 * Shows one meeting as a card with header, banner, talk time and three tabbed pages, or an
 * empty-state card when there is none. The constructor builds the lasting widgets once; after that
 * the setters store their value and most call render(), which takes a new snapshot and refills the
 * hosts from it. The snapshot is shared by the header, pages, copy and export, so it has to be
 * refreshed before any of them is drawn. Button clicks go out through the host's callbacks, the
 * navigation environment or the view's own helpers.
 */
#include "MeetingDetailView.h"

#include "Velmora/Design/CopyFeedbackController.h"
#include "Velmora/Design/VLCard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTechnicalDetail.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Meetings/Detail/MeetingCapsule.h"
#include "Velmora/Views/Meetings/Detail/MeetingIntelligenceView.h"
#include "Velmora/Views/Meetings/Detail/MeetingMarkdownExporter.h"
#include "Velmora/Views/Meetings/Detail/MeetingNotice.h"
#include "Velmora/Views/Meetings/Detail/MeetingSourcePlaybackController.h"
#include "Velmora/Views/Meetings/Detail/MeetingSummaryView.h"
#include "Velmora/Views/Meetings/Detail/MeetingTalkTimeBar.h"
#include "Velmora/Views/Meetings/Detail/MeetingTranscriptView.h"
#include "Velmora/Views/Meetings/FlowLayout.h"
#include "Velmora/Views/Meetings/MeetingLayoutReset.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"
#include "VelmoraCore/Meetings/Presentation/MeetingDetailPresentationSupport.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSupport.h"
#include "VelmoraCore/Meetings/Presentation/MeetingRetrySupport.h"
#include "VelmoraCore/Presentation/MeetingFailureMessage.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingSupport.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {
namespace {

namespace Presentation = MeetingDetailPresentationSupport;

// Share of the badge's own text colour used for its fill, so text and background keep the same
// hue.
constexpr double badgeFillOpacity = 0.12;
constexpr double searchFillOpacity = 0.5;

// Only the first tab: a staged meeting scene opens on the summary, any other run on the
// transcript.
MeetingDetailTab initialTab(const QProcessEnvironment& process) {
    return ScreenshotStagingSupport::currentScene(process) == ScreenshotScene::meeting
               ? MeetingDetailTab::summary
               : MeetingDetailTab::transcript;
}

// The status badge's colour: warning for a meeting that needs review, else
// by its status.
QColor statusTint(const MeetingCaptureRecord& meeting) {
    // Checked before the status, so a meeting that is ready but needs review is shown in the
    // warning colour, not the success one.
    if (meeting.needsReview()) {
        return VLColor::warning();
    }
    switch (meeting.status()) {
    case MeetingCaptureStatus::draft:
        return VLColor::textTertiary();
    case MeetingCaptureStatus::recording:
    case MeetingCaptureStatus::captured:
    case MeetingCaptureStatus::processing:
    case MeetingCaptureStatus::transcribing:
    case MeetingCaptureStatus::summarizing:
        return VLColor::processingBlue();
    case MeetingCaptureStatus::ready:
        return VLColor::success();
    case MeetingCaptureStatus::failed:
        return VLColor::warning();
    }
    // The switch has no default, so compilers can warn about a status without a case. Getting here
    // is undefined behaviour in a release build, so a new status needs its own case above.
    Q_UNREACHABLE();
    return VLColor::textTertiary();
}

// One tint gives both colours: at full strength for the text and at badgeFillOpacity for the
// capsule behind it.
MeetingCapsule* badge(const QString& name, const QString& text, const QColor& tint,
                      QWidget* parent) {
    MeetingCapsule* capsule = MeetingCapsule::text(
        text, VLFont::font(VLTypeSize::tag, QFont::DemiBold), tint,
        VLColor::withOpacity(tint, badgeFillOpacity), VLSpacing::small, VLSpacing::xSmall, parent);
    capsule->setObjectName(name);
    return capsule;
}

// Makes the button without a border style; the callers pick prominent, bordered or flat
// afterwards.
QPushButton* actionButton(const QString& name, const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    // Never narrower than its title: the meeting's title gives way instead.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    VLPointerStyle::apply(*button);
    return button;
}

// Passing the owner to the constructor installs the layout on it, so the owner must not have a
// layout yet. Some callers ignore the result and reach it later through owner->layout().
QVBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// The initialisers read environment_ rather than the parameter, which has already been moved from.
MeetingDetailView::MeetingDetailView(Environment environment, QWidget* parent)
    : QWidget(parent)
    , environment_(std::move(environment))
    , selectedTab_(initialTab(environment_.process))
    , copyFeedback_(new CopyFeedbackController(requiredService(environment_.clock, "clock"), this))
    , playback_(new MeetingSourcePlaybackController(environment_.audioPlayerFactory, this)) {
    // setMeeting() and renderHeader() later dereference fileOperations with no null test, so it is
    // asked for here, before any widget is built.
    requiredService(environment_.fileOperations, "file operations");
    requiredService(environment_.desktop, "desktop actions");
    setObjectName(QStringLiteral("meetingDetailView"));
    // The detail is as tall as its content: the workspace page scrolls it.
    auto* cards = column(this, 0);
    buildEmptyState(*cards);
    buildDetailCard(*cards);
    cards->addStretch(1);
    // The order matters: connectSignals() needs the tab picker and search field that
    // buildDetailCard() creates, and render() shows or hides both cards.
    connectSignals();
    render();
}

MeetingDetailView::~MeetingDetailView() = default;

void MeetingDetailView::buildEmptyState(QVBoxLayout& cards) {
    // Made in the scrolled content, where its shadow is drawn beside it.
    emptyCard_ =
        new VLCard(VLCard::CardElevation::standard, cards.parentWidget(), *environment_.clock);
    emptyCard_->setObjectName(QStringLiteral("meetingDetailEmptyState"));
    auto* stack = column(emptyCard_, VLSpacing::medium);
    stack->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                              VLSpacing::xLarge);
    auto* title =
        new VLLabel(emptyTitle.toString(), VLFont::font(VLTypeSize::callout, QFont::Medium),
                    VLColor::textPrimary(), emptyCard_);
    title->setObjectName(QStringLiteral("emptyStateTitle"));
    stack->addWidget(title);
    auto* detail = new VLLabel(emptyDetail.toString(), VLFont::font(VLTypeSize::headline),
                               VLColor::textSecondary(), emptyCard_);
    detail->setObjectName(QStringLiteral("emptyStateDetail"));
    // Lets the sentence break onto more lines in a narrow detail instead of forcing the card
    // wider.
    detail->setWordWrap(true);
    stack->addWidget(detail);
    cards.addWidget(emptyCard_);
}

// Lays out the parts that last as long as the view. The header, proof banner and talk time are
// bare hosts here, and rendering empties and refills them, so each must have a layout from the
// start.
void MeetingDetailView::buildDetailCard(QVBoxLayout& cards) {
    detailCard_ =
        new VLCard(VLCard::CardElevation::standard, cards.parentWidget(), *environment_.clock);
    detailCard_->setObjectName(QStringLiteral("meetingDetailCard"));
    auto* stack = column(detailCard_, VLSpacing::medium);
    stack->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                              VLSpacing::xLarge);
    header_ = new QWidget(detailCard_);
    header_->setObjectName(QStringLiteral("meetingDetailHeader"));
    column(header_, VLSpacing::medium);
    stack->addWidget(header_);
    proofBanner_ = new QWidget(detailCard_);
    proofBanner_->setObjectName(QStringLiteral("proofBannerHost"));
    column(proofBanner_, 0);
    stack->addWidget(proofBanner_);
    talkTime_ = new QWidget(detailCard_);
    talkTime_->setObjectName(QStringLiteral("talkTimeHost"));
    column(talkTime_, 0);
    stack->addWidget(talkTime_);
    buildTabs(*stack);
    cards.addWidget(detailCard_);
}

// Adds the tab buttons and the three pages below them. All the pages stay in the card, and
// showSelectedTab() decides which one is visible.
void MeetingDetailView::buildTabs(QVBoxLayout& card) {
    auto* picker = new QWidget(detailCard_);
    picker->setObjectName(QStringLiteral("meetingTabPicker"));
    picker->setAccessibleName(QStringLiteral("Meeting tab"));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // A button group is exclusive by default, so checking one segment unchecks the others.
    tabPicker_ = new QButtonGroup(picker);
    for (const MeetingDetailTab tab : allMeetingDetailTabs) {
        auto* segment = new QPushButton(title(tab), picker);
        segment->setObjectName(QStringLiteral("meetingTab_") + toRawValue(tab));
        segment->setCheckable(true);
        VLStyleSheet::applyBorderedButton(*segment, VLStyleSheet::ControlSize::small);
        VLPointerStyle::apply(*segment);
        // The tab's enum value serves as the button id. connectSignals() casts it back to a tab
        // and showSelectedTab() finds the button by it, so the values must stay distinct.
        tabPicker_->addButton(segment, static_cast<int>(tab));
        segments->addWidget(segment);
    }
    segments->addStretch(1);
    card.addWidget(picker);

    transcriptPage_ = new QWidget(detailCard_);
    transcriptPage_->setObjectName(QStringLiteral("transcriptPage"));
    auto* page = column(transcriptPage_, VLSpacing::medium);
    page->addWidget(buildSearchField());
    transcriptView_ = new MeetingTranscriptView(transcriptPage_);
    page->addWidget(transcriptView_);
    card.addWidget(transcriptPage_);

    summaryView_ = new MeetingSummaryView(detailCard_);
    card.addWidget(summaryView_);
    intelligenceView_ = new MeetingIntelligenceView(detailCard_);
    card.addWidget(intelligenceView_);
}

// Makes the tinted panel with the magnifier and the line edit, and sets searchField_ for
// connectSignals() to use.
QWidget* MeetingDetailView::buildSearchField() {
    auto* field =
        new VLTintedPanel(VLColor::withOpacity(VLColor::surfaceElevated(), searchFillOpacity),
                          VLRadius::tile, transcriptPage_);
    field->setObjectName(QStringLiteral("transcriptSearchField"));
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(VLSpacing::small, VLSpacing::small, VLSpacing::small, VLSpacing::small);
    row->setSpacing(VLSpacing::small);
    const int glyph = VLTypeSize::headline;
    row->addWidget(new MeetingSymbolImage(QStringLiteral("magnifyingglass"),
                                          VLColor::textTertiary(), glyph, glyph, field),
                   0, Qt::AlignVCenter);
    searchField_ = new QLineEdit(field);
    searchField_->setObjectName(QStringLiteral("transcriptSearch"));
    searchField_->setPlaceholderText(QStringLiteral("Search transcript\u2026"));
    searchField_->setFrame(false);
    searchField_->setFont(VLFont::font(VLTypeSize::headline));
    // Together with the missing frame, this lets the panel's tint show through, so panel and input
    // look like one field.
    searchField_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    row->addWidget(searchField_, 1);
    return field;
}

// Connects only the lasting objects. Buttons in the header are made again on each render and are
// connected where they are made.
void MeetingDetailView::connectSignals() {
    // idClicked reports user clicks only, so the setChecked() call in showSelectedTab() does not
    // come back through here.
    connect(tabPicker_, &QButtonGroup::idClicked, this,
            [this](int id) { setSelectedTab(static_cast<MeetingDetailTab>(id)); });
    // textEdited is emitted for typing but not for setText() or clear(), so setting the field from
    // code does not call setSearchText() again.
    connect(searchField_, &QLineEdit::textEdited, this, &MeetingDetailView::setSearchText);
    connect(copyFeedback_, &CopyFeedbackController::copiedChanged, this,
            &MeetingDetailView::updateCopyButton);
    connect(playback_, &MeetingSourcePlaybackController::playingMeetingIDChanged, this,
            &MeetingDetailView::updatePlaybackButton);
}

void MeetingDetailView::setMeeting(const std::optional<MeetingCaptureRecord>& meeting) {
    // Compares ids as optionals: going from no meeting to one, or back, counts as a change, while
    // none to none does not.
    const bool otherMeeting = (meeting ? std::optional(meeting->id) : std::nullopt) !=
                              (meeting_ ? std::optional(meeting_->id) : std::nullopt);
    // A refetch hands the same record again: the page is only rebuilt when
    // something it shows would read differently.
    if (!otherMeeting && meeting && meeting_ && *meeting == *meeting_ &&
        MeetingPresentationSupport::snapshot(*meeting, environment_.now()) == snapshot_ &&
        MeetingRetrySupport::retryAvailability(*meeting, *environment_.fileOperations) ==
            shownRetry_) {
        return;
    }
    // Stored before render(), which reads meeting_. The tab and search are reset in between, so
    // the new meeting is drawn once, already in its final state.
    meeting_ = meeting;
    if (otherMeeting) {
        selectionOrProofChanged();
    }
    render();
}

void MeetingDetailView::setTestCaptureProof(bool isTestCaptureProof) {
    if (isTestCaptureProof == isTestCaptureProof_) {
        return;
    }
    // Stored first, because selectionOrProofChanged() tests the new value: turning the proof on
    // may reset the tab and search, turning it off leaves them alone.
    isTestCaptureProof_ = isTestCaptureProof;
    selectionOrProofChanged();
    render();
}

void MeetingDetailView::setOnRetryProcessing(MeetingAction action) {
    onRetryProcessing_ = std::move(action);
    // Rendered again because the retry button exists only while there is an action to call.
    render();
}

void MeetingDetailView::setOnReprocessRecommendation(ReprocessAction action) {
    // No render is needed: the transcript's callback looks at this member when it is called, so a
    // new action takes effect at once.
    onReprocessRecommendation_ = std::move(action);
}

void MeetingDetailView::setOnDeleteMeeting(MeetingAction action) {
    onDeleteMeeting_ = std::move(action);
    // Rendered again because the delete button is left out when there is no action.
    render();
}

// Changes visibility only. render() fills all three pages whichever tab is open, so the newly
// shown page is already up to date.
void MeetingDetailView::setSelectedTab(MeetingDetailTab tab) {
    selectedTab_ = tab;
    showSelectedTab();
}

void MeetingDetailView::setSearchText(const QString& text) {
    searchText_ = text;
    // While the user types, the field already holds this text. Calling setText() anyway would move
    // the cursor to the end and clear the undo history.
    if (searchField_->text() != text) {
        searchField_->setText(text);
    }
    // Only the transcript depends on the search, so the header and the other pages are left as
    // they are.
    renderTranscript();
}

void MeetingDetailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Set on the first show and not cleared here. Until then selectionOrProofChanged() does
    // nothing, so the initial tab and any search set beforehand survive the setup calls.
    hasAppeared_ = true;
}

// A proof of a test capture always opens on its transcript with nothing
// searched; otherwise the tab and the search carry over to the next meeting.
void MeetingDetailView::selectionOrProofChanged() {
    if (!hasAppeared_ || !isTestCaptureProof_) {
        return;
    }
    selectedTab_ = MeetingDetailTab::transcript;
    searchText_.clear();
    // The clear() call emits no textEdited, so nothing is redrawn here; both callers render
    // straight afterwards.
    searchField_->clear();
}

// Redraws everything from meeting_. It can be called at any time, as the parts it refills are
// emptied first.
void MeetingDetailView::render() {
    emptyCard_->setVisible(!meeting_);
    detailCard_->setVisible(meeting_.has_value());
    // Without a meeting, the rows of the last one stay in the hidden card until the next render
    // with a meeting replaces them.
    if (!meeting_) {
        return;
    }
    // Taken before the parts below, which read snapshot_ instead of making their own, so that they
    // all describe the same moment.
    snapshot_ = MeetingPresentationSupport::snapshot(*meeting_, environment_.now());
    renderHeader(*meeting_);
    renderProofBanner(*meeting_);
    renderTalkTime();
    renderTranscript();
    summaryView_->setSnapshot(snapshot_);
    intelligenceView_->setSnapshot(snapshot_);
    showSelectedTab();
}

void MeetingDetailView::renderHeader(const MeetingCaptureRecord& meeting) {
    QLayout& rows = *header_->layout();
    // The host lives on between renders, so without this each render would add a second set of
    // rows below the old ones.
    resetMeetingLayout(rows);
    const MeetingRetryAvailability retry =
        MeetingRetrySupport::retryAvailability(meeting, *environment_.fileOperations);
    // Kept so that setMeeting() can tell whether a repeated record would now offer a different
    // retry state from the one on screen.
    shownRetry_ = retry;

    // The title keeps the whole width; the actions follow on rows of their
    // own, wrapping where the detail is too narrow for all of them.
    auto* top = new QWidget(header_);
    top->setObjectName(QStringLiteral("meetingDetailTopRow"));
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(VLSpacing::medium);
    topColumn->addWidget(titleAndBadges(meeting));
    topColumn->addWidget(actionRow(meeting, retry));
    rows.addWidget(top);

    if (sourcePlaybackError_) {
        auto* warning = new MeetingNotice(QStringLiteral("exclamationmark.triangle.fill"),
                                          *sourcePlaybackError_, VLColor::warning(), header_);
        warning->setObjectName(QStringLiteral("sourcePlaybackWarning"));
        rows.addWidget(warning);
    }
    // A structured failure comes first, as it can bring a recovery button and technical detail.
    // The plain reason is used only when there is none, so the two never appear together.
    if (const std::optional<RecordingFailure> failure = MeetingFailureMessage::failure(meeting)) {
        addFailureNotice(rows, *failure);
    } else if (const std::optional<QString> reason = Presentation::failureWarning(meeting)) {
        auto* warning = new MeetingNotice(QStringLiteral("exclamationmark.triangle.fill"), *reason,
                                          VLColor::warning(), header_);
        warning->setObjectName(QStringLiteral("failureReasonWarning"));
        rows.addWidget(warning);
    }
    // The footer gets the same retry value as the action row, so its text and the retry button
    // rest on one answer.
    auto* footer = new VLLabel(Presentation::footerText(meeting, retry),
                               VLFont::font(VLTypeSize::body), VLColor::textSecondary(), header_);
    footer->setObjectName(QStringLiteral("meetingDetailFooter"));
    footer->setWordWrap(true);
    rows.addWidget(footer);
}

// Adds the failure's message to the header, with a button when the failure names a recovery action
// and a separate detail row when it has one.
void MeetingDetailView::addFailureNotice(QLayout& rows, const RecordingFailure& failure) {
    auto* warning = new MeetingNotice(QStringLiteral("exclamationmark.triangle.fill"),
                                      failure.message(), VLColor::warning(), header_);
    warning->setObjectName(QStringLiteral("failureReasonWarning"));
    if (const std::optional<RecordingRecoveryAction> action = failure.recoveryAction()) {
        QPushButton* recovery =
            actionButton(QStringLiteral("failureRecoveryButton"), action->title, warning);
        VLStyleSheet::applyBorderedButton(*recovery);
        // The action is copied into the closure because the failure belongs to renderHeader() and
        // is gone by the time of a click. The navigation environment is looked up at the click.
        connect(recovery, &QPushButton::clicked, this,
                [this, action = *action] { NavigationEnvironment::of(*this).open(action); });
        warning->setTrailingControl(recovery);
    }
    rows.addWidget(warning);
    // The engine's own words (often a file's path) stay folded away.
    if (failure.technicalDetail()) {
        rows.addWidget(new VLTechnicalDetail(*failure.technicalDetail(),
                                             QStringLiteral("failureTechnicalDetail"), header_));
    }
}

// Reads its texts from snapshot_, so render() must have refreshed it; the record itself is used
// only for the status colour and the working state.
QWidget* MeetingDetailView::titleAndBadges(const MeetingCaptureRecord& meeting) {
    auto* block = new QWidget(header_);
    auto* stack = column(block, VLSpacing::small);
    auto* title =
        new VLLabel(snapshot_.title, VLFont::font(VLTypeSize::largeTitle, QFont::DemiBold),
                    VLColor::textPrimary(), block);
    title->setObjectName(QStringLiteral("meetingTitle"));
    title->setWordWrap(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stack->addWidget(title);

    auto* badgeRow = new QWidget(block);
    // A flow layout wraps the badges onto another line when the detail is too narrow for one row.
    auto* badges = new FlowLayout(VLSpacing::small - 2, badgeRow);
    badges->addWidget(
        badge(QStringLiteral("sourceBadge"), snapshot_.sourceLabel, VLColor::primary(), badgeRow));
    badges->addWidget(
        badge(QStringLiteral("statusBadge"), snapshot_.statusLabel, statusTint(meeting), badgeRow));
    // Duration and template are optional, and a missing one gets no badge rather than an empty
    // capsule.
    if (snapshot_.durationLabel) {
        badges->addWidget(badge(QStringLiteral("durationBadge"), *snapshot_.durationLabel,
                                VLColor::textSecondary(), badgeRow));
    }
    if (snapshot_.templateName) {
        badges->addWidget(badge(QStringLiteral("templateBadge"), *snapshot_.templateName,
                                VLColor::accent(), badgeRow));
    }
    if (Presentation::isWorking(meeting.status())) {
        auto* spinner = new QProgressBar(badgeRow);
        spinner->setObjectName(QStringLiteral("processingIndicator"));
        // A range of 0 to 0 turns a Qt progress bar into a busy indicator, as there is no
        // percentage to show.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(VLSpacing::large + VLSpacing::small, VLSpacing::xSmall);
        badges->addWidget(spinner);
    }
    stack->addWidget(badgeRow);
    return block;
}

// Decides which actions the meeting allows. Copy and export are present for each meeting; the
// others depend on its state, its assets or the host's callbacks.
QWidget* MeetingDetailView::actionRow(const MeetingCaptureRecord& meeting,
                                      const MeetingRetryAvailability& retry) {
    auto* actions = new QWidget(header_);
    actions->setObjectName(QStringLiteral("meetingDetailActions"));
    auto* row = new FlowLayout(VLSpacing::small, actions);
    row->setContentsMargins(0, 0, 0, 0);

    // Both are needed: a meeting that can be retried and a host that takes the request.
    if (retry.isAvailable() && onRetryProcessing_) {
        QPushButton* retryButton = actionButton(QStringLiteral("retryProcessingButton"),
                                                QStringLiteral("Retry processing"), actions);
        VLStyleSheet::applyProminentButton(*retryButton);
        // The record is captured by value, so the click acts on the meeting this button was made
        // for.
        connect(retryButton, &QPushButton::clicked, this, [this, meeting] {
            if (onRetryProcessing_) {
                // Called through a copy, because the host may replace the callback while it runs,
                // and that would destroy the function being executed.
                const MeetingAction retryProcessing = onRetryProcessing_;
                retryProcessing(meeting);
            }
        });
        row->addWidget(retryButton);
    }

    // Made without a title, since updateCopyButton() sets it below. A rebuild shortly after a copy
    // therefore still reads "Copied".
    copyButton_ = actionButton(QStringLiteral("copyMeetingButton"), QString(), actions);
    copyButton_->setToolTip(
        QStringLiteral("Copy the whole meeting \u2014 transcript, summary, and action items"));
    VLStyleSheet::applyProminentButton(*copyButton_);
    // The snapshot is read at the click, not captured, so the copied text matches the last render.
    connect(copyButton_, &QPushButton::clicked, this, [this] { copyEntireMeeting(snapshot_); });
    updateCopyButton();
    row->addWidget(copyButton_);

    row->addWidget(exportMenuButton(actions));

    // While it is being recorded, its files are still written: there is
    // nothing to play yet, and deleting it would pull them from under the
    // capture.
    const bool beingRecorded = meeting.status() == MeetingCaptureStatus::recording;
    // Reveal needs only assets and stays available during a recording; playback and delete below
    // do not.
    if (!meeting.assets().isEmpty()) {
        QPushButton* reveal = actionButton(QStringLiteral("revealSourceButton"),
                                           QStringLiteral("Reveal source"), actions);
        VLStyleSheet::applyBorderedButton(*reveal);
        connect(reveal, &QPushButton::clicked, this, [this, meeting] { revealSource(meeting); });
        row->addWidget(reveal);
    }
    if (!meeting.assets().isEmpty() && !beingRecorded) {
        // Assigned before updatePlaybackButton() runs, which writes the title through this member
        // and also serves later playback changes.
        playbackButton_ = actionButton(QStringLiteral("sourcePlaybackButton"), QString(), actions);
        VLStyleSheet::applyBorderedButton(*playbackButton_);
        connect(playbackButton_, &QPushButton::clicked, this,
                [this, meeting] { toggleSourcePlayback(meeting); });
        updatePlaybackButton();
        row->addWidget(playbackButton_);
    }

    // Without a host callback there is nobody to carry out the deletion, so the button is left
    // out.
    if (onDeleteMeeting_ && !beingRecorded) {
        QPushButton* remove =
            actionButton(QStringLiteral("deleteMeetingButton"), QStringLiteral("Delete"), actions);
        VLStyleSheet::applyBorderedButton(*remove, VLStyleSheet::ControlSize::regular,
                                          VLStyleSheet::Tint::warning);
        // The click only asks; the button does not delete anything by itself.
        connect(remove, &QPushButton::clicked, this, [this, meeting] { askToDelete(meeting); });
        row->addWidget(remove);
    }
    return actions;
}

// Gives the button a menu with the whole meeting first and the transcript formats after a
// separator. The menu is the button's child and is destroyed with it.
QPushButton* MeetingDetailView::exportMenuButton(QWidget* parent) {
    QPushButton* button =
        actionButton(QStringLiteral("exportMeetingButton"), QStringLiteral("Export\u2026"), parent);
    button->setFlat(true);
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("exportMeetingMenu"));
    menu->addAction(Presentation::entireMeetingMenuLabel.toString(), this, [this] {
        // Tested when the entry is chosen, because meeting_ may have been cleared since the menu
        // was built, and its title is read here.
        if (meeting_) {
            MeetingMarkdownExporter::exportFullMeeting(*this, snapshot_, meeting_->title,
                                                       environment_.presentSavePanel);
        }
    });
    menu->addSeparator();
    for (const Presentation::ExportMenuItem& item : Presentation::transcriptExportMenuItems()) {
        // The request is copied, as the list of items is a temporary that ends with this loop
        // while the menu entry lives on.
        menu->addAction(item.label, this, [this, request = item.request] {
            if (meeting_) {
                exportMeeting(snapshot_, meeting_->title, request);
            }
        });
    }
    button->setMenu(menu);
    return button;
}

// Shows a banner only for a test capture. With the flag off, or with a proof of none, the host is
// hidden; ready gives the success banner and any other result the missing-audio warning.
void MeetingDetailView::renderProofBanner(const MeetingCaptureRecord& meeting) {
    // Emptied before the early returns, so a banner from an earlier render is removed even when no
    // new one follows.
    resetMeetingLayout(*proofBanner_->layout());
    proofBanner_->setVisible(isTestCaptureProof_);
    if (!isTestCaptureProof_) {
        return;
    }
    const Presentation::TestCaptureProof proof = Presentation::testCaptureProof(meeting);
    // Overrides the visibility set above: even with the flag on, a meeting with nothing to report
    // shows no empty host.
    proofBanner_->setVisible(proof != Presentation::TestCaptureProof::none);
    MeetingNotice* banner = nullptr;
    if (proof == Presentation::TestCaptureProof::none) {
        return;
    }
    if (proof == Presentation::TestCaptureProof::ready) {
        banner = new MeetingNotice(QStringLiteral("checkmark.circle.fill"),
                                   proofReadyText.toString(), VLColor::success(), proofBanner_);
        banner->setObjectName(QStringLiteral("proofReadyBanner"));
    } else {
        banner =
            new MeetingNotice(QStringLiteral("exclamationmark.triangle.fill"),
                              proofMissingAudioText.toString(), VLColor::warning(), proofBanner_);
        banner->setObjectName(QStringLiteral("proofMissingAudioBanner"));
        QPushButton* open = actionButton(QStringLiteral("openAudioDevicesButton"),
                                         QStringLiteral("Open Audio Devices"), banner);
        VLStyleSheet::applyBorderedButton(*open);
        // Offers the way to fix missing audio, by moving the main window's selection to the audio
        // sources tab.
        connect(open, &QPushButton::clicked, this, [this] {
            NavigationEnvironment::of(*this).navigateToMainTab(MainWindowTab::audioSources);
        });
        banner->setTrailingControl(open);
    }
    proofBanner_->layout()->addWidget(banner);
}

void MeetingDetailView::renderTalkTime() {
    resetMeetingLayout(*talkTime_->layout());
    // A hidden host takes neither room nor spacing in the card, so a meeting without speaker
    // ratios leaves no gap.
    talkTime_->setVisible(!snapshot_.speakerRatios.isEmpty());
    if (!snapshot_.speakerRatios.isEmpty()) {
        talkTime_->layout()->addWidget(new MeetingTalkTimeBar(snapshot_.speakerRatios, talkTime_));
    }
}

void MeetingDetailView::renderTranscript() {
    // Needed because setSearchText() can call this while no meeting is shown, and meeting_ is
    // dereferenced below.
    if (!meeting_) {
        return;
    }
    // Always handed on: a recommended reprocess goes to the host with this
    // meeting, or nowhere when the host takes none.
    transcriptView_->setContent(
        snapshot_, searchText_,
        [this, meeting = *meeting_](const MeetingTranscriptArtifact&,
                                    const TranscriptionReprocessRecommendation& recommendation) {
            if (onReprocessRecommendation_) {
                // Copied before the call for the same reason as the retry action: the host may set
                // a new callback while this one runs.
                const ReprocessAction reprocess = onReprocessRecommendation_;
                reprocess(meeting, recommendation);
            }
        });
}

// Brings the picker and the pages in line with selectedTab_. It runs after clicks as well as after
// renders, so it must not depend on the button already being checked.
void MeetingDetailView::showSelectedTab() {
    // button() returns null for an id that is not in the group, in which case only the pages
    // change.
    if (QAbstractButton* segment = tabPicker_->button(static_cast<int>(selectedTab_))) {
        segment->setChecked(true);
    }
    // Each page compares with the same value, so showing one hides the other two.
    transcriptPage_->setVisible(selectedTab_ == MeetingDetailTab::transcript);
    summaryView_->setVisible(selectedTab_ == MeetingDetailTab::summary);
    intelligenceView_->setVisible(selectedTab_ == MeetingDetailTab::intelligence);
}

// Called when the copied state changes and whenever the button is made again. There is no button
// before a first meeting has been rendered, hence the test.
void MeetingDetailView::updateCopyButton() {
    if (copyButton_) {
        copyButton_->setText(copyFeedback_->copied() ? QStringLiteral("Copied")
                                                     : QStringLiteral("Copy Meeting"));
    }
}

void MeetingDetailView::updatePlaybackButton() {
    // A playback change can arrive with no button or no meeting on screen. The title is worked out
    // from the current meeting, so both are required.
    if (playbackButton_ && meeting_) {
        playbackButton_->setText(sourcePlaybackButtonTitle(*meeting_));
    }
}

} // namespace velmora
