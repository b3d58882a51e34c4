/*
 * Builds the meetings page once and then shows, hides and updates its parts as the store, the
 * capture session, the shortcuts and the history's persistence mode change. refresh() chooses
 * between the first-run body, the no-results card and the working body, and feeds the header,
 * search bar and list. User actions go the other way, from card callbacks into the store or
 * session, whose signals bring the view up to date. The selected meeting's id is the state that
 * the list, the detail view and followSession share.
 */
#include "MeetingsView.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLColumnLayout.h"
#include "Velmora/Design/VLScrollArea.h"
#include "Velmora/Design/VLSheet.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Meetings/Import/MeetingImportSheet.h"
#include "Velmora/Views/Meetings/Import/MeetingImportStatusCard.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingActionItemsView.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureControlCard.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureInView.h"
#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCapturePrepCard.h"
#include "Velmora/Views/Meetings/MeetingEmptyStateFeaturePreview.h"
#include "Velmora/Views/Meetings/MeetingListCard.h"
#include "Velmora/Views/Meetings/MeetingWorkspaceCapabilityCards.h"
#include "Velmora/Views/Meetings/MeetingsAppStoreImportGuidanceCard.h"
#include "Velmora/Views/Meetings/MeetingsEmptyWorkspaceCard.h"
#include "Velmora/Views/Meetings/MeetingsNoResultsCard.h"
#include "Velmora/Views/Meetings/MeetingsWorkspaceHeader.h"
#include "Velmora/Views/Meetings/MeetingsWorkspaceSplit.h"
#include "Velmora/Views/Meetings/MeetingsWorkspaceTone.h"
#include "Velmora/Views/Transcripts/HistorySearchBar.h"
#include "Velmora/Views/Transcripts/PersistenceRecoveryBanner.h"
#include "VelmoraCore/Library/Presentation/HistoryWorkspaceListing.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Meetings/Presentation/MeetingAvailability.h"
#include "VelmoraCore/Meetings/Presentation/MeetingWorkspaceCopy.h"
#include "VelmoraCore/Meetings/Presentation/MeetingsWorkspaceStatistics.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Preferences/ShortcutChordLabel.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutStore.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// Gives the label of the shortcut stored for an action, or nothing when it has none;
// MeetingsEmptyWorkspaceCard then writes "(not set)".
std::optional<QString> chordOf(const WorkflowShortcutStore& store, WorkflowShortcutAction action) {
    if (const std::optional<ModeShortcut> shortcut = store.shortcut(action)) {
        return ShortcutChordLabel::text(shortcut->keyCode, shortcut->modifierFlags);
    }
    return std::nullopt;
}

// The header badge's tint: import-only builds are ready; live capture is
// ready or needs a newer system.
QColor badgeTint(AppDistributionChannel channel) {
    // The channel is tested first, so a build that cannot record system audio at all gets the
    // success tint and never the warning one.
    if (!supports(channel, AppDistributionCapability::systemAudioCapture)) {
        return color(MeetingsWorkspaceTone::success);
    }
    return MeetingAvailability::liveCaptureSupported(channel)
               ? color(MeetingsWorkspaceTone::accent)
               : color(MeetingsWorkspaceTone::warning);
}

} // namespace

// The order matters: buildPage makes the widgets that refresh and the slots use without null
// checks, connectSources then starts listening, and refresh brings in the state the sources
// already have.
MeetingsView::MeetingsView(Environment environment, QWidget* parent)
    : QWidget(parent)
    , environment_(std::move(environment))
    , importRun_(environment_.importRun, importRunListener()) {
    setObjectName(QStringLiteral("meetingsView"));
    // The three signals need one common signature to fit in this list. They end in one signal of
    // the view, so listeners need not know the draft.
    for (const auto changed : {&MeetingLiveCaptureDraft::liveMeetingTitleChanged,
                               &MeetingLiveCaptureDraft::selectedTemplateIDChanged,
                               &MeetingLiveCaptureDraft::liveMeetingTitleFocusedChanged}) {
        connect(&liveCaptureDraft_, changed, this, &MeetingsView::liveCaptureInputsChanged);
    }
    buildPage();
    connectSources();
    refresh();
}

// C++ destroys the members before the QWidget base deletes its children. Left to the base, the
// cards would briefly outlive the draft they refer to.
MeetingsView::~MeetingsView() {
    // The cards edit the draft, a member: they go before it does.
    delete scrollArea_;
}

bool MeetingsView::offersLiveCapture() const {
    return supports(environment_.channel, AppDistributionCapability::systemAudioCapture);
}

void MeetingsView::buildPage() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scrollArea_ = new VLScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("meetingsScrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(scrollArea_);

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("meetingsPage"));
    VLSheet::fillBackground(*page);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                                   VLSpacing::xLarge);
    column_ = new QWidget(page);
    column_->setObjectName(QStringLiteral("meetingsColumn"));
    // The column has a fixed width, set by applyContentWidth, and sits at the top left. The
    // stretch below it takes the rest of a tall window.
    pageLayout->addWidget(column_, 0, Qt::AlignLeft | Qt::AlignTop);
    pageLayout->addStretch(1);
    // The scroll area takes ownership of the page, which was made without a parent; deleting the
    // scroll area therefore deletes all the cards.
    scrollArea_->setWidget(page);
    VLSheet::fillBackground(*scrollArea_->viewport());
    // Has to exist before buildFirstRun and buildWorking run, because makeControlCard registers
    // its card with it.
    liveCaptureInView_ =
        new MeetingLiveCaptureInView(*scrollArea_, environment_.liveCaptureSession);

    columnLayout_ = new VLColumnLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setSpacing(VLSpacing::xxLarge);

    header_ = new MeetingsWorkspaceHeader(
        MeetingWorkspaceCopy::availabilityTitle(
            MeetingAvailability::liveCaptureSupported(environment_.channel), environment_.channel),
        badgeTint(environment_.channel), [this] { openImportPicker(); }, column_);
    columnLayout_->addWidget(header_);

    MeetingCaptureStore& store = environment_.meetingStore;
    // Typing goes to the store and not to the view. The store's searchQueryChanged then leads to
    // refresh, which writes the store's query back into the bar, so the store stays the one source
    // of the query.
    searchBar_ = new HistorySearchBar(
        store.searchQuery(), [&store](const QString& query) { store.setSearchQuery(query); },
        environment_.clock, column_,
        {.placeholder = QStringLiteral("Search meetings..."),
         .objectName = QStringLiteral("meetingSearchBar"),
         .fieldObjectName = QStringLiteral("meetingSearchField"),
         .outlined = true});
    columnLayout_->addWidget(searchBar_);

    // A lasting place for a banner that comes and goes: refreshBanner can make and remove the
    // banner without having to find its position in the column again.
    bannerHolder_ = new QWidget(column_);
    auto* bannerLayout = new QVBoxLayout(bannerHolder_);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout_->addWidget(bannerHolder_);

    statusCard_ = new MeetingImportStatusCard([this] { cancelImport(); }, environment_.now,
                                              environment_.clock, column_);
    columnLayout_->addWidget(statusCard_);

    firstRun_ = buildFirstRun();
    columnLayout_->addWidget(firstRun_);
    noResults_ =
        new MeetingsNoResultsCard([this] { environment_.meetingStore.setSearchQuery(QString()); },
                                  environment_.clock, column_);
    columnLayout_->addWidget(noResults_);
    working_ = buildWorking();
    columnLayout_->addWidget(working_);
    // Comes last because it uses split_ and liveCaptureSection_, which buildWorking sets.
    applyContentWidth();
}

// Builds the body shown when there are neither meetings nor a query. It is built once and stays in
// the column; refresh switches its visibility.
QWidget* MeetingsView::buildFirstRun() {
    auto* body = new QWidget(column_);
    body->setObjectName(QStringLiteral("meetingsFirstRun"));
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(VLSpacing::xxLarge);
    // The button needs both a channel that can record and a system that supports it. The cards
    // further down depend on the channel alone, so on a system without support they appear
    // although this button does not.
    emptyCard_ = new MeetingsEmptyWorkspaceCard(
        offersLiveCapture() && MeetingAvailability::liveCaptureSupported(environment_.channel),
        [this] { openImportPicker(); }, [this] { triggerLiveCaptureAction(); }, environment_.clock,
        body);
    rows->addWidget(emptyCard_);
    rows->addWidget(new MeetingEmptyStateFeaturePreview(body));
    rows->addWidget(new MeetingWorkspaceCapabilityCards(
        MeetingWorkspaceCopy::importedCapabilityDetail,
        MeetingWorkspaceCopy::liveCaptureCapabilityDetail(
            MeetingAvailability::liveCaptureSupported(environment_.channel), environment_.channel),
        environment_.clock, body));
    if (offersLiveCapture()) {
        rows->addWidget(makePreparationCard(body));
        rows->addWidget(makeControlCard(body));
    } else {
        rows->addWidget(new MeetingsAppStoreImportGuidanceCard(environment_.clock, body));
    }
    return body;
}

QWidget* MeetingsView::buildWorking() {
    auto* body = new QWidget(column_);
    body->setObjectName(QStringLiteral("meetingsWorkingBody"));
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(VLSpacing::xxLarge);

    list_ = new MeetingListCard(
        {
            .onSelect = [this](const QUuid& id) { selectMeeting(id); },
            .onRequestDelete =
                [this](const MeetingCaptureRecord& meeting) { requestDeleteMeeting(meeting); },
            .copyText = environment_.detail.copyText,
            .presentSavePanel = environment_.detail.presentSavePanel,
            .now = environment_.now,
            .dates = environment_.dates,
        },
        environment_.clock);
    detail_ = new MeetingDetailView(environment_.detail);
    // The handlers pass on the record they receive instead of looking up selectedMeetingID_,
    // because the meeting on show can be the fallback that selectedMeeting() chose.
    detail_->setOnRetryProcessing(
        [this](const MeetingCaptureRecord& meeting) { retryMeetingProcessing(meeting); });
    detail_->setOnReprocessRecommendation(
        [this](const MeetingCaptureRecord& meeting,
               const TranscriptionReprocessRecommendation& recommendation) {
            reprocessImportedMeeting(meeting, recommendation);
        });
    detail_->setOnDeleteMeeting(
        [this](const MeetingCaptureRecord& meeting) { deleteMeeting(meeting); });
    split_ = new MeetingsWorkspaceSplit(list_, detail_, body);
    rows->addWidget(split_);
    rows->addWidget(
        new MeetingActionItemsView(environment_.meetingStore, environment_.clock, body));

    // The cards are made without a parent because the row takes them as children. The 300 is the
    // preparation card's width when the two sit side by side.
    auto* section =
        new MeetingsAdaptiveRow(makePreparationCard(nullptr), makeControlCard(nullptr), 300, body);
    section->setObjectName(QStringLiteral("liveCaptureSection"));
    liveCaptureSection_ = section;
    rows->addWidget(section);
    // The row is made in every build and merely hidden where live capture is not offered, so
    // applyContentWidth can use liveCaptureSection_ without a check.
    section->setVisible(offersLiveCapture());
    return body;
}

void MeetingsView::connectSources() {
    MeetingCaptureStore& store = environment_.meetingStore;
    connect(&store, &MeetingCaptureStore::meetingsChanged, this, [this] { refresh(); });
    // A keystroke only redraws the search's own parts; the list follows
    // once the store has fetched the matches.
    connect(&store, &MeetingCaptureStore::searchQueryChanged, this,
            [this] { refresh(ListUpdate::keep); });
    MeetingLiveCaptureSession& session = environment_.liveCaptureSession;
    // Both signals lead to the same slot, so one step of the session may call it twice;
    // followSession compares ids to react once.
    connect(&session, &MeetingLiveCaptureSession::stateChanged, this, &MeetingsView::followSession);
    connect(&session, &MeetingLiveCaptureSession::phaseChanged, this, &MeetingsView::followSession);
    connect(&environment_.historyManager, &TranscriptionHistoryManager::persistenceModeChanged,
            this, &MeetingsView::refreshBanner);
    connect(&environment_.workflowShortcutStore, &WorkflowShortcutStore::shortcutsChanged, this,
            &MeetingsView::refreshShortcuts);
    // Records the ids as they are now, so a capture that began or ended before this view existed
    // is not taken for a new one at the first signal.
    observedActiveMeetingID_ = session.activeMeetingID();
    observedCompletedMeetingID_ = session.lastCompletedMeetingID();
}

// Brings the page in line with the store. Meetings show the working body; no meetings with a query
// show the no-results card; no meetings and no query show the first-run body. Exactly one of the
// three is visible after each call.
void MeetingsView::refresh(ListUpdate listUpdate) {
    const MeetingCaptureStore& store = environment_.meetingStore;
    const QList<MeetingCaptureRecord>& meetings = store.meetings();
    const bool hasMeetings = !meetings.isEmpty();
    const bool hasQuery = !store.searchQuery().isEmpty();

    if (hasMeetings) {
        header_->setStatistics(MeetingsWorkspaceHeader::Statistics{
            static_cast<int>(meetings.size()),
            MeetingsWorkspaceStatistics::totalMeetingMinutesLabel(meetings),
            MeetingsWorkspaceStatistics::openActionItemCount(meetings)});
    } else {
        header_->setStatistics(std::nullopt);
    }
    searchBar_->setQuery(store.searchQuery());
    // Stays visible while a query is set even if nothing matches, so that the query can still be
    // edited. It is hidden when there is nothing to search.
    searchBar_->setVisible(hasMeetings || hasQuery);
    refreshBanner();
    refreshShortcuts();

    firstRun_->setVisible(!hasMeetings && !hasQuery);
    noResults_->setVisible(!hasMeetings && hasQuery);
    noResults_->setQuery(store.searchQuery());
    working_->setVisible(hasMeetings);
    emptyCard_->setCanStartLiveCapture(environment_.liveCaptureSession.canStart());

    if (listUpdate == ListUpdate::rebuild) {
        // The selection has to be settled before the list receives it. If the selected meeting is
        // deleted and 5 meetings become 4, syncSelectedMeeting first picks the first of the 4, and
        // setMeetings is then given an id that is in its list. With an unchanged count the
        // selection is left alone.
        if (meetings.size() != listedMeetingCount_) {
            listedMeetingCount_ = meetings.size();
            syncSelectedMeeting();
        }
        list_->setMeetings(meetings, selectedMeetingID_);
        refreshDetail();
    }
    refreshStatusCard();
}

// Passes the detail view its meeting and the test-capture mark together. Call it after any change
// to the selection, the stored records or the session's last completed capture.
void MeetingsView::refreshDetail() {
    detail_->setMeeting(selectedMeeting());
    detail_->setTestCaptureProof(selectedMeetingIsLatestTestCaptureProof());
}

// Runs on every refresh as well as on a change of persistence mode, so it must be harmless to
// repeat: an existing banner is kept, and a missing one is made only when there is an issue to
// report.
void MeetingsView::refreshBanner() {
    const std::optional<QString> message = environment_.historyManager.persistenceIssueMessage();
    if (!message) {
        if (banner_ != nullptr) {
            // Deletion is deferred because the change may have been set off from the banner
            // itself, whose code would then still be running. The pointer is cleared at once, so a
            // new issue in the meantime gets a new banner.
            banner_->deleteLater();
            banner_ = nullptr;
        }
        bannerHolder_->hide();
        return;
    }
    if (banner_ == nullptr) {
        banner_ = new PersistenceRecoveryBanner(
            environment_.historyManager, *message,
            [this] {
                // The navigation is looked up at the click and not when the banner is made.
                NavigationEnvironment::of(*this).showSettingsTab(SettingsWindowTab::advanced);
            },
            environment_.now, bannerHolder_);
        bannerHolder_->layout()->addWidget(banner_);
    }
    bannerHolder_->show();
}

void MeetingsView::refreshStatusCard() {
    // Hands over the whole import state in one go, so the card never shows a mix of old and new
    // values.
    statusCard_->setState({
        .isImporting = isImporting(),
        .inFlightTitle = importInFlightTitle_,
        .stage = importStage_,
        .startedAt = importStartedAt_,
        .safetyDetail = importSafetyDetail_,
        .cancellationRequested = importRun_.cancellationRequested(),
        .feedback = importFeedback_,
        .error = importError_,
        .isImportSheetShown = showingImportSheet_,
    });
    // While an import sheet exists it gets the same running flag and error as the card, which
    // keeps the two in agreement.
    if (importSheet_) {
        importSheet_->setImporting(isImporting());
        importSheet_->setErrorMessage(importError_);
    }
}

void MeetingsView::refreshShortcuts() {
    const WorkflowShortcutStore& shortcuts = environment_.workflowShortcutStore;
    const std::optional<QString> importChord =
        chordOf(shortcuts, WorkflowShortcutAction::importTranscriptionFile);
    header_->setImportChord(importChord);
    emptyCard_->setImportChord(importChord);
    emptyCard_->setLiveCaptureChord(
        chordOf(shortcuts, WorkflowShortcutAction::toggleMeetingCapture));
}

// Follows the capture session: a newly active meeting is selected, and a newly completed one is
// brought into focus. An id that turns empty changes nothing, so the meeting stays selected when
// its capture ends.
void MeetingsView::followSession() {
    const MeetingLiveCaptureSession& session = environment_.liveCaptureSession;
    const std::optional<QUuid> active = session.activeMeetingID();
    const std::optional<QUuid> completed = session.lastCompletedMeetingID();
    const bool activeChanged = active != observedActiveMeetingID_;
    const bool completedChanged = completed != observedCompletedMeetingID_;
    // Stored before anything is acted on, so a further call, even a nested one, sees no change and
    // does not select the meeting again.
    observedActiveMeetingID_ = active;
    observedCompletedMeetingID_ = completed;
    if (activeChanged && active) {
        selectMeeting(active);
    }
    if (completedChanged && completed) {
        focusCompletedMeeting(*completed);
    }
    emptyCard_->setCanStartLiveCapture(session.canStart());
    // Needed even when no id changed, since the detail view's test-capture mark depends on the
    // session. selectMeeting does not cover this: it returns early for the meeting already
    // selected.
    refreshDetail();
}

// Finds the meeting to show in the detail view. An id that is missing, or that the store cannot
// resolve, gives way to the first listed meeting, without changing selectedMeetingID_. The result
// is empty only if the list is empty too.
std::optional<MeetingCaptureRecord> MeetingsView::selectedMeeting() const {
    const MeetingCaptureStore& store = environment_.meetingStore;
    if (selectedMeetingID_) {
        if (std::optional<MeetingCaptureRecord> meeting = store.meeting(*selectedMeetingID_)) {
            return meeting;
        }
    }
    if (store.meetings().isEmpty()) {
        return std::nullopt;
    }
    return store.meetings().constFirst();
}

bool MeetingsView::selectedMeetingIsLatestTestCaptureProof() const {
    const MeetingLiveCaptureSession& session = environment_.liveCaptureSession;
    // The has_value test is needed because two empty optionals compare equal: with no selection
    // and no completed meeting, the comparison alone would be true.
    return session.lastCompletedCapturePurpose() == MeetingLiveCapturePurpose::testCapture &&
           selectedMeetingID_.has_value() && selectedMeetingID_ == session.lastCompletedMeetingID();
}

// The one place that changes the selection, so that the list and the detail view follow together.
// The early return also ends the round trip should the list report back the id it was just given.
void MeetingsView::selectMeeting(const std::optional<QUuid>& meetingID) {
    if (selectedMeetingID_ == meetingID) {
        return;
    }
    selectedMeetingID_ = meetingID;
    list_->setSelectedID(selectedMeetingID_);
    refreshDetail();
}

// Keeps the selection while its meeting is still listed. Otherwise it selects the first meeting,
// or nothing when the list is empty; a search that leaves out the selected meeting thus moves the
// selection to the first match.
void MeetingsView::syncSelectedMeeting() {
    const QList<MeetingCaptureRecord>& meetings = environment_.meetingStore.meetings();
    if (selectedMeetingID_ &&
        std::any_of(meetings.cbegin(), meetings.cend(), [this](const MeetingCaptureRecord& m) {
            return m.id == *selectedMeetingID_;
        })) {
        return;
    }
    selectMeeting(meetings.isEmpty() ? std::nullopt
                                     : std::optional<QUuid>(meetings.constFirst().id));
}

// Shows the finished meeting and empties the title in the draft, so the next capture does not
// start with the old one.
void MeetingsView::focusCompletedMeeting(const QUuid& meetingID) {
    selectMeeting(meetingID);
    setLiveMeetingTitle(QString());
    if (environment_.liveCaptureSession.lastCompletedCapturePurpose() ==
        MeetingLiveCapturePurpose::testCapture) {
        // A query left in place could keep the new test meeting out of the list. After an ordinary
        // live capture the search stays as it was.
        environment_.meetingStore.setSearchQuery(QString());
        // focusWidget() is null when nothing inside the search bar has taken focus, hence the
        // check.
        if (QWidget* focused = searchBar_->focusWidget(); focused != nullptr) {
            focused->clearFocus();
        }
    }
    // The finished meeting is usually selected already, from the time it was active, so
    // selectMeeting returns early and the test-capture mark has to be updated here.
    refreshDetail();
}

void MeetingsView::setLiveMeetingTitle(const QString& title) {
    liveCaptureDraft_.setLiveMeetingTitle(title);
}

void MeetingsView::setSelectedTemplateID(const std::optional<QUuid>& templateID) {
    liveCaptureDraft_.setSelectedTemplateID(templateID);
}

void MeetingsView::setLiveMeetingTitleFocused(bool focused) {
    liveCaptureDraft_.setLiveMeetingTitleFocused(focused);
}

// Makes and connects one preparation card. Both bodies can have their own, so each is recorded in
// preparationCards_ for engineReadinessChanged to refresh; the widget tree owns them.
QWidget* MeetingsView::makePreparationCard(QWidget* parent) {
    auto* card = new MeetingLiveCapturePrepCard(
        environment_.liveCaptureSession, environment_.permissions, environment_.meetingStore,
        environment_.engineReadiness, environment_.clock, environment_.channel, parent);
    connect(card, &MeetingLiveCapturePrepCard::startTestCaptureRequested, this,
            &MeetingsView::triggerMeetingTestCaptureAction);
    connect(card, &MeetingLiveCapturePrepCard::openDictationSettingsRequested, this, [this] {
        NavigationEnvironment::of(*this).showSettingsTab(SettingsWindowTab::voiceSetup);
    });
    preparationCards_.append(card);
    return card;
}

void MeetingsView::engineReadinessChanged() {
    for (MeetingLiveCapturePrepCard* card : preparationCards_) {
        card->refresh();
    }
}

// Makes one control card. The cards of the first-run and working bodies are given the same draft,
// so the title and template are not lost when the first meeting switches the page from one body to
// the other.
QWidget* MeetingsView::makeControlCard(QWidget* parent) {
    auto* card = new MeetingLiveCaptureControlCard(
        environment_.liveCaptureSession, environment_.permissions, liveCaptureDraft_,
        environment_.preferences, environment_.clock, parent);
    connect(card, &MeetingLiveCaptureControlCard::startOrStopRequested, this,
            &MeetingsView::triggerLiveCaptureAction);
    // Both cards are watched, whichever body is visible at the time.
    liveCaptureInView_->watch(*card);
    return card;
}

// Sets the column's width and tells the two adaptive parts about it. The cast drops any fraction
// for the column, while the parts get the full value: with 980.6 the column is 980 wide and the
// live-capture row, which needs 980, sits side by side.
void MeetingsView::applyContentWidth() {
    contentWidth_ = HistoryWorkspaceListing::contentWidth(width());
    column_->setFixedWidth(static_cast<int>(contentWidth_));
    split_->setAvailableWidth(contentWidth_);
    liveCaptureSection_->setAvailableWidth(contentWidth_);
}

void MeetingsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Compares the derived width, not the window's, so a resize that changes just the height does
    // not lay the parts out again.
    if (HistoryWorkspaceListing::contentWidth(width()) != contentWidth_) {
        applyContentWidth();
    }
}

void MeetingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Back from the settings, where the engine may have been set up.
    engineReadinessChanged();
    // The selection is checked on the first showing alone; when the view is shown again, the
    // user's choice stays.
    if (!hasAppeared_) {
        hasAppeared_ = true;
        syncSelectedMeeting();
    }
}

} // namespace velmora
